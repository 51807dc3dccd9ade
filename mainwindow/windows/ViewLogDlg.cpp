/*
 * Shows a log file in a TLogMemo and lets the user search it, jump between runs and errors, change
 * the font, and read or write other files. The constructor builds the widgets in two split rows
 * around the memo, wires each arrow button to SearchUp or SearchDown with either the combo's text
 * or a fixed marker, restores the font and last search from Parameters, and loads
 * Parameters.Log.lThisFileName, setting CanShow from that load. The destructor writes the font and
 * search text back to Parameters. Every search runs through the private search, which looks from
 * the selection's line and offers to wrap once on a miss. Read and Write turn the host path from
 * ChooseFile into a Windows path through DriveTable, keep it in FileName and refresh the caption
 * from it.
 */
#include "mainwindow/windows/ViewLogDlg.h"

#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/TimeServices.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/LogMemo.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

// Set by the constructor; being a QPointer, it turns null by itself once the dialog is destroyed.
QPointer<TViewLogDlg> ViewLogDlg;

namespace {

// The texts offered in the search combo's list; with NoInsert set below, typed searches are never
// added to it.
const QStringList Presets = {
    QStringLiteral("File copied forward"),
    QStringLiteral("File copied backward"),
    QStringLiteral("File skipped"),
    QStringLiteral("File deleted"),
    QStringLiteral("Directory created"),
    QStringLiteral("Directory deleted"),
    QStringLiteral("File renamed"),
    QStringLiteral("File compared"),
    QStringLiteral("Date-time stamps transferred forward"),
    QStringLiteral("Properties transferred forward"),
    QStringLiteral("Properties transferred backward"),
    QStringLiteral("Attributes transferred forward"),
    QStringLiteral("Error not confirmed"),
    QStringLiteral("Automatically retrying"),
    QStringLiteral("kB/sec"),
};

// The filters of both the read and the write file dialog, in this order.
const QStringList Filters = {QStringLiteral("Text and log files (*.txt *.log)"), QStringLiteral("Text files (*.txt)"),
                             QStringLiteral("Log files (*.log)"), QStringLiteral("All files (*.*)")};

// `save` picks the title, the accept mode and the file mode: writing accepts any name, reading
// needs an existing file.
QString defaultChooseFile(QWidget* parent, bool save, const QString& directory, const QString& fileName)
{
    return ChooseFileName(parent, save ? QStringLiteral("Write Log") : QStringLiteral("Read Log"), directory, Filters,
                          fileName, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen,
                          save ? QFileDialog::AnyFile : QFileDialog::ExistingFile, QStringLiteral("txt"));
}

// Builds the memo font from stored values: an empty name falls back to Courier New and a size of 0
// or less to 9 points; the monospace hint steers font matching when the family is not installed.
QFont fontOf(const QString& name, qint32 size, quint8 style)
{
    QFont f(name.isEmpty() ? QStringLiteral("Courier New") : name);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(size > 0 ? size : 9);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    return f;
}

// The inverse of fontOf's style bits, so a font round-trips through ViewLogFntStyle; a bold italic
// font gives fsBold | fsItalic.
quint8 styleOf(const QFont& f)
{
    return quint8((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                  (f.strikeOut() ? fsStrikeOut : 0));
}

// Not auto-default, so Enter pressed in the search combo or the memo does not click whichever
// button last had the focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Any nonzero result from toHost counts as failure and yields an empty string rather than a
// partial path.
QString hostOf(const QString& winPath)
{
    QString host;
    if (DriveTable::instance().toHost(winPath, host) != 0)
        host.clear();
    return host;
}

} // namespace

// Clears OmitGroupSeparator so separators appear even where the locale would drop them; 1234567
// gives "1,234,567" in an English locale.
QString FormatThousands(qint64 n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(n);
}

TViewLogDlg::TViewLogDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ViewLogDlg"));
    ViewLogDlg = this;
    MyHelpContext = QStringLiteral("ViewLog");
    setSizeGripEnabled(true);
    // The minimum of MinWidth by MinHeight (930 by 600) grows with the screen's scaling.
    setMinimumSize(DpiScaled(MinWidth, this), DpiScaled(MinHeight, this));
    // Default seams; tests assign their own after construction.
    ChooseFile = [this](bool save, const QString& directory, const QString& fileName) {
        return defaultChooseFile(this, save, directory, fileName);
    };
    // Leaves `font` untouched when the dialog is cancelled.
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok)
            font = chosen;
        return ok;
    };

    Memo = new TLogMemo(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setAccessibleName(QStringLiteral("Log"));
    FontBtn = button(this, "FontBtn", QStringLiteral("Font ..."));
    ReadBtn = button(this, "ReadBtn", QStringLiteral("Read ..."));
    WriteBtn = button(this, "WriteBtn", QStringLiteral("Write ..."));
    auto* searchLbl = new QLabel(QStringLiteral("Search for:"), this);
    SearchCbo = new QComboBox(this);
    SearchCbo->setObjectName(QStringLiteral("SearchCbo"));
    SearchCbo->setEditable(true);
    SearchCbo->addItems(Presets);
    SearchCbo->setMaxVisibleItems(20);
    SearchCbo->setInsertPolicy(QComboBox::NoInsert);
    // The search tells capitals apart: the presets that begin with what was typed, in its case,
    // are offered below the box, and the box keeps the letters typed until one is chosen (Enter
    // does not swap a typed text for a preset that differs only in case).
    SearchCbo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    SearchCbo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    SearchCbo->setMinimumWidth(220);
    SearchUpBtn = button(this, "SearchUpBtn", QString());
    SearchUpBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    SearchDownBtn = button(this, "SearchDownBtn", QString());
    SearchDownBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    RunUpBtn = button(this, "RunUpBtn", QStringLiteral("Run"));
    RunUpBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    RunDownBtn = button(this, "RunDownBtn", QStringLiteral("Run"));
    RunDownBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ErrorUpBtn = button(this, "ErrorUpBtn", QStringLiteral("Error"));
    ErrorUpBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ErrorDownBtn = button(this, "ErrorDownBtn", QStringLiteral("Error"));
    ErrorDownBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    Total1Lbl = new QLabel(QStringLiteral("Lines total:"), this);
    Total2Lbl = new QLabel(this);
    Total2Lbl->setObjectName(QStringLiteral("Total2Lbl"));
    Current1Lbl = new QLabel(QStringLiteral("Current line:"), this);
    Current2Lbl = new QLabel(this);
    Current2Lbl->setObjectName(QStringLiteral("Current2Lbl"));
    CloseBtn = button(this, "CloseBtn", QStringLiteral("Close"));
    HelpBtn = button(this, "HelpBtn", QStringLiteral("Help"));
    // A floor width for the two value labels, so the row does not narrow when the counts are
    // short.
    for (QLabel* l : {Total2Lbl, Current2Lbl})
        l->setMinimumWidth(80);
    NameValueLabel(Total2Lbl, QStringLiteral("Lines total"));
    NameValueLabel(Current2Lbl, QStringLiteral("Current line"));
    SetLabelFor(searchLbl, SearchCbo);
    // The arrow buttons say where they go: the picture alone, or "Run" twice, tells nobody.
    SearchUpBtn->setAccessibleName(QStringLiteral("Search up"));
    SearchDownBtn->setAccessibleName(QStringLiteral("Search down"));
    RunUpBtn->setAccessibleName(QStringLiteral("Previous run"));
    RunDownBtn->setAccessibleName(QStringLiteral("Next run"));
    ErrorUpBtn->setAccessibleName(QStringLiteral("Previous error"));
    ErrorDownBtn->setAccessibleName(QStringLiteral("Next error"));
    // Tab follows the window from the top: the search row, the log, then the bottom row.
    QWidget* order[] = {SearchCbo, SearchUpBtn, SearchDownBtn, RunUpBtn, RunDownBtn, ErrorUpBtn, ErrorDownBtn,
                        Memo,      FontBtn,     ReadBtn,       WriteBtn, CloseBtn,   HelpBtn};
    // Chains each widget to the next: 13 widgets, 12 setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Fixed width for the two buttons that carry only an icon.
    for (QPushButton* b : {SearchUpBtn, SearchDownBtn})
        b->setFixedWidth(36);
    // Each row has two halves, which stand one below the other on a screen too narrow for both.
    auto* search = new QHBoxLayout;
    search->addWidget(searchLbl);
    search->addWidget(SearchCbo, 1);
    search->addWidget(SearchUpBtn);
    search->addWidget(SearchDownBtn);
    auto* jumps = new QHBoxLayout;
    jumps->addWidget(RunUpBtn);
    jumps->addWidget(RunDownBtn);
    jumps->addSpacing(8);
    jumps->addWidget(ErrorUpBtn);
    jumps->addWidget(ErrorDownBtn);
    m_topRow = new QHBoxLayout;
    m_topRow->addLayout(search, 1);
    m_topRow->addSpacing(16);
    m_topRow->addLayout(jumps);
    auto* counts = new QHBoxLayout;
    counts->addWidget(Total1Lbl);
    counts->addWidget(Total2Lbl);
    counts->addSpacing(16);
    counts->addWidget(Current1Lbl);
    counts->addWidget(Current2Lbl);
    counts->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FontBtn);
    buttons->addWidget(ReadBtn);
    buttons->addWidget(WriteBtn);
    buttons->addSpacing(16);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    m_bottomRow = new QHBoxLayout;
    m_bottomRow->addLayout(counts, 1);
    m_bottomRow->addLayout(buttons);
    // The memo gets stretch 1, so it takes all height the two rows leave.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_topRow);
    layout->addWidget(Memo, 1);
    layout->addLayout(m_bottomRow);

    // t1 is asked when an upward search misses, t2 when a downward one does.
    t1 = QStringLiteral("Beginning of file reached.\r\rDo you want to continue searching from the end?");
    t2 = QStringLiteral("End of file reached.\r\rDo you want to continue searching from the beginning?");

    // Both read the combo when a button is clicked, so a search uses the text shown then, not at
    // construction.
    const auto searchText = [this] { return SearchCbo->currentText(); };
    const auto notFound = [this] {
        return QLatin1Char('"') + SearchCbo->currentText() + QStringLiteral("\" not found.");
    };
    // [=, this] copies the lambdas and the marker strings into each connection, so they outlive
    // the constructor.
    connect(SearchUpBtn, &QPushButton::clicked, this, [=, this] { SearchUp(searchText(), t1, notFound()); });
    connect(SearchDownBtn, &QPushButton::clicked, this, [=, this] { SearchDown(searchText(), t2, notFound()); });
    const QString begin = QStringLiteral("--- BEGIN ---");
    const QString error = QStringLiteral("ERROR");
    connect(RunUpBtn, &QPushButton::clicked, this, [=, this] { SearchUp(begin, t1, QStringLiteral("No run found.")); });
    connect(RunDownBtn, &QPushButton::clicked, this,
            [=, this] { SearchDown(begin, t2, QStringLiteral("No run found.")); });
    connect(ErrorUpBtn, &QPushButton::clicked, this,
            [=, this] { SearchUp(error, t1, QStringLiteral("No error found.")); });
    connect(ErrorDownBtn, &QPushButton::clicked, this,
            [=, this] { SearchDown(error, t2, QStringLiteral("No error found.")); });
    // An empty search text disables both search arrows; also run once below after the last search
    // is restored.
    const auto enableSearch = [this] {
        const bool any = !SearchCbo->currentText().isEmpty();
        SearchUpBtn->setEnabled(any);
        SearchDownBtn->setEnabled(any);
    };
    connect(SearchCbo, &QComboBox::editTextChanged, this, enableSearch);
    connect(FontBtn, &QPushButton::clicked, this, &TViewLogDlg::FontBtnClick);
    connect(ReadBtn, &QPushButton::clicked, this, &TViewLogDlg::ReadBtnClick);
    connect(WriteBtn, &QPushButton::clicked, this, &TViewLogDlg::WriteBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    connect(Memo, &TLogMemo::textChanged, this, &TViewLogDlg::textChanged);
    connect(Memo, &TLogMemo::caretMoved, this, &TViewLogDlg::UpdateCurrentLine);
    // Besides the caretMoved signal, the current-line label is refreshed every 100 ms while the
    // dialog exists.
    MemoTmr.setInterval(100);
    connect(&MemoTmr, &QTimer::timeout, this, &TViewLogDlg::UpdateCurrentLine);

    m_font = fontOf(Parameters.ViewLogFntName, Parameters.ViewLogFntSize, Parameters.ViewLogFntStyle);
    SearchCbo->setEditText(Parameters.ViewLogLastSearch);
    enableSearch();

    // The wait cursor covers the load; nothing between here and the restore returns early, so the
    // two stay paired.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FileName = Parameters.Log.lThisFileName;
    SetCaption();
    // False when the log could not be read, after the error box from load.
    CanShow = load(FileName);
    Memo->setFont(m_font);
    // Caret at the buffer's end, so the log opens at its last line.
    Memo->setCaret(Memo->text().buffer().size());
    Memo->setFocus();
    MemoTmr.start();
    QApplication::restoreOverrideCursor();
}

