/*
 * Builds the summary shown after a run. A fixed table pairs each row's caption with a run counter,
 * a top in pixels and a look. The constructor creates a caption label and a value label for every
 * row at those tops, fills in the counts, then hides the rows that the settings in `Parameters`
 * make moot. Hiding goes through `hideRow` and `collapse`, which move every direct child below a
 * given top upwards and shrink `m_clientHeight`, so each later test works on the layout the
 * earlier ones left. `ShowSummaryDlg` creates the dialog without a parent, runs it modally, reads
 * the success box and destroys the dialog.
 */
#include "mainwindow/windows/SummaryWnd.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/RunState.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/ReadableColour.h"
#include "foundation/windows/ValueLabel.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"

#include <QCheckBox>
#include <QColor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <optional>

// `ShowSummaryDlg` sets this pointer. Because it is a `QPointer`, it turns null by itself once
// that function destroys the dialog.
QPointer<TSummaryDlg> SummaryDlg;

namespace {

enum class Look
{
    Plain,
    // The colour is passed through `ReadableOn` against the label's own background before it is
    // used.
    Category, // bold caption and value, the value in the category's colour
    Errors,   // bold caption, bold black value on a coloured background
};

// `name` becomes the object names "<name>1Lbl" and "<name>2Lbl". `top` is the row's y before any
// row is hidden.
struct RowDef
{
    const char* name;
    const char* caption;
    // The counter is read only while the constructor runs, so the dialog shows a snapshot and does
    // not update.
    const qint32* counter;
    int top;
    Look look;
    // Only rows with `Look::Category` use this colour; the others hold 0.
    QRgb color;
};

// stored in the layout: screen order, tops in pixels
const RowDef RowDefs[TSummaryDlg::RowCount] = {
    {"DirsSearched", "Directory pairs searched:", &cDirsSearched, 16, Look::Plain, 0},
    {"FilesExamined", "File pairs examined:", &cFilesExamined, 32, Look::Plain, 0},
    {"Forward", "Files copied forward:", &cForward, 64, Look::Category, qRgb(0x00, 0x80, 0x00)},
    {"Backward", "Files copied backward:", &cBackward, 80, Look::Category, qRgb(0x00, 0x00, 0x80)},
    {"Skip", "File pairs skipped:", &cSkip, 96, Look::Category, qRgb(0x80, 0x80, 0x00)},
    {"Delete", "Single files deleted:", &cDelete, 112, Look::Category, qRgb(0x80, 0x00, 0x00)},
    {"CreateDir", "Directories created:", &cCreateDir, 144, Look::Plain, 0},
    {"DeleteDir", "Empty directories deleted:", &cDeleteDir, 160, Look::Plain, 0},
    {"Verify", "File pairs compared successfully:", &cVerify, 192, Look::Plain, 0},
    {"PropsForward", "Properties transferred forward:", &cPropsForward, 224, Look::Plain, 0},
    {"PropsBackward", "Properties transferred backward:", &cPropsBackward, 240, Look::Plain, 0},
    {"ErrorNotConfirmed", "Errors not confirmed:", &cErrorNotConfirmed, 272, Look::Plain, 0},
    {"AutoRetry", "Automatic retries:", &cAutoRetry, 288, Look::Plain, 0},
    {"Error", "Errors:", &cError, 320, Look::Errors, 0},
};

// Rows are 15 pixels high on a 16-pixel pitch. A gap of one empty line separates groups, for
// example the row at 32 and the next group starting at 64.
constexpr int RowHeight = 15;
constexpr int LineHeight = 16;

// For example, 1234567 becomes "1,234,567" in an English default locale.
QString formatCount(qint32 count)
{
    // "%.0n": thousands separators of the locale, no decimals; always grouped, as the format
    // asks, even where the locale leaves grouping out by default (the C locale).
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qint64>(count));
}

void setColors(QWidget* w, QRgb text, std::optional<QRgb> background = std::nullopt)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor(text));
    if (background) {
        pal.setColor(QPalette::Window, QColor(*background));
        // A `QLabel` paints the `Window` role only when auto-fill is on, so without this the
        // background colour would not show.
        w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
}

} // namespace

