/*
 * Builds the destination dialog: a drive column and a directory column, the variation list and the
 * Disk, Options, OK, Cancel and Help buttons. The coupling object in `m_drive` keeps the drive
 * field, drive list, read button, directory field and directory tree in step, and the dialog
 * forwards most of their events to it. Stored values are loaded in the constructor and loaded
 * again on the first show. OK runs CheckSpecs first, and the destructor writes the values back
 * only if the dialog was accepted.
 */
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
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Auto-default is switched off, so focusing a push button never makes it the default; Enter
// therefore always reaches OK, which alone is made default.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // A caption that needs 60 pixels still gets an 80-pixel button; a caption that needs 95 gets
    // 95.
    b->setMinimumWidth(qMax(80, b->sizeHint().width())); // at least as wide as its caption needs
    b->setAutoDefault(false);
    return b;
}

// CheckSpecs puts this sheet on a rejected field and clears it with an empty sheet at the start of
// every check.
const char* const RedEdit = "QLineEdit { background-color: #ff0000; }";

} // namespace

TDestinationDlg::TDestinationDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // By default the disk dialog runs modally with exec(); anything assigned here replaces that,
    // and DiskBtnClick calls only this.
    ExecDialog = [](QDialog& d) { return d.exec(); };
    setObjectName(QStringLiteral("DestinationDlg"));
    MyHelpContext = QStringLiteral("Destination");
    setWindowTitle(QStringLiteral("Destination - ") + ApplicationTitle());

    SelectedDriveLbl = makeLabel(this, "SelectedDriveLbl", QStringLiteral("Selected drive:"));
    DriveEdt = new QLineEdit(this);
    DriveEdt->setObjectName(QStringLiteral("DriveEdt"));
    ReadDriveBtn =
        glyphButton(this, "ReadDriveBtn", QStyle::SP_BrowserReload, QStringLiteral("Read directories from drive"));
    VerifyDriveBtn =
        glyphButton(this, "VerifyDriveBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify drive name"));
    AvailableDrivesLbl = makeLabel(this, "AvailableDrivesLbl", QStringLiteral("Available drives:"));
    DriveLst = new TDriveList(this);
    InstallVariableMenu(DriveEdt, VariableField::Drive);

    SelectedDirectoryLbl = makeLabel(this, "SelectedDirectoryLbl", QStringLiteral("Selected directory:"));
    DirectoryEdt = new QLineEdit(this);
    DirectoryEdt->setObjectName(QStringLiteral("DirectoryEdt"));
    ShowDirectoryBtn = glyphButton(this, "ShowDirectoryBtn", QStyle::SP_FileDialogContentsView,
                                   QStringLiteral("Show directory in tree"));
    VerifyDirectoryBtn =
        glyphButton(this, "VerifyDirectoryBtn", QStyle::SP_DialogApplyButton, QStringLiteral("Verify directory name"));
    AvailableDirectoriesLbl = makeLabel(this, "AvailableDirectoriesLbl", QStringLiteral("Available directories:"));
    DirectoryTvw = new TDirectoryTree(this);
    // The coupling receives the widgets just created, so it must be built before the button
    // handlers and the Change lambdas below use it.
    m_drive = std::make_unique<TDriveTreeCoupling>(DriveEdt, DriveLst, ReadDriveBtn, DirectoryEdt, DirectoryTvw);
    SetLabelFor(SelectedDriveLbl, DriveEdt);
    SetLabelFor(AvailableDrivesLbl, DriveLst);
    SetLabelFor(SelectedDirectoryLbl, DirectoryEdt);
    SetLabelFor(AvailableDirectoriesLbl, DirectoryTvw);
    DirectoryTvw->setToolTip(QStringLiteral("Right-click for commands"));
    // The coupling creates the tree's context menu; its actions are kept as members so they can be
    // reached by name.
    const TDriveTreeCoupling::DirectoryMenus menus = m_drive->InstallDirectoryMenus(this, QStringLiteral("ShowItm"));
    RootItm = menus.RootItm;
    DirectoriesPop = menus.DirectoriesPop;
    ShowItm = menus.ShowItm;

    VariationLbl = makeLabel(this, "VariationLbl", QStringLiteral("Variation:"));
    VariationCbo = new QComboBox(this);
    VariationCbo->setObjectName(QStringLiteral("VariationCbo"));
    SetLabelFor(VariationLbl, VariationCbo);
    // A drop-down list without free text: the profile takes one of the seven entries.
    VariationCbo->addItems({QStringLiteral("Fixed"), QStringLiteral("Calendar date"), QStringLiteral("Day of week"),
                            QStringLiteral("Even / odd"), QStringLiteral("3 generations"), QStringLiteral("User name"),
                            QStringLiteral("Calendar week")});
    DiskBtn = makeButton(this, "DiskBtn", QStringLiteral("Disk ..."));
    OptionsBtn = makeButton(this, "OptionsBtn", QStringLiteral("Options ..."));
    OKBtn = makeButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton(this, "HelpBtn", QStringLiteral("Help"));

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
    // While the coupling's TreeChangeOff flag is set, a tree change does not copy the selected
    // path into the directory field.
    connect(DirectoryTvw, &TDirectoryTree::Change, this, [this] {
        if (!m_drive->TreeChangeOff)
            DirTreeChange();
    });

    // The drive column and the directory column side by side, the variation and the buttons
    // below them; on a narrow screen the columns, and then the two groups of buttons, stand one
    // above the other, so that the window scrolls up and down at most.
    const QSize least(240, 120);
    QBoxLayout* columns = sideBySide(
        {pickerColumn(SelectedDriveLbl, DriveEdt, ReadDriveBtn, VerifyDriveBtn, AvailableDrivesLbl, DriveLst, least),
         pickerColumn(SelectedDirectoryLbl, DirectoryEdt, ShowDirectoryBtn, VerifyDirectoryBtn, AvailableDirectoriesLbl,
                      DirectoryTvw, least)},
        10);
    auto* variation = new QHBoxLayout;
    variation->addWidget(VariationLbl);
    variation->addWidget(VariationCbo);
    variation->addSpacing(4);
    variation->addWidget(DiskBtn);
    variation->addWidget(OptionsBtn);
    variation->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* bottom = new QBoxLayout(QBoxLayout::LeftToRight);
    bottom->addLayout(variation, 1);
    bottom->addLayout(buttons);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(16, 5, 16, 13);
    form->setSpacing(16);
    form->addLayout(columns, 1);
    form->addLayout(bottom);

    // The picker is set up before its Change signal is connected, so whatever the setup selects
    // does not run DriveLstChange.
    SetUpDrivePicker(DriveLst, QStringLiteral("Dest"));
    connect(DriveLst, &TDriveList::Change, this, [this] {
        if (!m_drive->DriveChangeOff)
            DriveLstChange();
    });
    DriveEdt->setText(Parameters.DestDrive);
    DirectoryEdt->setText(Parameters.DestDirectory);
    // The combo box has seven entries, so a stored mode outside 0..6 is clamped; for example, 9
    // selects "Calendar week" (index 6).
    VariationCbo->setCurrentIndex(qBound(0, int(Parameters.VariationMode), 6));
    // Called directly because setText emits textChanged only when the text changes; with empty
    // stored values, no signal would arrive and the tool buttons would stay enabled.
    EditChange();
    OKBtn->setFocus();
    SetHintDisplay(this, Parameters.Programm.pTooltips);
    StackRowsToFit(this, {columns, bottom});
    // The size never shrinks below 790 by 566, but grows if the stacked layout needs more.
    setFixedSize(minimumSizeHint().expandedTo(QSize(790, 566)));
    FixWindowSize(this);
}