// Stores family, size and style bits of the current font, plus the search text, for the next
// opening.
TViewLogDlg::~TViewLogDlg()
{
    Parameters.ViewLogFntName = m_font.family();
    Parameters.ViewLogFntSize = m_font.pointSize();
    Parameters.ViewLogFntStyle = styleOf(m_font);
    Parameters.ViewLogLastSearch = SearchCbo->currentText();
}

bool TViewLogDlg::load(const QString& winPath)
{
    // loadFile reports a Windows error code; anything but Success shows the timed error with the
    // path and message.
    const quint32 code = Memo->loadFile(winPath);
    if (code != WinError::Success) {
        UserInterface::instance().timedError(RunCaption(),
                                             {QStringLiteral("Error reading"), winPath, GetErrorMessage(code)});
        return false;
    }
    return true;
}

void TViewLogDlg::textChanged()
{
    // The lines of the memo as it shows them, with the empty one after a final line break that
    // the caret stands on when the log opens: the current line never exceeds the total.
    Total2Lbl->setText(FormatThousands(Memo->text().caretLines()));
    UpdateCurrentLine();
}

// caretLine counts from 0; the label counts from 1.
void TViewLogDlg::UpdateCurrentLine()
{
    Current2Lbl->setText(FormatThousands(Memo->caretLine() + 1));
}

