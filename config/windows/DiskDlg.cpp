/*
 * Builds the window that edits a profile's destination disk settings: the label to check for, the
 * formatting offer and ejecting afterwards. The constructor makes the rows, and showSettings then
 * copies the saved Parameters into the controls. Their signals keep the enabled state in step: the
 * label box governs the edit and its buttons, and Verify also needs some text. Nothing reaches
 * Parameters until the destructor runs, and then only if the dialog was accepted. Read asks the
 * drive table for the label of the drive the dialog was opened with.
 */
#include "config/windows/DiskDlg.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "platform/DriveTable.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// How long the drive may take to answer before its label counts as unreadable.
constexpr int LabelProbeMs = 3000;

} // namespace

// Qt::CustomizeWindowHint together with WindowTitleHint alone gives a title bar without the system
// buttons.
TDiskDlg::TDiskDlg(const QString& drive, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_drive(drive)
{
    setObjectName(QStringLiteral("DiskDlg"));
    MyHelpContext = QStringLiteral("Destination");
    setWindowTitle(QStringLiteral("Disk - ") + ApplicationTitle());
    // The rows top to bottom, each made with its controls (which makes the Tab order theirs).
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 13, 16, 13);
    form->setSpacing(12);
    // Kept in a variable because StackRowsToFit is handed this row once the window is complete.
    QBoxLayout* labelRow = makeLabelRow();
    form->addLayout(labelRow);
    form->addLayout(makeFormatRow());
    EjectDiskChk = new QCheckBox(QStringLiteral("Eject afterwards"), this);
    EjectDiskChk->setObjectName(QStringLiteral("EjectDiskChk"));
    form->addWidget(EjectDiskChk);
    form->addSpacing(4);
    form->addLayout(makeButtonRow());

    // Runs after every control exists, because setting the check box emits toggled. That runs
    // CheckLabelChkClick, which enables the edit and its buttons.
    showSettings();
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    // Only the label row may stack. makeLabelRow builds it as a QBoxLayout with an explicit
    // direction, while the other rows are fixed horizontal layouts.
    StackRowsToFit(this, {labelRow});
    setFixedSize(LaidOutSize(this, 460));
    FixWindowSize(this);
}

QPushButton* TDiskDlg::makeButton(const char* name, const QString& text, int width)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(qMax(width, b->sizeHint().width())); // at least as wide as its caption needs
    // Inside a QDialog a push button is auto-default, so a focused Read or Help would take Enter.
    // Switching that off leaves Enter to OK, which alone is the default.
    b->setAutoDefault(false);
    return b;
}

QBoxLayout* TDiskDlg::makeLabelRow()
{
    CheckLabelChk = new QCheckBox(QStringLiteral("Check label:"), this);
    CheckLabelChk->setObjectName(QStringLiteral("CheckLabelChk"));
    CheckLabelEdt = new QLineEdit(this);
    CheckLabelEdt->setObjectName(QStringLiteral("CheckLabelEdt"));
    // The edit and its three buttons start disabled. CheckLabelChkClick enables them when the box
    // is ticked.
    CheckLabelEdt->setEnabled(false);
    CheckLabelEdt->setMinimumWidth(120); // room for a label of the usual length
    CheckLabelEdt->setAccessibleName(QStringLiteral("Label"));
    // DayOfWeekBtnClick calls this again for the same edit and field, and inserts into the menu
    // that call returns.
    InstallVariableMenu(CheckLabelEdt, VariableField::VolumeLabel);
    VerifyBtn = new QToolButton(this);
    VerifyBtn->setObjectName(QStringLiteral("VerifyBtn"));
    VerifyBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    VerifyBtn->setToolTip(QStringLiteral("Verify label"));
    VerifyBtn->setAccessibleName(VerifyBtn->toolTip()); // a picture alone names nothing
    VerifyBtn->setEnabled(false);
    ReadBtn = makeButton("ReadBtn", QStringLiteral("Read"), 72);
    ReadBtn->setEnabled(false);
    DayOfWeekBtn = makeButton("DayOfWeekBtn", QStringLiteral("Day of week"), 72);
    DayOfWeekBtn->setEnabled(false);
    connect(CheckLabelChk, &QCheckBox::toggled, this, &TDiskDlg::CheckLabelChkClick);
    connect(CheckLabelEdt, &QLineEdit::textChanged, this, &TDiskDlg::CheckLabelEdtChange);
    connect(VerifyBtn, &QToolButton::clicked, this, &TDiskDlg::VerifyBtnClick);
    connect(ReadBtn, &QPushButton::clicked, this, &TDiskDlg::ReadBtnClick);
    connect(DayOfWeekBtn, &QPushButton::clicked, this, &TDiskDlg::DayOfWeekBtnClick);

    // The label with its edit, and beside them the buttons that fill the edit; where the screen is
    // narrow the buttons stand below the edit (the window stacks the row).
    auto* label = new QHBoxLayout;
    label->addWidget(CheckLabelChk);
    label->addWidget(CheckLabelEdt, 1);
    auto* fill = new QHBoxLayout;
    fill->addWidget(VerifyBtn);
    fill->addWidget(ReadBtn);
    fill->addWidget(DayOfWeekBtn);
    fill->addStretch(1);
    // Built with an explicit direction rather than as a QHBoxLayout, so that its direction can be
    // changed to stack the buttons below the edit.
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->addLayout(label, 1);
    row->addLayout(fill);
    return row;
}

