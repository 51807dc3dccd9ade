/*
 * Runs the express setup window: a source drive and a tree of ticked directories, a destination
 * drive and tree, the compare and exclude masks, and three direction buttons. The constructor
 * builds the widgets and loads the masks and search directories from `Parameters`. The first show
 * selects the drives and trees and records which destination was shown. A direction button stores
 * the direction, then `CheckSpecs` fills `sd` and `cf`, asking the empty-list questions where
 * needed, and accepts. Only an accepted window writes back, in the destructor. `Keepers` carries
 * ticked directories across drive changes and holds those the tree could not show.
 */
#include "config/windows/ExpressSetupDlg.h"

#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveCombo.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/PickerSetup.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "foundation/windows/DpiScaled.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/TextFitting.h"
#include "foundation/windows/TypingLimit.h"
#include "foundation/windows/WindowPlacement.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The bell character stands for a blank inside double quotes while a mask text is split.
constexpr QChar kQuotedBlank(0x0007);

// A button of at least 88 by 37 pixels at 96 dots per inch, wider and taller where its text needs it.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(DpiScaled(88, parent), DpiScaled(37, parent));
    // With no auto-default button, Enter does not press whichever button merely has focus.
    b->setAutoDefault(false);
    return b;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

void processMessages()
{
    UserInterface::instance().processEvents();
}

} // namespace

TExpressSetupDlg::TExpressSetupDlg(QWidget* parent) : QDialog(parent, Qt::Window)
{
    // `CheckSpecs` shows its questions through `ExecDialog`, so how they are shown can be
    // replaced. By default they run modally with `exec`.
    ExecDialog = [](QDialog& d) { return d.exec(); };
    FormCreate();
}