// The size is rounded to whole kB: 1536 bytes gives 1.5, rounded to 2, shown as "2 kB". A file
// that cannot be stat'ed gives the "not found" caption instead.
void TViewLogDlg::SetCaption()
{
    quint64 stamp = 0;
    qint64 size = 0;
    QString caption;
    if (GetFileStampAndSize(FileName, stamp, size)) {
        const qint64 kb = qRound64(double(size) / 1024.0);
        caption = QStringLiteral("View Log -   File: ") + FileName + QStringLiteral("   Size: ") + FormatThousands(kb) +
                  QStringLiteral(" kB   Last Modified: ") + PrintFileTime(stamp);
    } else {
        caption = QStringLiteral("View Log -   File ") + FileName + QStringLiteral(" not found");
    }
    setWindowTitle(caption + QStringLiteral(" - ") + ApplicationTitle());
}

void TViewLogDlg::SearchUp(const QString& text, const QString& wrapQuestion, const QString& notFound)
{
    search(text, wrapQuestion, notFound, false);
}

void TViewLogDlg::SearchDown(const QString& text, const QString& wrapQuestion, const QString& notFound)
{
    search(text, wrapQuestion, notFound, true);
}

// Starts at the line holding the selection's start. After a miss, "No" leaves nothing selected;
// "Yes" searches the whole text and only a second miss shows notFound as information.
void TViewLogDlg::search(const QString& text, const QString& wrapQuestion, const QString& notFound, bool down)
{
    const LogText& log = Memo->text();
    const qsizetype current = log.lineOfPosition(Memo->selectionStart());
    qsizetype hit = log.findLine(text, current, down);
    if (hit < 0) {
        UserInterface::MessageRequest r;
        r.caption = windowTitle();
        r.text = wrapQuestion;
        r.kind = UserInterface::MessageKind::Confirmation;
        r.buttons = UserInterface::Yes | UserInterface::No;
        r.helpTopic = MyHelpContext;
        if (UserInterface::instance().messageBox(r) == UserInterface::Yes) {
            // The whole text again, the current line included.
            hit = log.findLine(text, down ? -1 : log.caretLines(), down);
            if (hit < 0) {
                r.text = notFound;
                r.kind = UserInterface::MessageKind::Information;
                r.buttons = UserInterface::Ok;
                UserInterface::instance().messageBox(r);
            }
        }
    }
    if (hit >= 0)
        Memo->selectLine(hit);
    // Focus returns to the memo whether or not a line was found.
    Memo->setFocus();
}

