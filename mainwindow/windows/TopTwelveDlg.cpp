/*
 * Edits the function-key slots: each slot has a description and a file, indexed 1 to `Slots` in
 * `Parameters.TopDescription` and `TopFile`. Every edit carries a "tag" property that
 * `eventFilter` maps on focus-in to `LastIndex`, the slot that Browse, Current file and Test act
 * on. The Swap tool exchanges the texts of two slots directly in the editor's edits. `done` writes
 * all slots back to `Parameters` only when the dialog is accepted, so Cancel also discards swaps.
 * `ChooseFile` and `ExecTool` hold the file chooser and the way the tool is run, and can be
 * replaced.
 */
#include "mainwindow/windows/TopTwelveDlg.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/Variables.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString defaultChooseFile(QWidget* parent, const QString& directory, const QString& fileName)
{
    // `ExistingFile` with `AcceptOpen` limits the choice to a file that already exists.
    return ChooseFileName(parent, QStringLiteral("File or Batch File"), directory,
                          {QStringLiteral("Files, batch files (*.dvp *.dvb)"), QStringLiteral("Files (*.dvp)"),
                           QStringLiteral("Batch files (*.dvb)"), QStringLiteral("All files (*.*)")},
                          fileName, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

// The slot of a key F1 to F12; 0 for any other key.
int slotOfKey(int key)
{
    // For example, F5 gives 5. This relies on the `Qt::Key_F1` to `Qt::Key_F12` values being
    // consecutive.
    return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? key - Qt::Key_F1 + 1 : 0;
}

} // namespace

TTopTwelveDlg::TTopTwelveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TopTwelveDlg"));
    MyHelpContext = QStringLiteral("Top12");
    setWindowTitle(QStringLiteral("Top 12") + QStringLiteral(" - ") + ApplicationTitle());
    ChooseFile = [this](const QString& directory, const QString& fileName) {
        return defaultChooseFile(this, directory, fileName);
    };
    ExecTool = [](QDialog& tool) { tool.exec(); };

    auto* grid = new QGridLayout;
    // Slots are numbered from 1, matching the key names; this code does not use element 0 of the
    // arrays.
    for (int n = 1; n <= Slots; ++n) {
        auto* key = new QLabel(QStringLiteral("F%1").arg(n), this);
        key->setObjectName(QStringLiteral("Key%1Lbl").arg(n));
        QFont bold = key->font();
        bold.setBold(true);
        key->setFont(bold);
        KeyLbls[n] = key;
        auto* dLbl = new QLabel(QStringLiteral("Description:"), this);
        dLbl->setObjectName(QStringLiteral("Description%1Lbl").arg(n));
        auto* fLbl = new QLabel(QStringLiteral("File:"), this);
        fLbl->setObjectName(QStringLiteral("File%1Lbl").arg(n));
        auto* dEdt = new QLineEdit(Parameters.TopDescription[n], this);
        dEdt->setObjectName(QStringLiteral("Description%1Edt").arg(n));
        // Description edits carry their slot number, 1 to `Slots`.
        dEdt->setProperty("tag", n);
        auto* fEdt = new QLineEdit(Parameters.TopFile[n], this);
        fEdt->setObjectName(QStringLiteral("File%1Edt").arg(n));
        // Each row's labels are the same; the key in front tells the rows apart.
        dEdt->setAccessibleName(QStringLiteral("F%1 description").arg(n));
        fEdt->setAccessibleName(QStringLiteral("F%1 file").arg(n));
        // File edits carry `Slots` plus their slot number, so `eventFilter` tells the two kinds
        // apart by comparing the tag with `Slots`.
        fEdt->setProperty("tag", Slots + n);
        SetTypingLimit(fEdt, 260);
        InstallVariableMenu(fEdt, VariableField::ProgramOrSlot);
        DescriptionEdts[n] = dEdt;
        FileEdts[n] = fEdt;
        dEdt->installEventFilter(this);
        fEdt->installEventFilter(this);
        // Any file edit's change triggers the update, but `UpdateTestBtn` looks only at the slot
        // in `LastIndex`.
        connect(fEdt, &QLineEdit::textChanged, this, &TTopTwelveDlg::UpdateTestBtn);
        grid->addWidget(key, n - 1, 0);
        grid->addWidget(dLbl, n - 1, 1);
        grid->addWidget(dEdt, n - 1, 2);
        grid->addWidget(fLbl, n - 1, 3);
        grid->addWidget(fEdt, n - 1, 4);
    }
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(4, 3);

    // Enter presses the button that has the focus (each is auto-default), else OK.
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BrowseBtn = makeButton("BrowseBtn", QStringLiteral("&Browse ..."));
    CurrentBtn = makeButton("CurrentBtn", QStringLiteral("&Current file"));
    TestBtn = makeButton("TestBtn", QStringLiteral("&Test"));
    SwapBtn = makeButton("SwapBtn", QStringLiteral("&Swap ..."));
    OKBtn = makeButton("OKBtn", QStringLiteral("OK"));
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton("HelpBtn", QStringLiteral("Help"));
    OKBtn->setDefault(true);
    // The buttons that act on a slot take the focus and their access keys like any other: the
    // slot stays the one whose edit had the focus last (only an edit's focus changes LastIndex).
    BrowseBtn->setEnabled(false);
    // These stay disabled until an edit first gets the focus, because until then `LastIndex` names
    // no slot.
    TestBtn->setEnabled(false);
    CurrentBtn->setEnabled(false);

    connect(BrowseBtn, &QPushButton::clicked, this, &TTopTwelveDlg::BrowseBtnClick);
    connect(CurrentBtn, &QPushButton::clicked, this, &TTopTwelveDlg::CurrentBtnClick);
    connect(TestBtn, &QPushButton::clicked, this, &TTopTwelveDlg::TestBtnClick);
    connect(SwapBtn, &QPushButton::clicked, this, &TTopTwelveDlg::SwapBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });

    // Two halves: the buttons that act on a slot, and those of the dialog.
    auto* slotButtons = new QHBoxLayout;
    for (QPushButton* b : {BrowseBtn, CurrentBtn, TestBtn, SwapBtn})
        slotButtons->addWidget(b);
    slotButtons->addStretch();
    auto* dialogButtons = new QHBoxLayout;
    dialogButtons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        dialogButtons->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(slotButtons, 1);
    buttons->addLayout(dialogButtons);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    // On a narrow screen (a large font at a large scale) the dialog's buttons stand below the
    // slot's, and nothing scrolls sideways.
    StackRowsToFit(this, {buttons});
    // The width starts at 760 and the height is what the layout asks for.
    resize(760, sizeHint().height());
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this);
}