void TExpressSetupDlg::FormCreate()
{
    setObjectName(QStringLiteral("ExpressSetupDlg"));
    MyHelpContext = QStringLiteral("Express");
    // The least size is 800 by 600 at 96 dots per inch; `BuildLayout` raises it where the texts
    // need more.
    setMinimumSize(DpiScaled(800, this), DpiScaled(600, this));
    resize(minimumSize());
    setWindowTitle(QStringLiteral("Express Setup - ") + ApplicationTitle());
    setSizeGripEnabled(true);

    SrcLbl = new QLabel(QStringLiteral("Source"), this);
    SrcLbl->setObjectName(QStringLiteral("SrcLbl"));
    DestLbl = new QLabel(QStringLiteral("Destination"), this);
    DestLbl->setObjectName(QStringLiteral("DestLbl"));
    for (QLabel* l : {SrcLbl, DestLbl}) {
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
    }

    SrcDriveCbo = new TDriveCombo(this);
    SrcDriveCbo->setObjectName(QStringLiteral("SrcDriveCbo"));
    SrcDriveCbo->setMaxVisibleItems(28);
    SrcDirectoryTvw = new TSelectableDirectoryTree(this);
    SrcDirectoryTvw->setObjectName(QStringLiteral("SrcDirectoryTvw"));
    SrcDirectoryTvw->SetLanguage(tlEnglish);
    SrcDirectoryTvw->setIndentation(19);
    SrcDirectoryTvw->setToolTip(QStringLiteral("Right-click for commands\r") + SrcDirectoryTvw->toolTip());
    DestDriveCbo = new TDriveCombo(this);
    DestDriveCbo->setObjectName(QStringLiteral("DestDriveCbo"));
    DestDriveCbo->setMaxVisibleItems(24);
    DestDirectoryTvw = new TDirectoryTree(this);
    DestDirectoryTvw->setObjectName(QStringLiteral("DestDirectoryTvw"));
    DestDirectoryTvw->setIndentation(19);
    DestDirectoryTvw->setToolTip(QStringLiteral("Right-click for commands"));

    CompareLbl = makeLabel(this, "CompareLbl", QStringLiteral("&Compare these files:"));
    CompareExampleLbl = makeLabel(this, "CompareExampleLbl", QStringLiteral("(e.g. *.*)"));
    CompareExampleLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CompareEdt = new QLineEdit(this);
    CompareEdt->setObjectName(QStringLiteral("CompareEdt"));
    SetTypingLimit(CompareEdt, 255);
    ExcludeLbl = makeLabel(this, "ExcludeLbl", QStringLiteral("&Exclude these files:"));
    ExcludeExampleLbl = makeLabel(this, "ExcludeExampleLbl", QStringLiteral("(e.g. *.tmp *.bak)"));
    ExcludeExampleLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ExcludeEdt = new QLineEdit(this);
    ExcludeEdt->setObjectName(QStringLiteral("ExcludeEdt"));
    SetTypingLimit(ExcludeEdt, 255);
    SetLabelFor(CompareLbl, CompareEdt);
    SetLabelFor(ExcludeLbl, ExcludeEdt);
    // The black headings name the columns below them.
    SrcDriveCbo->setAccessibleName(QStringLiteral("Source drive"));
    SrcDirectoryTvw->setAccessibleName(QStringLiteral("Source directories"));
    DestDriveCbo->setAccessibleName(QStringLiteral("Destination drive"));
    DestDirectoryTvw->setAccessibleName(QStringLiteral("Destination directory"));

    ShowPreviewChk = new QCheckBox(QStringLiteral("Show &preview"), this);
    ShowPreviewChk->setObjectName(QStringLiteral("ShowPreviewChk"));
    SetDefaultsChk = new QCheckBox(QStringLiteral("Set &other settings automatically"), this);
    SetDefaultsChk->setObjectName(QStringLiteral("SetDefaultsChk"));
    // Ticked by default, so an accepted window also resets the other settings through
    // `SetDefaults`.
    SetDefaultsChk->setChecked(true);
    DontRunChk = new QCheckBox(QStringLiteral("Do &not run immediately"), this);
    DontRunChk->setObjectName(QStringLiteral("DontRunChk"));

    RestoreBtn = makeButton(this, "RestoreBtn", QStringLiteral("&Restore"));
    SyncBtn = makeButton(this, "SyncBtn", QStringLiteral("&Sync"));
    BackupBtn = makeButton(this, "BackupBtn", QStringLiteral("&Backup"));
    CancelBtn = makeButton(this, "CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = makeButton(this, "HelpBtn", QStringLiteral("&Help"));
    connect(BackupBtn, &QPushButton::clicked, this, &TExpressSetupDlg::BackupBtnClick);
    connect(SyncBtn, &QPushButton::clicked, this, &TExpressSetupDlg::SyncBtnClick);
    connect(RestoreBtn, &QPushButton::clicked, this, &TExpressSetupDlg::RestoreBtnClick);
    // Cancel leaves the result not Accepted, so the destructor writes nothing back.
    connect(CancelBtn, &QPushButton::clicked, this, &TExpressSetupDlg::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { ShowHelp(MyHelpContext); });
    BuildMenus();
    BuildLayout();

    // The drive pickers: their settings, then Init.
    SetUpDrivePicker(SrcDriveCbo, QStringLiteral("Src"));
    SetUpDrivePicker(DestDriveCbo, QStringLiteral("Dest"));
    connect(SrcDriveCbo, &TDriveCombo::Change, this, &TExpressSetupDlg::SrcDriveCboChange);
    connect(DestDriveCbo, &TDriveCombo::Change, this, &TExpressSetupDlg::DestDriveCboChange);

    // `MaskText` quotes masks that contain blanks, so `GetFileNamesFromString` reads each of them
    // back as a single mask.
    CompareEdt->setText(MaskText(Parameters.CompareFiles));
    ExcludeEdt->setText(MaskText(Parameters.ExcludeFiles));
    ShowPreviewChk->setChecked(Parameters.ShowPreview);
    // The profile's search directories start out remembered. They become ticks when the source
    // drive change reported by `SetSelection` reads the tree and calls `SetSrcSelections`.
    Keepers.assign(Parameters.SearchDirectories);
    // The user starts where the window starts: on the source drive.
    SrcDriveCbo->setFocus();
    SetHintDisplay(this, Parameters.Programm.pTooltips);
}

void TExpressSetupDlg::BuildMenus()
{
    SrcDirectoriesPop = new QMenu(this);
    SrcDirectoriesPop->setObjectName(QStringLiteral("SrcDirectoriesPop"));
    SrcDesktopItm = SrcDirectoriesPop->addAction(QStringLiteral("Select Desktop"));
    SrcMyDocsItm = SrcDirectoriesPop->addAction(QStringLiteral("Select My Documents"));
    SrcDirectoriesPop->addSeparator();
    SrcShowItm = SrcDirectoriesPop->addAction(QStringLiteral("Show directory in file manager"));
    SrcDirectoriesPop->addSeparator();
    SrcForgetItm = SrcDirectoriesPop->addAction(QStringLiteral("Forget remembered directories"));
    DestDirectoriesPop = new QMenu(this);
    DestDirectoriesPop->setObjectName(QStringLiteral("DestDirectoriesPop"));
    DestDesktopItm = DestDirectoriesPop->addAction(QStringLiteral("Select Desktop"));
    DestMyDocsItm = DestDirectoriesPop->addAction(QStringLiteral("Select My Documents"));
    DestDirectoriesPop->addSeparator();
    DestShowItm = DestDirectoriesPop->addAction(QStringLiteral("Show directory in file manager"));

    // `GoToLocation` builds variable names from these words, such as %DESKTOP_DRIVE%, and resolves
    // them.
    connect(SrcDesktopItm, &QAction::triggered, this, [this] { GoToLocation(true, QStringLiteral("DESKTOP")); });
    connect(SrcMyDocsItm, &QAction::triggered, this, [this] { GoToLocation(true, QStringLiteral("MYDOCS")); });
    connect(DestDesktopItm, &QAction::triggered, this, [this] { GoToLocation(false, QStringLiteral("DESKTOP")); });
    connect(DestMyDocsItm, &QAction::triggered, this, [this] { GoToLocation(false, QStringLiteral("MYDOCS")); });
    connect(SrcShowItm, &QAction::triggered, this, [this] {
        ShowDirectoryInFileManager(windowTitle(), SrcDriveCbo->Selection() + SrcDirectoryTvw->GetSelection(), false);
    });
    connect(DestShowItm, &QAction::triggered, this, [this] {
        ShowDirectoryInFileManager(windowTitle(), DestDriveCbo->Selection() + DestDirectoryTvw->GetSelection(), false);
    });
    connect(SrcForgetItm, &QAction::triggered, this, &TExpressSetupDlg::SrcForgetItmClick);

    // Each tree opens its own menu on a right-click.
    const auto popUp = [](TDirectoryTree* tree, QMenu* menu, QAction* show) {
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tree, &QWidget::customContextMenuRequested, menu, [tree, menu, show](const QPoint& pos) {
            // "Show directory" is enabled only when the tree has a current node and
            // `Parameters.Programm.pShowA` is not empty. The position of the click is given in
            // viewport coordinates, hence the mapping from the viewport.
            show->setEnabled(tree->currentIndex().isValid() && !Parameters.Programm.pShowA.isEmpty());
            menu->popup(tree->viewport()->mapToGlobal(pos));
        });
    };
    popUp(SrcDirectoryTvw, SrcDirectoriesPop, SrcShowItm);
    popUp(DestDirectoryTvw, DestDirectoriesPop, DestShowItm);
}

