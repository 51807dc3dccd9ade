#include "config/windows/DestinationDlg.h"

#include "config/OptionsPageOverride.h"
#include "config/windows/DirectoryTree.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/DriveList.h"
#include "config/windows/FormPlacement.h"
#include "config/windows/PickerSetup.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/VariableMenu.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/windows/MainFrm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, 300, 16);
    return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, 526, 80, 27);
    b->setAutoDefault(false);
    return b;
}

const char* const RedEdit = "QLineEdit { background-color: #ff0000; }";

} // namespace

TDestinationDlg::TDestinationDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    ExecDialog = [](QDialog& d) { return d.exec(); };
    setObjectName(QStringLiteral("DestinationDlg"));
    MyHelpContext = QStringLiteral("Destination");
    setWindowTitle(QStringLiteral("Destination - ") + ApplicationTitle());
    setFixedSize(790, 566);

    SelectedDriveLbl = makeLabel(this, "SelectedDriveLbl", QStringLiteral("Selected drive:"), 16, 5);
    DriveEdt = new QLineEdit(this);
    DriveEdt->setObjectName(QStringLiteral("DriveEdt"));
    DriveEdt->setGeometry(16, 22, 320, 23);
    ReadDriveBtn = glyphButton(this, "ReadDriveBtn", QStyle::SP_BrowserReload,
                               QStringLiteral("Read directories from drive"), 339, 21);
    VerifyDriveBtn =
        glyphButton(this, "VerifyDriveBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify drive name"), 364, 21);
    AvailableDrivesLbl = makeLabel(this, "AvailableDrivesLbl", QStringLiteral("Available drives:"), 16, 48);
    DriveLst = new TDriveList(this);
    DriveLst->setGeometry(16, 65, 374, 445);
    InstallVariableMenu(DriveEdt, VariableField::Drive);

    SelectedDirectoryLbl = makeLabel(this, "SelectedDirectoryLbl", QStringLiteral("Selected directory:"), 400, 5);
    DirectoryEdt = new QLineEdit(this);
    DirectoryEdt->setObjectName(QStringLiteral("DirectoryEdt"));
    DirectoryEdt->setGeometry(400, 22, 320, 23);
    ShowDirectoryBtn = glyphButton(this, "ShowDirectoryBtn", QStyle::SP_FileDialogContentsView,
                                   QStringLiteral("Show directory in tree"), 723, 21);
    VerifyDirectoryBtn = glyphButton(this, "VerifyDirectoryBtn", QStyle::SP_DialogApplyButton,
                                     QStringLiteral("Verify directory name"), 748, 21);
    AvailableDirectoriesLbl =
        makeLabel(this, "AvailableDirectoriesLbl", QStringLiteral("Available directories:"), 400, 48);
    DirectoryTvw = new TDirectoryTree(this);
    m_drive = std::make_unique<TDriveTreeCoupling>(DriveEdt, DriveLst, ReadDriveBtn, DirectoryEdt, DirectoryTvw);
    SetLabelFor(SelectedDriveLbl, DriveEdt);
    SetLabelFor(AvailableDrivesLbl, DriveLst);
    SetLabelFor(SelectedDirectoryLbl, DirectoryEdt);
    SetLabelFor(AvailableDirectoriesLbl, DirectoryTvw);
    DirectoryTvw->setGeometry(400, 65, 374, 445);
    DirectoryTvw->setToolTip(QStringLiteral("Right-click for commands"));
    const TDriveTreeCoupling::DirectoryMenus menus = m_drive->InstallDirectoryMenus(this, QStringLiteral("ShowItm"));
    RootItm = menus.RootItm;
    DirectoriesPop = menus.DirectoriesPop;
    ShowItm = menus.ShowItm;

    VariationLbl = makeLabel(this, "VariationLbl", QStringLiteral("Variation:"), 16, 532);
    VariationCbo = new QComboBox(this);
    VariationCbo->setObjectName(QStringLiteral("VariationCbo"));
    VariationCbo->setGeometry(76, 528, 116, 25);
    // A drop-down list without free text: the profile takes one of the seven entries.
    VariationCbo->addItems({QStringLiteral("Fixed"), QStringLiteral("Calendar date"), QStringLiteral("Day of week"),
                            QStringLiteral("Even / odd"), QStringLiteral("3 generations"), QStringLiteral("User name"),
                            QStringLiteral("Calendar week")});
    DiskBtn = makeButton(this, "DiskBtn", QStringLiteral("Disk ..."), 202);
    OptionsBtn = makeButton(this, "OptionsBtn", QStringLiteral("Options ..."), 286);
    OKBtn = makeButton(this, "OKBtn", QStringLiteral("OK"), 526);
    OKBtn->setDefault(true);
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"), 610);
    HelpBtn = makeButton(this, "HelpBtn", QStringLiteral("Help"), 694);

    connect(OKBtn, &QPushButton::clicked, this, &TDestinationDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TDestinationDlg::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    connect(DiskBtn, &QPushButton::clicked, this, &TDestinationDlg::DiskBtnClick);
    connect(OptionsBtn, &QPushButton::clicked, this, &TDestinationDlg::OptionsBtnClick);
    for (QLineEdit* e : {DriveEdt, DirectoryEdt})
        connect(e, &QLineEdit::textChanged, this, &TDestinationDlg::EditChange);
    connect(ReadDriveBtn, &QToolButton::clicked, this, &TDestinationDlg::ReadDriveBtnClick);
    connect(VerifyDriveBtn, &QToolButton::clicked, this, &TDestinationDlg::VerifyDriveBtnClick);
    connect(ShowDirectoryBtn, &QToolButton::clicked, this, &TDestinationDlg::ShowDirectoryBtnClick);
    connect(VerifyDirectoryBtn, &QToolButton::clicked, this, &TDestinationDlg::VerifyDirectoryBtnClick);
    connect(DirectoryTvw, &TDirectoryTree::Change, this, [this] {
        if (!m_drive->TreeChangeOff)
            DirTreeChange();
    });

    SetUpDrivePicker(DriveLst, QStringLiteral("Dest"));
    connect(DriveLst, &TDriveList::Change, this, [this] {
        if (!m_drive->DriveChangeOff)
            DriveLstChange();
    });
    DriveEdt->setText(Parameters.DestDrive);
    DirectoryEdt->setText(Parameters.DestDirectory);
    VariationCbo->setCurrentIndex(qBound(0, int(Parameters.VariationMode), 6));
    EditChange();
    OKBtn->setFocus();
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    FixWindowSize(this);
}