// A description edit gives no file to browse for or replace, so Browse and Current are turned off;
// Test still reflects this slot's file.
void TTopTwelveDlg::DescriptionEnter(int n)
{
    LastIndex = n;
    BrowseBtn->setEnabled(false);
    CurrentBtn->setEnabled(false);
    UpdateTestBtn();
}

void TTopTwelveDlg::FileEnter(int n)
{
    LastIndex = n;
    BrowseBtn->setEnabled(true);
    // Current takes `Parameters.FileName`, so it is offered only when `Parameters.IsNew` is false.
    CurrentBtn->setEnabled(!Parameters.IsNew);
    UpdateTestBtn();
}

void TTopTwelveDlg::UpdateTestBtn()
{
    // Before any edit has had the focus, `LastIndex` is -1 and Test keeps its state.
    if (LastIndex != -1)
        TestBtn->setEnabled(!FileEdts[LastIndex]->text().isEmpty());
}

bool TTopTwelveDlg::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        // Widgets without the property give 0 and match neither branch.
        const int tag = edit->property("tag").toInt();
        if (event->type() == QEvent::FocusIn) {
            if (tag > Slots)
                FileEnter(tag - Slots);
            else if (tag > 0)
                DescriptionEnter(tag);
        } else if (event->type() == QEvent::MouseButtonPress && tag > Slots &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !edit->hasFocus()) {
            // The variable menu acts on the active edit at its caret.
            edit->setFocus(Qt::MouseFocusReason);
            // The caret goes to the end, so a variable chosen from the menu is appended.
            edit->setCursorPosition(edit->text().size());
        }
    }
    // The event is never consumed here, so the edits still handle focus and clicks themselves.
    return QDialog::eventFilter(watched, event);
}

void TTopTwelveDlg::takeFile(const QString& winPath)
{
    QLineEdit* file = FileEdts[LastIndex];
    file->setText(winPath);
    if (DescriptionEdts[LastIndex]->text().isEmpty())
        DescriptionEdts[LastIndex]->setText(ChangeFileExt(ExtractFileName(winPath), QString()));
    // Giving the file edit the focus runs `FileEnter` for the same slot through the event filter,
    // which refreshes the buttons.
    file->setFocus();
    file->setCursorPosition(file->text().size());
}

void TTopTwelveDlg::BrowseBtnClick()
{
    if (LastIndex < 1)
        return;
    const QString current = ResolveVariables(FileEdts[LastIndex]->text());
    QString directory;
    QString name;
    // The chooser opens in the current file's folder only if the resolved path checks out and its
    // folder converts to a host path (`toHost` returning 0). Otherwise it opens with no folder or
    // name.
    if (VerifyPathWithFileName(current)) {
        QString host;
        if (DriveTable::instance().toHost(ExtractFilePath(current), host) == 0)
            directory = host;
        name = ExtractFileName(current);
    }
    const QString chosen = ChooseFile(directory, name);
    if (chosen.isEmpty())
        return;
    // The chosen host path is converted back to Windows form; an empty result leaves the slot
    // unchanged.
    const QString win = DriveTable::instance().toWindows(chosen);
    if (!win.isEmpty())
        takeFile(win);
}