QLayout* TDiskDlg::makeFormatRow()
{
    OfferFormatChk = new QCheckBox(QStringLiteral("Offer formatting"), this);
    OfferFormatChk->setObjectName(QStringLiteral("OfferFormatChk"));
    // Drives are not formatted on this system; the run only notes it in the log.
    OfferFormatChk->setEnabled(false);
    OfferFormatLbl = new QLabel(QStringLiteral("Formatting a drive is not offered on this system"), this);
    OfferFormatLbl->setObjectName(QStringLiteral("OfferFormatLbl"));
    OfferFormatLbl->setWordWrap(true);
    OfferFormatLbl->setEnabled(false);
    OfferFormatChk->setToolTip(OfferFormatLbl->text());
    // The note wraps beside its box.
    auto* row = new QHBoxLayout;
    row->addWidget(OfferFormatChk, 0, Qt::AlignTop);
    row->addWidget(OfferFormatLbl, 1);
    return row;
}

QLayout* TDiskDlg::makeButtonRow()
{
    OKBtn = makeButton("OKBtn", QStringLiteral("OK"), 92);
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"), 92);
    HelpBtn = makeButton("HelpBtn", QStringLiteral("Help"), 92);
    OKBtn->setDefault(true);
    // OK and Cancel only close the dialog with a result. The destructor reads that result to
    // decide whether to save.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        row->addWidget(b);
    row->addStretch(1);
    return row;
}

void TDiskDlg::showSettings()
{
    // An empty saved label means no label is checked, so the box stays unticked. This mirrors the
    // destructor, which stores an empty label for an unticked box.
    if (!Parameters.CheckLabel.isEmpty()) {
        CheckLabelChk->setChecked(true);
        CheckLabelEdt->setText(Parameters.CheckLabel);
    }
    OfferFormatChk->setChecked(Parameters.OfferFormat);
    EjectDiskChk->setChecked(Parameters.EjectDisk);
}

// result() still holds the outcome after the dialog has closed. Cancel, Escape or any other
// rejection leaves Parameters and IsDirty untouched.
TDiskDlg::~TDiskDlg()
{
    if (result() != QDialog::Accepted)
        return;
    // The text of an unticked edit is dropped, so the next opening shows the box unticked and the
    // edit empty.
    Parameters.CheckLabel = CheckLabelChk->isChecked() ? CheckLabelEdt->text() : QString();
    Parameters.OfferFormat = OfferFormatChk->isChecked();
    Parameters.EjectDisk = EjectDiskChk->isChecked();
    Parameters.IsDirty = true;
}

void TDiskDlg::CheckLabelChkClick()
{
    const bool on = CheckLabelChk->isChecked();
    CheckLabelEdt->setEnabled(on);
    ReadBtn->setEnabled(on);
    DayOfWeekBtn->setEnabled(on);
    // Re-evaluated here because Verify depends on the box as well as on the text.
    CheckLabelEdtChange();
}

void TDiskDlg::CheckLabelEdtChange()
{
    // For example, a ticked box with an empty edit keeps Verify disabled, and typing one character
    // enables it.
    VerifyBtn->setEnabled(CheckLabelChk->isChecked() && !CheckLabelEdt->text().isEmpty());
}

void TDiskDlg::VerifyBtnClick()
{
    UserInterface::MessageRequest request;
    request.caption = windowTitle();
    // Shows the label as it will be compared, with its variables resolved, after two line breaks.
    request.text = QStringLiteral("The label to be checked for is:\r\r") + ResolveVariables(CheckLabelEdt->text());
    request.kind = UserInterface::MessageKind::Information;
    request.buttons = UserInterface::Ok;
    UserInterface::instance().messageBox(request);
}

void TDiskDlg::ReadBtnClick()
{
    // The typed drive has its variables resolved and is normalised. A trailing backslash is then
    // cut, so the table is looked up without it, for example "E:\" as "E:".
    QString drive = EnhancePath(EnhanceDrive(ResolveVariables(m_drive)));
    if (drive.endsWith(u'\\'))
        drive.chop(1);
    const DriveTable& table = DriveTable::instance();
    // An unmounted volume or a drive that does not answer has no label to read.
    if (table.find(drive) && table.isReady(drive, LabelProbeMs)) {
        // The label is capped at MaxPathChars, and the cursor goes to its end.
        CheckLabelEdt->setText(table.label(drive).left(MaxPathChars));
        CheckLabelEdt->setCursorPosition(static_cast<int>(CheckLabelEdt->text().size()));
    } else {
        // Clearing emits textChanged, which disables Verify through CheckLabelEdtChange.
        CheckLabelEdt->clear();
    }
}

void TDiskDlg::DayOfWeekBtnClick()
{
    // If no menu is returned, the click does nothing.
    if (VariableMenu* menu = InstallVariableMenu(CheckLabelEdt, VariableField::VolumeLabel))
        menu->insert(vsDayOfWeek);
}

void TDiskDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the same help context as the Help button. Every other key goes to QDialog, where
    // Escape rejects and Enter triggers the default OK.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