// With `CustomizeWindowHint` and only `WindowTitleHint`, the title bar has no close button; the
// dialog closes through OK or Esc.
TSummaryDlg::TSummaryDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SummaryDlg"));
    MyHelpContext = QStringLiteral("Checks");
    setWindowTitle(QStringLiteral("Summary - ") + ExtractFileName(Parameters.ProfileName) +
                   QStringLiteral(" - Dorvan 7"));
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    QFont bold = f;
    bold.setBold(true);

    // Every row is created at its table top, including rows hidden later, so the hiding steps
    // below find each row where they expect it.
    for (int r = 0; r < RowCount; ++r) {
        const RowDef& def = RowDefs[r];
        auto* caption = new QLabel(QString::fromLatin1(def.caption), this);
        caption->setObjectName(QString::fromLatin1(def.name) + QStringLiteral("1Lbl"));
        caption->setGeometry(16, def.top, 216, RowHeight);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(def.name) + QStringLiteral("2Lbl"));
        value->setGeometry(240, def.top, 56, RowHeight);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Named after its row: "Files copied forward", not "Files copied forward:".
        NameValueLabel(value, caption->text().chopped(1));
        // Both `Category` and `Errors` rows are bold; only `Category` rows get the row colour.
        if (def.look != Look::Plain) {
            caption->setFont(bold);
            value->setFont(bold);
        }
        if (def.look == Look::Category)
            setColors(value, ReadableOn(QColor(def.color), value->palette().color(QPalette::Window)).rgb());
        Rows[r] = {caption, value};
    }

    SuccessChk = new QCheckBox(QStringLiteral("Count this run as a success"), this);
    SuccessChk->setObjectName(QStringLiteral("SuccessChk"));
    SuccessChk->setGeometry(16, 352, 280, 17);
    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(16, 384, 88, 27);
    LogBtn = new QPushButton(QStringLiteral("View &log"), this);
    LogBtn->setObjectName(QStringLiteral("LogBtn"));
    LogBtn->setGeometry(106, 384, 100, 27);
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(208, 384, 88, 27);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(LogBtn, &QPushButton::clicked, this, &TSummaryDlg::LogBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TSummaryDlg::HelpBtnClick);

    // The first six rows, down to "Single files deleted:", are never hidden here, so they are
    // filled unconditionally.
    for (int r = DirsSearchedRow; r <= DeleteRow; ++r)
        Rows[r].Value->setText(formatCount(*RowDefs[r].counter));

    // Rows the profile makes moot, each test on the layout the previous ones left.
    const cParameters& p = Parameters;
    const bool createDirs = p.CreateSrcDirs || p.CreateDestDirs || p.CreateAllSrcDirs || p.CreateAllDestDirs;
    const bool deleteDirs = p.DeleteEmptySrcDirs || p.DeleteEmptyDestDirs;
    // With neither option set, "Directories created:" at 144 goes first, moving "Empty directories
    // deleted:" up to 144. That row goes next, and the collapse below then pulls the verify row
    // from 160 to 144, one empty line under 112.
    if (createDirs)
        Rows[CreateDirRow].Value->setText(formatCount(cCreateDir));
    else
        hideRow(CreateDirRow, LineHeight);
    if (deleteDirs)
        Rows[DeleteDirRow].Value->setText(formatCount(cDeleteDir));
    else
        hideRow(DeleteDirRow, LineHeight);
    // Exactly one blank line between "Single files deleted:" and the next row.
    if (!createDirs && !deleteDirs)
        collapse(Rows[DeleteRow].Value->y(), LineHeight);
    if (p.Verify)
        Rows[VerifyRow].Value->setText(formatCount(cVerify));
    else
        hideRow(VerifyRow, 2 * LineHeight);
    if (p.TransferPermissions || p.TransferOwner || p.TransferDirProperties) {
        Rows[PropsForwardRow].Value->setText(formatCount(cPropsForward));
        Rows[PropsBackwardRow].Value->setText(formatCount(cPropsBackward));
    } else {
        // The lower row goes first, then the upper row takes itself, the other row's line and the
        // following empty line, so "Errors not confirmed:" moves up 48 pixels.
        hideRow(PropsBackwardRow, LineHeight);
        hideRow(PropsForwardRow, 2 * LineHeight);
    }
    if (p.VerifyErrors)
        Rows[ErrorNotConfirmedRow].Value->setText(formatCount(cErrorNotConfirmed));
    else
        hideRow(ErrorNotConfirmedRow, LineHeight);
    if (p.Retry > 0)
        Rows[AutoRetryRow].Value->setText(formatCount(cAutoRetry));
    else
        hideRow(AutoRetryRow, LineHeight);
    // With both rows hidden and the rows above unchanged, "Errors:" moves from 320 to 288 through
    // the two hides, then to 272, which also removes the empty line before it.
    if (!p.VerifyErrors && p.Retry == 0)
        collapse(Rows[ErrorRow].Value->y() - 1, LineHeight);

    QLabel* errors = Rows[ErrorRow].Value;
    errors->setText(formatCount(cError));
    // Red after errors, else lime, whatever the scheme; the count in black, or in what reads on
    // the box with the contrast the preview's rows keep (black on red: 5.3).
    const QColor box = cError != 0 ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0xFF, 0x00);
    setColors(errors, ReadableOn(QColor(Qt::black), box).rgb(), box.rgb());
    // Moving OK up 32 pixels puts it on the line the hidden check box used, for example from 384
    // to 352 when nothing above was hidden.
    if (cError == 0) {
        SuccessChk->hide();
        OKBtn->move(OKBtn->x(), OKBtn->y() - 2 * LineHeight);
        m_clientHeight -= 2 * LineHeight;
    }
    // The other two buttons follow OK's final y in every case, since the collapses and the
    // no-error move may have shifted it.
    LogBtn->move(LogBtn->x(), OKBtn->y());
    HelpBtn->move(HelpBtn->x(), OKBtn->y());
    LogBtn->setEnabled(Parameters.Log.lAvailable);

    // The height is 424 minus everything the collapses and the no-error move took off.
    setFixedSize(ClientWidth, m_clientHeight);
    OKBtn->setDefault(true);
    OKBtn->setFocus();
    // The dialog is centred on the primary screen's available area; without a screen it keeps its
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FixWindowSize(this);
}