void TTopTwelveDlg::CurrentBtnClick()
{
    if (LastIndex < 1)
        return;
    takeFile(Parameters.FileName);
}

void TTopTwelveDlg::TestBtnClick()
{
    if (LastIndex < 1)
        return;
    // Variables are resolved first, so the shell receives the real path; the dialog's title is
    // passed as the caption.
    MyShellExecute(windowTitle(), ResolveVariables(FileEdts[LastIndex]->text()), false, QString());
}

void TTopTwelveDlg::SwapBtnClick()
{
    TTopTwelveSwapDlg tool(this);
    tool.adjustSize();
    const QRect frame = frameGeometry();
    // `QRect::bottom()` is top + height - 1, hence the +1. For example, with a frame at 100 and
    // 500 pixels high, the bottom is 599, so a 120-pixel tool goes to 480 and ends at 599.
    tool.move(frame.left(), frame.bottom() - tool.frameGeometry().height() + 1);
    ExecTool(tool);
}

void TTopTwelveDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTopTwelveDlg::done(int result)
{
    // On Cancel, Esc or closing, edits and swaps are dropped and `Parameters` stays as it was.
    if (result == QDialog::Accepted) {
        for (int n = 1; n <= Slots; ++n) {
            Parameters.TopDescription[n] = DescriptionEdts[n]->text();
            Parameters.TopFile[n] = FileEdts[n]->text();
        }
    }
    QDialog::done(result);
}

// As a child of the editor, the tool reaches the editor's edits through `m_editor` and stays over
// it.
TTopTwelveSwapDlg::TTopTwelveSwapDlg(TTopTwelveDlg* editor)
    : QDialog(editor, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_editor(editor)
{
    setObjectName(QStringLiteral("TopTwelveSwapDlg"));
    setWindowTitle(QStringLiteral("Swap"));
    Img = new QLabel(this);
    Img->setObjectName(QStringLiteral("Img"));
    InfoLbl = new QLabel(QStringLiteral("Press two keys F1 to F12 to swap them. Repeat the steps for more swaps. "
                                        "Press ESC when you are done."),
                         this);
    InfoLbl->setObjectName(QStringLiteral("InfoLbl"));
    InfoLbl->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Img);
    layout->addWidget(InfoLbl, 1);
    setFixedWidth(320);
    Highlight = QColor(0xFF, 0xFF, 0x3C); // $3CFFFF, stored blue-green-red
    // Strong focus lets the tool take F-key presses itself while it is open.
    setFocusPolicy(Qt::StrongFocus);
    FixWindowSize(this);
}

void TTopTwelveSwapDlg::paint(int n, bool highlighted)
{
    for (QLineEdit* e : {m_editor->DescriptionEdts[n], m_editor->FileEdts[n]}) {
        QPalette pal = e->palette();
        // Unhighlighting uses the editor's Base colour rather than a fixed one.
        pal.setColor(QPalette::Base, highlighted ? Highlight : m_editor->palette().color(QPalette::Base));
        e->setPalette(pal);
    }
}

void TTopTwelveSwapDlg::SlotKey(int n)
{
    // The first key only marks its slot; the swap waits for a second key.
    if (!Started) {
        Key1 = n;
        paint(n, true);
        Started = true;
        return;
    }
    Key2 = n;
    paint(n, true);
    // Events are processed so the second highlight is painted before the 0.3-second wait.
    QCoreApplication::processEvents();
    MyWait(0.3);
    // Pressing the same key twice only flashes the slot. Otherwise the texts are exchanged, which
    // fires the file edits' `textChanged` and so refreshes Test.
    if (Key2 != Key1) {
        for (auto* edits : {&m_editor->DescriptionEdts, &m_editor->FileEdts}) {
            const QString t = (*edits)[Key1]->text();
            (*edits)[Key1]->setText((*edits)[Key2]->text());
            (*edits)[Key2]->setText(t);
        }
    }
    paint(Key1, false);
    paint(Key2, false);
    QCoreApplication::processEvents();
    Key1 = -1;
    Key2 = -1;
    Started = false;
}

void TTopTwelveSwapDlg::keyPressEvent(QKeyEvent* event)
{
    const int n = slotOfKey(event->key());
    if (n > 0) {
        // An F-key with Shift, Ctrl, Alt or Meta is swallowed without a swap.
        if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0)
            SlotKey(n);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTopTwelveSwapDlg::done(int result)
{
    // A first key that was never swapped loses its highlight.
    if (Started && Key1 > 0)
        paint(Key1, false);
    Key1 = -1;
    Started = false;
    QDialog::done(result);
}
