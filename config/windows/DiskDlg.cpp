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

TDiskDlg::TDiskDlg(const QString& drive, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_drive(drive)
{
    setObjectName(QStringLiteral("DiskDlg"));
    MyHelpContext = QStringLiteral("Destination");
    setWindowTitle(QStringLiteral("Disk - ") + ApplicationTitle());
    setFixedSize(460, 157);
    CheckLabelChk = new QCheckBox(QStringLiteral("Check label:"), this);
    CheckLabelChk->setObjectName(QStringLiteral("CheckLabelChk"));
    CheckLabelChk->setGeometry(16, 16, 124, 20);
    CheckLabelEdt = new QLineEdit(this);
    CheckLabelEdt->setObjectName(QStringLiteral("CheckLabelEdt"));
    CheckLabelEdt->setGeometry(144, 14, 120, 24);
    CheckLabelEdt->setEnabled(false);
    CheckLabelEdt->setAccessibleName(QStringLiteral("Label"));
    InstallVariableMenu(CheckLabelEdt, VariableField::VolumeLabel);
    VerifyBtn = new QToolButton(this);
    VerifyBtn->setObjectName(QStringLiteral("VerifyBtn"));
    VerifyBtn->setGeometry(267, 13, 25, 25);
    VerifyBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    VerifyBtn->setToolTip(QStringLiteral("Verify label"));
    VerifyBtn->setAccessibleName(VerifyBtn->toolTip()); // a picture alone names nothing
    VerifyBtn->setEnabled(false);
    ReadBtn = new QPushButton(QStringLiteral("Read"), this);
    ReadBtn->setObjectName(QStringLiteral("ReadBtn"));
    ReadBtn->setGeometry(296, 13, 72, 25);
    ReadBtn->setEnabled(false);
    ReadBtn->setAutoDefault(false);
    DayOfWeekBtn = new QPushButton(QStringLiteral("Day of week"), this);
    DayOfWeekBtn->setObjectName(QStringLiteral("DayOfWeekBtn"));
    DayOfWeekBtn->setGeometry(372, 13, 80, 25);
    DayOfWeekBtn->setEnabled(false);
    DayOfWeekBtn->setAutoDefault(false);
    OfferFormatChk = new QCheckBox(QStringLiteral("Offer formatting"), this);
    OfferFormatChk->setObjectName(QStringLiteral("OfferFormatChk"));
    OfferFormatChk->setGeometry(16, 48, 140, 20);
    // Drives are not formatted on this system; the run only notes it in the log.
    OfferFormatChk->setEnabled(false);
    OfferFormatLbl = new QLabel(QStringLiteral("Formatting a drive is not offered on this system"), this);
    OfferFormatLbl->setObjectName(QStringLiteral("OfferFormatLbl"));
    OfferFormatLbl->setGeometry(160, 48, 290, 20);
    OfferFormatLbl->setEnabled(false);
    OfferFormatChk->setToolTip(OfferFormatLbl->text());
    EjectDiskChk = new QCheckBox(QStringLiteral("Eject afterwards"), this);
    EjectDiskChk->setObjectName(QStringLiteral("EjectDiskChk"));
    EjectDiskChk->setGeometry(16, 80, 420, 20);
    auto button = [this](const char* name, const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 117, 92, 27);
        return b;
    };
    OKBtn = button("OKBtn", QStringLiteral("OK"), 88);
    CancelBtn = button("CancelBtn", QStringLiteral("Cancel"), 184);
    HelpBtn = button("HelpBtn", QStringLiteral("Help"), 280);
    OKBtn->setDefault(true);
    CancelBtn->setAutoDefault(false);
    HelpBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    connect(CheckLabelChk, &QCheckBox::toggled, this, &TDiskDlg::CheckLabelChkClick);
    connect(CheckLabelEdt, &QLineEdit::textChanged, this, &TDiskDlg::CheckLabelEdtChange);
    connect(VerifyBtn, &QToolButton::clicked, this, &TDiskDlg::VerifyBtnClick);
    connect(ReadBtn, &QPushButton::clicked, this, &TDiskDlg::ReadBtnClick);
    connect(DayOfWeekBtn, &QPushButton::clicked, this, &TDiskDlg::DayOfWeekBtnClick);

    if (!Parameters.CheckLabel.isEmpty()) {
        CheckLabelChk->setChecked(true);
        CheckLabelEdt->setText(Parameters.CheckLabel);
    }
    OfferFormatChk->setChecked(Parameters.OfferFormat);
    EjectDiskChk->setChecked(Parameters.EjectDisk);
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this);
}

TDiskDlg::~TDiskDlg()
{
    if (result() != QDialog::Accepted)
        return;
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
    CheckLabelEdtChange();
}

void TDiskDlg::CheckLabelEdtChange()
{
    VerifyBtn->setEnabled(CheckLabelChk->isChecked() && !CheckLabelEdt->text().isEmpty());
}

void TDiskDlg::VerifyBtnClick()
{
    UserInterface::MessageRequest request;
    request.caption = windowTitle();
    request.text = QStringLiteral("The label to be checked for is:\r\r") + ResolveVariables(CheckLabelEdt->text());
    request.kind = UserInterface::MessageKind::Information;
    request.buttons = UserInterface::Ok;
    UserInterface::instance().messageBox(request);
}

void TDiskDlg::ReadBtnClick()
{
    QString drive = EnhancePath(EnhanceDrive(ResolveVariables(m_drive)));
    if (drive.endsWith(u'\\'))
        drive.chop(1);
    const DriveTable& table = DriveTable::instance();
    // An unmounted volume or a drive that does not answer has no label to read.
    if (table.find(drive) && table.isReady(drive, LabelProbeMs)) {
        CheckLabelEdt->setText(table.label(drive).left(MaxPathChars));
        CheckLabelEdt->setCursorPosition(static_cast<int>(CheckLabelEdt->text().size()));
    } else {
        CheckLabelEdt->clear();
    }
}

void TDiskDlg::DayOfWeekBtnClick()
{
    if (VariableMenu* menu = InstallVariableMenu(CheckLabelEdt, VariableField::VolumeLabel))
        menu->insert(vsDayOfWeek);
}

void TDiskDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