// Only widgets strictly below `top` move, so passing a row's own y leaves that row in place. The
// height shrinks by `height` even if nothing moved.
void TSummaryDlg::collapse(int top, int height)
{
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->y() > top)
            w->move(w->x(), w->y() - height);
    }
    m_clientHeight -= height;
}

// Hidden labels move with the rest, so a later `hideRow` or `collapse` that reads their y sees
// their updated position.
void TSummaryDlg::hideRow(Row row, int height)
{
    Rows[row].Caption->hide();
    Rows[row].Value->hide();
    // The row's own top goes too: everything from it on moves up.
    collapse(Rows[row].Value->y() - 1, height);
}

void TSummaryDlg::LogBtnClick()
{
    // Nothing happens when no main window exists.
    if (MainFrm)
        MainFrm->ViewItmClick();
}

void TSummaryDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void TSummaryDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 without modifiers opens help; every other key goes to `QDialog`, where Esc rejects and
    // Enter presses OK.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// When `exec` is given it runs the dialog instead of `QDialog::exec`, and its return value is
// ignored.
bool ShowSummaryDlg(const std::function<int(QDialog& dialog)>& exec)
{
    // No parent: the main window is disabled during a run, and would disable the summary too.
    auto dlg = std::make_unique<TSummaryDlg>();
    SummaryDlg = dlg.get();
    if (exec)
        exec(*dlg);
    else
        dlg->exec();
    // OK and Esc alike: only the box counts.
    const bool success = dlg->SuccessChk->isChecked();
    // The dialog is destroyed before returning, which also turns `SummaryDlg` null.
    dlg.reset();
    return success;
}