TExpressSetupDlg::~TExpressSetupDlg()
{
    // Cancel, Escape and the close box leave `Parameters` untouched; the direction set in
    // `Direction` is the only exception.
    if (result() != QDialog::Accepted)
        return;
    Parameters.SrcDrive = SrcDriveCbo->Selection();
    // `sd` and `cf` hold the lists that `CheckSpecs` built just before `accept`.
    Parameters.SearchDirectories.assign(sd);
    Parameters.CompareFiles.assign(cf);
    Parameters.ExcludeFiles.clear();
    // The exclude list is parsed afresh from the edit box; the check never looks at it.
    GetFileNamesFromString(ExcludeEdt->text(), Parameters.ExcludeFiles);
    // The destination changes only when the user chose another drive or folder; untouched, the
    // profile keeps its own (a folder the run will create, a drive not plugged in, variables).
    const bool destTouched = !m_destPlaced || DestDriveCbo->Selection() != m_destDriveShown ||
                             DestDirectoryTvw->GetSelection() != m_destDirectoryShown;
    if (destTouched) {
        Parameters.DestDrive = DestDriveCbo->Selection();
        Parameters.DestDirectory = DestDirectoryTvw->GetSelection();
    }
    Parameters.ShowPreview = ShowPreviewChk->isChecked();
    // Marks the profile as changed.
    Parameters.IsDirty = true;
    if (SetDefaultsChk->isChecked())
        SetDefaults();
}