TDestinationDlg::~TDestinationDlg()
{
    if (result() != QDialog::Accepted)
        return;
    Parameters.DestDrive = DriveEdt->text();
    Parameters.DestDirectory = DirectoryEdt->text();
    Parameters.VariationMode = static_cast<cVariationMode>(qBound(0, VariationCbo->currentIndex(), 6));
    Parameters.IsDirty = true;
}

std::unique_ptr<QDialog> TDestinationDlg::Create(TMainFrm& frm, QWidget* parent)
{
    auto dlg = std::make_unique<TDestinationDlg>(parent);
    dlg->OpenOptions = [&frm] { frm.OpenConfigDialog(TMainFrm::ConfigDialog::Options); };
    dlg->OptionsBtn->setEnabled(frm.OptionsItm->isEnabled());
    return dlg;
}

void TDestinationDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    CentreOnScreen(this);
    DriveLst->SetSelection(ResolveVariables(Parameters.DestDrive));
    DriveEdt->setText(Parameters.DestDrive);
    DirectoryEdt->setText(Parameters.DestDirectory);
    m_drive->SelectTypedDirectory();
}

void TDestinationDlg::EditChange()
{
    const bool drive = !DriveEdt->text().isEmpty();
    ReadDriveBtn->setEnabled(drive);
    VerifyDriveBtn->setEnabled(drive);
    const bool dir = !DirectoryEdt->text().isEmpty();
    ShowDirectoryBtn->setEnabled(dir);
    VerifyDirectoryBtn->setEnabled(dir);
}

void TDestinationDlg::ReadDriveBtnClick()
{
    m_drive->ReadDriveBtnClick();
}

void TDestinationDlg::DriveLstChange()
{
    m_drive->DriveLstChange();
}

void TDestinationDlg::VerifyDriveBtnClick()
{
    m_drive->VerifyDriveBtnClick();
}

void TDestinationDlg::ShowDirectoryBtnClick()
{
    m_drive->ShowDirectoryBtnClick();
}

void TDestinationDlg::VerifyDirectoryBtnClick()
{
    const QString resolved = ResolveVariables(DirectoryEdt->text());
    ShowProblem(VerifyDirectory(resolved) ? QStringLiteral("GOODDIRECTORY") : QStringLiteral("BADDIRECTORY"),
                {resolved});
}

void TDestinationDlg::DirTreeChange()
{
    DirectoryEdt->setText(DirectoryTvw->GetSelection());
}

void TDestinationDlg::DiskBtnClick()
{
    {
        TDiskDlg disk(DriveEdt->text(), this);
        ExecDialog(disk);
    }
    UserInterface::instance().processEvents();
}

void TDestinationDlg::OptionsBtnClick()
{
    // What the options dialog writes stays, whatever this dialog is closed with.
    if (!OpenOptions)
        return;
    OverrideOptionsPage = true;
    ThisOptionsPage = 16;
    OpenOptions();
}

void TDestinationDlg::accept()
{
    if (CheckSpecs())
        QDialog::accept();
}

bool TDestinationDlg::CheckSpecs()
{
    bool bad = false;
    DriveEdt->setStyleSheet(QString());
    const QString d = EnhanceDrive(DriveEdt->text());
    if (d != DriveEdt->text())
        DriveEdt->setText(d);
    if (!ContainsVariable(d) && !VerifyDrive(d)) {
        DriveEdt->setStyleSheet(QLatin1String(RedEdit));
        DriveEdt->setFocus();
        bad = true;
    }
    DirectoryEdt->setStyleSheet(QString());
    const QString s = EnhanceDirectory(DirectoryEdt->text());
    if (s != DirectoryEdt->text())
        DirectoryEdt->setText(s);
    if (!ContainsVariable(s) && !VerifyDirectory(s)) {
        DirectoryEdt->setStyleSheet(QLatin1String(RedEdit));
        DirectoryEdt->setFocus();
        bad = true;
    }
    if (bad)
        ShowProblem(QStringLiteral("MISSINGSPECS"));
    return !bad;
}

void TDestinationDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