void TViewLogDlg::FontBtnClick()
{
    // Works on a copy, so a cancelled font dialog leaves m_font and the memo as they were.
    QFont f = m_font;
    if (!ChooseFont(f))
        return;
    m_font = f;
    Memo->setFont(m_font);
}

// Resolves variables in FileName; if the result is a valid path with a file name, the dialog
// starts in its folder with that name, otherwise in the program's folder with no name.
QString TViewLogDlg::startFolder(QString& name) const
{
    const QString resolved = ResolveVariables(FileName);
    if (VerifyPathWithFileName(resolved)) {
        name = ExtractFileName(resolved);
        // hostOf yields an empty folder when the drive table cannot map the path.
        return hostOf(ExtractFilePath(resolved));
    }
    name.clear();
    return ProgramInfo::folderHostPath();
}

void TViewLogDlg::ReadBtnClick()
{
    QString name;
    const QString folder = startFolder(name);
    const QString chosen = ChooseFile(false, folder, name);
    if (chosen.isEmpty())
        return;
    const QString win = DriveTable::instance().toWindows(chosen);
    // When the chosen host path has no Windows form, it is kept as chosen.
    FileName = win.isEmpty() ? chosen : win;
    load(FileName);
    // The caption is refreshed even when the load failed, showing the new FileName.
    SetCaption();
}