// Resets every setting that this window does not show to fixed values. Drives, directories, the
// compare and exclude masks, the preview and the direction are left as the destructor set them.
// Because it empties the enforce and delete lists, `CheckSpecs` counts only the compare list when
// the box is ticked.
void TExpressSetupDlg::SetDefaults()
{
    cParameters& p = Parameters;
    p.ExcludeDirectories.clear();
    p.EnforceFiles.clear();
    p.DeleteFiles.clear();
    p.VariationMode = vmFixed;
    p.CheckLabel.clear();
    p.PathOffset.clear();
    p.OfferFormat = p.EjectDisk = false;
    p.Attributes = 0;
    p.ShortenPaths = 1;
    p.CreateSrcDirs = p.CreateDestDirs = true;
    p.DeleteEmptySrcDirs = p.DeleteEmptyDestDirs = p.CreateAllSrcDirs = p.CreateAllDestDirs = false;
    p.TransferDirProperties = false;
    p.AgeMode = amNoLimit;
    p.SizeMode = false;
    p.OrphanModeD1 = omForward;
    p.OrphanModeD2 = omSkip;
    p.OrphanModeB = omForwardBackward;
    p.OrphanModeS1 = omBackward;
    p.OrphanModeS2 = omSkip;
    p.ListSkip = p.EnforceBackward = false;
    p.SortMode = smPath;
    p.ReverseOrder = false;
    p.MidnightHours = 2;
    p.Percentage = true;
    p.PercentageThreshold = 50;
    p.PercentageCount = 30;
    p.DoubleModificationsWarn = true;
    p.DoubleModificationsDefault = 0;
    p.SizeDifferencesCompare = true;
    p.SizeDifferencesFactor = 3;
    p.SizeDifferencesWarn = true;
    p.SizeDifferencesDefault = 0;
    p.CompareProperties = p.Verify = false;
    p.ShowSummary = 0;
    p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = true;
    p.Problem1Sound = p.Problem2Sound = p.Problem3Sound = p.Problem4Sound = true;
    p.Problem1Beep = p.Problem2Beep = p.Problem3Beep = p.Problem4Beep = false;
    p.ShowExtra = true;
    p.SlowDown = 0;
    p.MonitorPulse = p.WakeUp = p.VerifyErrors = false;
    p.Retry = 0;
    p.Event1Sound = p.Event2Sound = p.Event3Sound = p.Event4Sound = p.Event5Sound = true;
    p.Event1Beep = p.Event2Beep = p.Event3Beep = p.Event4Beep = p.Event5Beep = false;
    p.Event1Message = p.Event2Message = false;
    p.Event1Centered = p.Event2Centered = true;
    p.AutoRun = p.AutoApp = p.AutoSense1 = p.AutoSense2 = p.AutoMonitor = p.AutoHook = p.AutoExit = false;
    p.AutoShutdown = 0;
    p.TimeDifference = 2;
    p.IgnoreDST = 1;
    p.UseUTC = false;
    p.SafeCopy = p.Recycle = true;
    p.TransferPermissions = p.TransferOwner = p.ClearArchiveBit = p.TrayIcon1 = p.TrayIcon2 = p.SyncSounds = false;
    p.DirZlib = p.DirAes = false;
}

void TExpressSetupDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The drives and trees are placed only on the first show, so hiding and showing again keeps
    // what the user chose.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TExpressSetupDlg::FormShow()
{
    // Placed from `Parameters.ExpressSetupPos`, which `hideEvent` hands to `UnplaceWindow` when
    // the window goes.
    PlaceWindow(this, Parameters.ExpressSetupPos, true);
    // If the resolved drive is not among the rows, the picker falls back to "C:" or to none.
    SrcDriveCbo->SetSelection(ResolveVariables(Parameters.SrcDrive));
    DestDriveCbo->SetSelection(ResolveVariables(Parameters.DestDrive));
    // The base class's `SetSelection` is called by name, bypassing the source tree's own version;
    // the root "\" is selected.
    SrcDirectoryTvw->TDirectoryTree::SetSelection(QStringLiteral("\\"));
    // The profile's folders are ticked and the folders above them open: they are shown, as the
    // destination tree shows its folder.
    SrcDirectoryTvw->ShowTicks();
    DestDirectoryTvw->SetSelection(ResolveVariables(Parameters.DestDirectory));
    // The destination as shown; the destructor compares it with the final choice to see whether
    // the user touched it.
    m_destDriveShown = DestDriveCbo->Selection();
    m_destDirectoryShown = DestDirectoryTvw->GetSelection();
    m_destPlaced = true;
}