TDestinationDlg::~TDestinationDlg()
{
    // A dialog closed by Cancel, or never run, has a result other than Accepted, so Parameters
    // stays untouched.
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
    // The enabled state is copied once, when the dialog is built; later changes to the main
    // window's item do not reach this button.
    dlg->OptionsBtn->setEnabled(frm.OptionsItm->isEnabled());
    return dlg;
}

void TDestinationDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs only on the first show. The list is selected by the drive with its variables resolved,
    // and then both fields are set again to the stored text, replacing anything the selection's
    // change handling wrote. SelectTypedDirectory comes last, so it reads those stored values.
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
    // Any text, even spaces, counts as present; only an empty field disables its two buttons.
    const bool drive = !DriveEdt->text().isEmpty();
    ReadDriveBtn->setEnabled(drive);
    VerifyDriveBtn->setEnabled(drive);
    const bool dir = !DirectoryEdt->text().isEmpty();
    ShowDirectoryBtn->setEnabled(dir);
    VerifyDirectoryBtn->setEnabled(dir);
}

// This handler and the next three forward directly to the coupling, which owns the drive and tree
// logic.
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
    // Variables are resolved before the check, and the report names the resolved path; unlike
    // CheckSpecs, the text is not enhanced first.
    const QString resolved = ResolveVariables(DirectoryEdt->text());
    ShowProblem(VerifyDirectory(resolved) ? QStringLiteral("GOODDIRECTORY") : QStringLiteral("BADDIRECTORY"),
                {resolved});
}

void TDestinationDlg::DirTreeChange()
{
    // Setting the text emits textChanged, which runs EditChange.
    DirectoryEdt->setText(DirectoryTvw->GetSelection());
}

void TDestinationDlg::DiskBtnClick()
{
    {
        // The inner scope destroys the disk dialog before events are processed. The drive text is
        // passed as typed, with its variables unresolved.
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
    // The page override is set before OpenOptions runs; without an OpenOptions command, nothing is
    // set.
    OverrideOptionsPage = true;
    ThisOptionsPage = 16;
    OpenOptions();
}

void TDestinationDlg::accept()
{
    // A failed check leaves the dialog open, with the bad fields marked red.
    if (CheckSpecs())
        QDialog::accept();
}

bool TDestinationDlg::CheckSpecs()
{
    // Both fields are always checked, so both can be marked together; when both fail, the focus
    // ends on the directory field. Text that holds a variable is enhanced but never verified, and
    // a single MISSINGSPECS message covers both fields.
    bool bad = false;
    DriveEdt->setStyleSheet(QString());
    const QString d = EnhanceDrive(DriveEdt->text());
    // The enhanced text is written back only when it differs, so an unchanged field emits no
    // textChanged.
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
    // F1 shows this dialog's help context; every other key goes to QDialog, which handles Enter
    // and Escape.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