void TViewLogDlg::WriteBtnClick()
{
    QString name;
    const QString folder = startFolder(name);
    const QString chosen = ChooseFile(true, folder, name);
    if (chosen.isEmpty())
        return;
    const QString win = DriveTable::instance().toWindows(chosen);
    FileName = win.isEmpty() ? chosen : win;
    // UTF-8 with a byte-order mark, which the program's readers take, so that no character of
    // the text is lost.
    const quint32 code =
        TextFile::writeAtomically(FileName, TextFile::encode(Memo->text().toCrLfText(), TextEncoding::Utf8Bom));
    if (code != WinError::Success)
        UserInterface::instance().timedError(RunCaption(),
                                             {QStringLiteral("Error writing"), FileName, GetErrorMessage(code)});
    // Refreshed after writing, so size and stamp describe the file just written, or "not found" if
    // it is absent.
    SetCaption();
}

void TViewLogDlg::showEvent(QShowEvent* event)
{
    // Rows are split to fit the screen before the window is placed, so placement sees the final
    // size hint.
    StackRowsToFit(this, {m_bottomRow, m_topRow});
    PlaceWindow(this, Parameters.ViewLogPos, true);
    QDialog::showEvent(event);
}

void TViewLogDlg::hideEvent(QHideEvent* event)
{
    // Saves the placement into the same parameter that showEvent reads.
    UnplaceWindow(this, Parameters.ViewLogPos, true);
    QDialog::hideEvent(event);
}

void TViewLogDlg::keyPressEvent(QKeyEvent* event)
{
    // Only a bare F1 opens help; F1 with any modifier and every other key, Esc included, go to
    // QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