void TExpressSetupDlg::hideEvent(QHideEvent* event)
{
    UnplaceWindow(this, Parameters.ExpressSetupPos, true);
    QDialog::hideEvent(event);
}

void TExpressSetupDlg::done(int r)
{
    // Set whatever the result, as the main window reads it once the window is closed.
    RunNow = !DontRunChk->isChecked();
    QDialog::done(r);
}

void TExpressSetupDlg::keyPressEvent(QKeyEvent* event)
{
    // Other keys go on to `QDialog`, which maps Escape to `reject`.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(MyHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The two columns of drive and tree, the masks beside the check boxes, and the buttons: laid out
// so that every text fits the font in use, the window no smaller than its least size.
void TExpressSetupDlg::BuildLayout()
{
    // Turns a pixel count at 96 dots per inch into one for this window.
    const auto s = [this](int x) { return DpiScaled(x, this); };
    for (QLabel* l : {SrcLbl, DestLbl})
        l->setMinimumHeight(s(24));
    for (TDriveCombo* c : {SrcDriveCbo, DestDriveCbo})
        c->setMinimumHeight(s(32));

    auto* columns = new QGridLayout;
    columns->setHorizontalSpacing(s(12));
    columns->setVerticalSpacing(s(8));
    columns->addWidget(SrcLbl, 0, 0);
    columns->addWidget(DestLbl, 0, 1);
    columns->addWidget(SrcDriveCbo, 1, 0);
    columns->addWidget(DestDriveCbo, 1, 1);
    columns->addWidget(SrcDirectoryTvw, 2, 0);
    columns->addWidget(DestDirectoryTvw, 2, 1);
    // Both columns get equal width, and the row of trees takes all spare height.
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    columns->setRowStretch(2, 1);

    const auto caption = [](QLabel* label, QLabel* example) {
        // Where the window is narrow the example wraps; the caption keeps its whole text.
        example->setWordWrap(true);
        // A fixed horizontal policy keeps the caption from being squeezed, so only the example
        // beside it wraps.
        label->setSizePolicy(QSizePolicy::Fixed, label->sizePolicy().verticalPolicy());
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(example);
        return row;
    };
    auto* masks = new QVBoxLayout;
    masks->setSpacing(s(2));
    masks->addLayout(caption(CompareLbl, CompareExampleLbl));
    masks->addWidget(CompareEdt);
    masks->addSpacing(s(8));
    masks->addLayout(caption(ExcludeLbl, ExcludeExampleLbl));
    masks->addWidget(ExcludeEdt);
    masks->addStretch(1);
    auto* checks = new QVBoxLayout;
    checks->setSpacing(s(4));
    checks->addStretch(1);
    for (QCheckBox* c : {ShowPreviewChk, SetDefaultsChk, DontRunChk})
        checks->addWidget(c);
    checks->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(s(32));
    middle->addLayout(masks, 1);
    middle->addLayout(checks);

    // The direction buttons in the middle of the window, Cancel and Help at its right edge.
    auto* directions = new QHBoxLayout;
    directions->setSpacing(s(4));
    for (QPushButton* b : {RestoreBtn, SyncBtn, BackupBtn})
        directions->addWidget(b);
    auto* others = new QHBoxLayout;
    others->setSpacing(s(4));
    others->addStretch(1);
    others->addWidget(CancelBtn);
    others->addWidget(HelpBtn);
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(s(12));
    // Columns 0 and 2 stretch alike, so the direction buttons in column 1 sit in the middle. The
    // leading stretch in `others` pushes Cancel and Help to the right edge.
    buttons->addLayout(directions, 0, 1);
    buttons->addLayout(others, 0, 2);
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(2, 1);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(s(16), s(16), s(16), s(12));
    main->setSpacing(s(8));
    main->addLayout(columns, 1);
    main->addLayout(middle);
    main->addSpacing(s(4));
    main->addLayout(buttons);
    // The least size is the larger of the window's own and what the texts in this font need.
    setMinimumSize(minimumSize().expandedTo(main->totalMinimumSize()));
    resize(minimumSize());
}

void TExpressSetupDlg::SrcDriveCboChange()
{
    // A drive change reported while the previous one is still being handled is dropped.
    if (AlreadyChanging)
        return;
    AlreadyChanging = true;
    // The ticks made so far follow the user to the new drive.
    QStringList ticked;
    // The ticks are saved before `Read` replaces the tree.
    SrcDirectoryTvw->GetSelections(ticked);
    for (const QString& t : std::as_const(ticked))
        Keepers.add(t);
    SrcDirectoryTvw->Read(SrcDriveCbo->Selection());
    SetSrcSelections();
    AlreadyChanging = false;
}

void TExpressSetupDlg::SetSrcSelections()
{
    // `SetSelections` reports indices into `keep` as successes or failures.
    const QStringList keep = Keepers.texts();
    QList<int> successes;
    QList<int> failures;
    SrcDirectoryTvw->SetSelections(keep, successes, failures);
    // What the tree shows as ticks is no longer remembered; only the failures may be remembered
    // again below.
    Keepers.clear();
    if (failures.isEmpty())
        return;
    QString text;
    for (int i : std::as_const(failures))
        text += QStringLiteral("  ") + keep.at(i) + u'\r';
    // For example, if `keep` is ["\A", "\B*"] and only index 1 fails, the message gets 1 and "
    // \B*" followed by a carriage return. mrNo forgets them; any other answer keeps them for the
    // next drive and for `CheckSpecs`.
    if (ShowProblem(QStringLiteral("CANNOTSHOW"), {static_cast<qint32>(failures.size()), text}) == mrNo)
        return;
    for (int i : std::as_const(failures))
        Keepers.add(keep.at(i));
}

void TExpressSetupDlg::DestDriveCboChange()
{
    // The destination has no remembered ticks; its tree is simply read anew.
    DestDirectoryTvw->Read(DestDriveCbo->Selection());
}

void TExpressSetupDlg::SrcForgetItmClick()
{
    Keepers.clear();
}

void TExpressSetupDlg::GoToLocation(bool Source, const QString& Location)
{
    // For "DESKTOP" this resolves "%DESKTOP_DRIVE%" and "%DESKTOP_DIRECTORY%*". The trailing '*'
    // is the suffix that `CheckSpecs` adds for "with subdirectories".
    const QString drive = ResolveVariables(u'%' + Location + QStringLiteral("_DRIVE%"));
    const QString directory = ResolveVariables(u'%' + Location + QStringLiteral("_DIRECTORY%*"));
    TDriveCombo* picker = Source ? SrcDriveCbo : DestDriveCbo;
    picker->SetSelection(drive);
    // A drive that is not among the rows makes `SetSelection` fall back, so it is added by hand
    // and selected again.
    if (picker->Selection().compare(drive, Qt::CaseInsensitive) != 0) {
        picker->AddDrive(drive);
        picker->SetSelection(drive);
    }
    if (Source) {
        const QModelIndex node = SrcDirectoryTvw->SetSelection(directory);
        if (node.isValid())
            SrcDirectoryTvw->expand(node);
    } else {
        DestDirectoryTvw->SetSelection(directory);
    }
}

void TExpressSetupDlg::Direction(bool touchSrc, bool touchDest)
{
    // The direction is the profile's at once, also when the check keeps the window open.
    Parameters.TouchSrc = touchSrc;
    Parameters.TouchDest = touchDest;
    // On false the window stays open, with focus on the control that needs a change.
    if (CheckSpecs())
        accept();
}

void TExpressSetupDlg::BackupBtnClick()
{
    Direction(false, true);
}

void TExpressSetupDlg::SyncBtnClick()
{
    Direction(true, true);
}

void TExpressSetupDlg::RestoreBtnClick()
{
    Direction(true, false);
}

bool TExpressSetupDlg::CheckSpecs()
{
    // 1. The directories to search: the ticks and the remembered ones.
    sd.clear();
    QStringList ticked;
    SrcDirectoryTvw->GetSelections(ticked);
    for (const QString& t : std::as_const(ticked))
        sd.add(t);
    for (qsizetype i = 0; i < Keepers.count(); ++i)
        sd.add(Keepers[i]);
    // 2. None: offer the selected directory.
    if (sd.isEmpty()) {
        const QString s = SrcDirectoryTvw->GetSelection();
        TEmptyDirectoriesDlg question(this);
        SetFittedCaption(question.DirectoryLbl, s);
        const int answer = ExecDialog(question);
        if (answer == mrYes || answer == mrAll) {
            const QString entry = answer == mrAll ? s + u'*' : s;
            sd.add(entry);
            SrcDirectoryTvw->SetSelection(entry);
            // Repaints the tree so the new tick shows while the second question may still follow.
            SrcDirectoryTvw->viewport()->update();
        }
        // Lets the window repaint where the question was before the check goes on or returns.
        processMessages();
        if (answer != mrYes && answer != mrAll) {
            SrcDirectoryTvw->setFocus();
            return false;
        }
    }
    // 3. The masks: the enforce and delete lists count only when they are kept.
    cf.clear();
    GetFileNamesFromString(CompareEdt->text(), cf);
    // Ticked, the enforce and delete lists will be cleared by `SetDefaults`, so only the compare
    // list counts. Unticked, one mask in any of the three lists is enough: for example, an empty
    // compare box with one enforce mask passes.
    const bool empty = SetDefaultsChk->isChecked()
                           ? cf.isEmpty()
                           : cf.count() + Parameters.EnforceFiles.count() + Parameters.DeleteFiles.count() == 0;
    if (empty) {
        TEmptyFilesDlg question(this);
        const int answer = ExecDialog(question);
        if (answer == mrYes) {
            cf.add(QStringLiteral("*.*"));
            CompareEdt->setText(QStringLiteral("*.*"));
            // Puts the cursor after the three characters of "*.*".
            CompareEdt->setCursorPosition(3);
        }
        processMessages();
        if (answer != mrYes) {
            CompareEdt->setFocus();
            return false;
        }
    }
    return true;
}

// Splits a mask text at blanks into `FileNames`. For example, `*.txt "my file.doc"  *.bak` becomes
// *.txt, my file.doc and *.bak. An empty or all-blank text adds nothing, because after step 3 its
// only blank is at position 0.
void TExpressSetupDlg::GetFileNamesFromString(QString s, TMyStringList& FileNames)
{
    // 1. A quoted part keeps its blanks (as bells while splitting) and loses its quotes.
    qsizetype p1 = s.indexOf(u'"');
    qsizetype p2 = p1 >= 0 ? s.indexOf(u'"', p1 + 1) : -1;
    // A closing quote more than 260 characters after the opening one is not paired; the loop ends
    // there and any remaining quotes stay in the masks.
    if (p2 > p1 + 260)
        p2 = -1;
    while (p1 >= 0 && p2 >= 0) {
        QString inner = s.mid(p1 + 1, p2 - p1 - 1);
        inner.replace(u' ', kQuotedBlank);
        s.replace(p1, p2 - p1 + 1, inner);
        // After the replacement the inner text starts at `p1` and the two quotes are gone, so the
        // search resumes just past the inner text.
        p1 = s.indexOf(u'"', p1 + inner.size());
        p2 = p1 >= 0 ? s.indexOf(u'"', p1 + 1) : -1;
        if (p2 > p1 + 260)
            p2 = -1;
    }
    // 2. Leading blanks go (the masks after them count), and runs of blanks count as one.
    qsizetype lead = 0;
    while (lead < s.size() && s.at(lead) == u' ')
        ++lead;
    s.remove(0, lead);
    // With the leading blanks gone, a double blank is never at position 0, so `d > 0` holds for
    // every match.
    for (qsizetype d = s.indexOf(QLatin1StringView("  ")); d > 0; d = s.indexOf(QLatin1StringView("  ")))
        s.remove(d, 1);
    // 3. Every mask ends with a blank.
    if (!s.endsWith(u' '))
        s += u' ';
    // 4. The masks, up to a blank in the first position.
    for (qsizetype b = s.indexOf(u' '); b > 0; b = s.indexOf(u' ')) {
        QString mask = s.left(b);
        mask.replace(kQuotedBlank, u' ');
        if (!mask.isEmpty())
            FileNames.add(mask);
        s.remove(0, b + 1);
    }
}

// The inverse of `GetFileNamesFromString`: every mask is followed by a blank, and a mask
// containing a blank is quoted. For example, ["*.txt", "my file.doc"] gives `*.txt "my file.doc"
// `, with a trailing blank that the parser ignores.
QString TExpressSetupDlg::MaskText(const TMyStringList& FileNames)
{
    QString text;
    for (qsizetype i = 0; i < FileNames.count(); ++i) {
        const QString& m = FileNames[i];
        text += (m.contains(u' ') ? u'"' + m + u'"' : m) + u' ';
    }
    return text;
}
