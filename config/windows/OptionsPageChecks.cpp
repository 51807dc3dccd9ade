// The tabs Checks, Automation, Logins and Miscellaneous of the options dialog.
#include "config/OptionsValues.h"
#include "config/windows/OptionsDlg.h"
#include "config/windows/OptionsWidgets.h"
#include "config/windows/ShortcutFromOptions.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/Variables.h"
#include "foundation/windows/FolderBrowser.h"
#include "foundation/windows/VariableMenu.h"
#include "mainwindow/windows/MainFrm.h"
#include "platform/DriveTable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace OptionsWidgets;

namespace {

// The combo index, not the text, is what gets stored: setdownChecks writes currentIndex, so 0 is
// "Keep newer version" and 4 is "None". Reordering or inserting entries changes what stored
// profiles mean.
const QStringList DefaultActions = {QStringLiteral("Keep newer version"), QStringLiteral("Forward"),
                                    QStringLiteral("Skip"), QStringLiteral("Backward"), QStringLiteral("None")};

// A label that reads the singular caption for the number 1, else the plural one.
void followNumber(QLabel* label, int n, const QString& one, const QString& many)
{
    // For example, n = 1 gives "second" and n = 0 or 2 gives "seconds". Zero takes the plural
    // caption.
    label->setText(n == 1 ? one : many);
}

// Adds the widgets left to right and then a trailing stretch, so the row keeps its natural width
// and hugs the left edge. The returned layout has no parent until the caller adds it to another
// layout.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* r = new QHBoxLayout;
    for (QWidget* w : widgets)
        r->addWidget(w);
    r->addStretch();
    return r;
}

} // namespace

void TOptionsDlg::buildChecksTab()
{
    QWidget* sheet = addTab(QStringLiteral("Checks"));
    auto* layout = new QVBoxLayout(sheet);
    MidnightChk = check(sheet, "MidnightChk", QStringLiteral("Inquire from midnight until"));
    // The stored value is 0 when the option is off. setupChecks only overwrites this edit when
    // MidnightHours is above 0, so the 2 set below is what the user sees after ticking the box on
    // a profile where the option was off.
    MidnightEdt = spin(sheet, "MidnightEdt", 1, 23, 2);
    MidnightEdt->setValue(2);
    nameControl(MidnightEdt, QStringLiteral("Inquire from midnight until hours"));
    layout->addLayout(reflowRow({MidnightChk, MidnightEdt, new QLabel(QStringLiteral("hours"), sheet)}));
    PercentageChk = check(sheet, "PercentageChk", QStringLiteral("Report if at least"));
    Percentage1Edt = spin(sheet, "Percentage1Edt", 5, 95, 2, 5);
    Percentage2Edt = spin(sheet, "Percentage2Edt", 2, 999, 3);
    nameControl(Percentage1Edt, QStringLiteral("Report if at least percent"));
    nameControl(Percentage2Edt, QStringLiteral("Of at least files found are to be deleted"));
    layout->addLayout(
        reflowRow({PercentageChk, Percentage1Edt, new QLabel(QStringLiteral("percent of at least"), sheet),
                   Percentage2Edt, new QLabel(QStringLiteral("files found are to be deleted"), sheet)}));

    // Grid columns: 0 is the caption, 1 is "Expressly report", 2 is the factor (used only by the
    // size row), 3 is "Default action:" and 4 is the combo. The Double modifications row leaves
    // column 2 empty so that both default combos line up. Stretch on column 5 pushes everything to
    // the left.
    auto* grid = new ReflowGrid;
    DoubleModificationsWarnChk = check(sheet, "DoubleModificationsWarnChk", QStringLiteral("Expressly report"));
    DoubleModificationsDefaultCbo = combo(sheet, "DoubleModificationsDefaultCbo", DefaultActions);
    grid->addWidget(new QLabel(QStringLiteral("Double modifications:"), sheet), 0, 0);
    grid->addWidget(DoubleModificationsWarnChk, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Default action:"), sheet), 0, 3);
    grid->addWidget(DoubleModificationsDefaultCbo, 0, 4);
    nameControl(DoubleModificationsDefaultCbo, QStringLiteral("Double modifications default action"));
    SizeDifferencesWarnChk = check(sheet, "SizeDifferencesWarnChk", QStringLiteral("Expressly report"));
    SizeDifferencesFactorChk = check(sheet, "SizeDifferencesFactorChk", QStringLiteral("Factor"));
    SizeDifferencesFactorEdt = spin(sheet, "SizeDifferencesFactorEdt", 2, 99, 2);
    nameControl(SizeDifferencesFactorEdt, QStringLiteral("Size differences factor"));
    SizeDifferencesDefaultCbo = combo(sheet, "SizeDifferencesDefaultCbo", DefaultActions);
    grid->addWidget(new QLabel(QStringLiteral("Size differences:"), sheet), 1, 0);
    grid->addWidget(SizeDifferencesWarnChk, 1, 1);
    grid->addLayout(row({SizeDifferencesFactorChk, SizeDifferencesFactorEdt}), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Default action:"), sheet), 1, 3);
    grid->addWidget(SizeDifferencesDefaultCbo, 1, 4);
    nameControl(SizeDifferencesDefaultCbo, QStringLiteral("Size differences default action"));
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    // QAbstractButton::toggled fires only when the checked state actually changes. setupChecks
    // therefore also sets this edit's enabled state directly, because an unchanged checked state
    // emits nothing.
    connect(SizeDifferencesFactorChk, &QCheckBox::toggled, SizeDifferencesFactorEdt, &QWidget::setEnabled);

    ComparePropertiesChk = check(sheet, "ComparePropertiesChk", QStringLiteral("Compare file properties"));
    ShowPreviewChk = check(sheet, "ShowPreviewChk", QStringLiteral("Show preview"));
    PreviewBtn = button(sheet, "PreviewBtn", QStringLiteral("Preview ..."));
    VerifyChk = check(sheet, "VerifyChk", QStringLiteral("Compare files afterwards (Verify)"));
    ShowSummaryCbo = combo(sheet, "ShowSummaryCbo",
                           {QStringLiteral("Always"), QStringLiteral("After errors"), QStringLiteral("Never")});
    layout->addWidget(ComparePropertiesChk);
    layout->addLayout(row({ShowPreviewChk, PreviewBtn}));
    layout->addWidget(VerifyChk);
    layout->addLayout(row({new QLabel(QStringLiteral("Show summary:"), sheet), ShowSummaryCbo}));
    nameControl(ShowSummaryCbo, QStringLiteral("Show summary"));
    layout->addStretch();
    // This is evaluated once, while the tab is built. openMainDialog checks CanOpen again at click
    // time.
    PreviewBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Preview));
    // The dialog kind is passed as int because openMainDialog takes an int and casts it back.
    connect(PreviewBtn, &QPushButton::clicked, this,
            [this] { openMainDialog(static_cast<int>(TMainFrm::ConfigDialog::Preview)); });
}

void TOptionsDlg::buildAutomationTab()
{
    QWidget* sheet = addTab(QStringLiteral("Automation"));
    auto* layout = new QVBoxLayout(sheet);
    RunChk = check(sheet, "RunChk", QStringLiteral("Run after opening"));
    AppChk = check(sheet, "AppChk", QStringLiteral("Run when this application has finished:"));
    AppCbo = combo(sheet, "AppCbo", {});
    // The box is editable, and NoInsert keeps typed text out of the item list. setdownAutomation
    // reads currentText, so a name that is typed but not listed is still stored.
    AppCbo->setEditable(true);
    AppCbo->setInsertPolicy(QComboBox::NoInsert);
    AppCbo->setMinimumWidth(220);
    nameControl(AppCbo, QStringLiteral("Application"));
    AppBtn = tool(sheet, "AppBtn", style()->standardIcon(QStyle::SP_FileDialogContentsView),
                  QStringLiteral("Select from running applications ..."));
    Sense1Chk = check(sheet, "Sense1Chk", QStringLiteral("Run when source and destination are available"));
    Sense2Chk = check(sheet, "Sense2Chk", QStringLiteral("Arm again when no longer available"));
    MonitorChk = check(sheet, "MonitorChk", QStringLiteral("Run after a change in the source"));
    HookChk = check(sheet, "HookChk", QStringLiteral("Hook into Windows's shutdown"));
    ExitChk = check(sheet, "ExitChk", QStringLiteral("Exit Dorvan after run"));
    ShutdownCbo =
        combo(sheet, "ShutdownCbo",
              {QStringLiteral("-"), QStringLiteral("Shut down"), QStringLiteral("Log off"), QStringLiteral("Restart")});
    SchedulerBtn = button(sheet, "SchedulerBtn", QStringLiteral("Scheduler ..."));
    ShortcutBtn = button(sheet, "ShortcutBtn", QStringLiteral("Shortcut ..."));
    layout->addWidget(RunChk);
    layout->addWidget(AppChk);
    auto* app = row({AppCbo, AppBtn});
    app->insertSpacing(0, 20);
    layout->addLayout(app);
    layout->addWidget(Sense1Chk);
    auto* sense2 = row({Sense2Chk});
    sense2->insertSpacing(0, 20);
    layout->addLayout(sense2);
    layout->addWidget(MonitorChk);
    layout->addWidget(HookChk);
    layout->addWidget(ExitChk);
    layout->addLayout(row({new QLabel(QStringLiteral("Exit Windows after run:"), sheet), ShutdownCbo}));
    nameControl(ShutdownCbo, QStringLiteral("Exit Windows after run"));
    layout->addStretch();
    layout->addLayout(row({SchedulerBtn, ShortcutBtn}));

    // The picker button needs both the ticked check box and a registered AppsPicker; an empty
    // std::function converts to false. This runs on each toggle and once right away, so a picker
    // registered after this point is only noticed on the next toggle.
    const auto appChanged = [this] {
        AppCbo->setEnabled(AppChk->isChecked());
        AppBtn->setEnabled(AppChk->isChecked() && AppsPicker);
    };
    connect(AppChk, &QCheckBox::toggled, this, appChanged);
    appChanged();
    connect(AppBtn, &QToolButton::clicked, this, [this] { AppBtnClick(); });
    // Sense2Chk can be used only while Sense1Chk is ticked. The immediate call sets the initial
    // state, because the checks start unticked and no toggle has happened yet.
    const auto senseChanged = [this] { Sense2Chk->setEnabled(Sense1Chk->isChecked()); };
    connect(Sense1Chk, &QCheckBox::toggled, this, senseChanged);
    connect(MonitorChk, &QCheckBox::toggled, this, senseChanged);
    senseChanged();
    // As with Preview, these buttons are greyed out when there is no main frame or it cannot open
    // that dialog.
    SchedulerBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Scheduler));
    ShortcutBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Shortcut));
    connect(SchedulerBtn, &QPushButton::clicked, this,
            [this] { openMainDialog(static_cast<int>(TMainFrm::ConfigDialog::Scheduler)); });
    // The shortcut is handled by OpenShortcutFromOptions rather than through openMainDialog.
    connect(ShortcutBtn, &QPushButton::clicked, this, [this] { ShortcutBtnClick(); });
}

void TOptionsDlg::buildLoginsTab()
{
    QWidget* sheet = addTab(QStringLiteral("Logins"));
    auto* layout = new QVBoxLayout(sheet);
    // Builds one group box for Source or Destination. Through the reference parameters it assigns
    // the dialog's own fields. Object names come from the prefix, so "Src" yields "SrcGrp",
    // "SrcUserNameEdt", "SrcPasswordBtn" and so on.
    const auto side = [&](const QString& title, QLineEdit*& user, QPushButton*& userBtn, QLineEdit*& password,
                          QPushButton*& passwordBtn, QLabel*& capsLock, const char* prefix) {
        QGroupBox* box = group(sheet, "", title);
        box->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Grp"));
        auto* grid = new ReflowGrid(box);
        const QString p = QString::fromLatin1(prefix);
        user = new QLineEdit(box);
        user->setObjectName(p + QStringLiteral("UserNameEdt"));
        userBtn = new QPushButton(QStringLiteral("Evaluate"), box);
        userBtn->setObjectName(p + QStringLiteral("UserNameBtn"));
        password = new QLineEdit(box);
        password->setObjectName(p + QStringLiteral("PasswordEdt"));
        password->setEchoMode(QLineEdit::Password);
        // Sends the password edit's events to this dialog's eventFilter before the edit handles
        // them.
        password->installEventFilter(this);
        passwordBtn = new QPushButton(QStringLiteral("Evaluate"), box);
        passwordBtn->setObjectName(p + QStringLiteral("PasswordBtn"));
        capsLock = new QLabel(QStringLiteral("Caps Lock is on."), box);
        capsLock->setObjectName(p + QStringLiteral("PasswordCapsLockLbl"));
        // The Caps Lock notice starts hidden and is shown only from elsewhere.
        capsLock->setVisible(false);
        grid->addWidget(labelFor(new QLabel(QStringLiteral("User name:"), box), user), 0, 0);
        grid->addWidget(user, 0, 1);
        grid->addWidget(userBtn, 0, 2);
        grid->addWidget(labelFor(new QLabel(QStringLiteral("Password:"), box), password), 1, 0);
        grid->addWidget(password, 1, 1);
        grid->addWidget(passwordBtn, 1, 2);
        grid->addWidget(capsLock, 2, 1);
        // Each edit is paired with its Evaluate button. The button starts disabled and follows
        // ContainsVariable on every text change. Because QLineEdit::textChanged also fires on
        // setText, setupAutomation's assignments enable the button for a stored value that
        // contains a variable. autoDefault is off so that Enter in the dialog does not press it.
        for (auto [e, b] : {std::pair{user, userBtn}, std::pair{password, passwordBtn}}) {
            b->setAutoDefault(false);
            b->setEnabled(false);
            connect(e, &QLineEdit::textChanged, b, [b](const QString& t) { b->setEnabled(ContainsVariable(t)); });
            // Structured bindings cannot be captured directly, so e = e copies the edit pointer
            // into the lambda. The text is read when the button is clicked, not when the
            // connection is made.
            connect(b, &QPushButton::clicked, this, [this, e = e] { Evaluate(windowTitle(), e->text()); });
        }
        layout->addWidget(box);
    };
    side(QStringLiteral("Source"), SrcUserNameEdt, SrcUserNameBtn, SrcPasswordEdt, SrcPasswordBtn,
         SrcPasswordCapsLockLbl, "Src");
    side(QStringLiteral("Destination"), DestUserNameEdt, DestUserNameBtn, DestPasswordEdt, DestPasswordBtn,
         DestPasswordCapsLockLbl, "Dest");
    layout->addWidget(wrapped(sheet, QStringLiteral("Passwords are stored veiled in the profile.")));
    layout->addWidget(wrapped(
        sheet, QStringLiteral("If you do not enter a user name and/or password here, you will be prompted at login.")));
    layout->addStretch();
}

// The page has a left column with the drive-list and time-stamp groups, a right column of check
// boxes joined by halves, and below both the alternative-label row.
void TOptionsDlg::buildMiscTab()
{
    QWidget* sheet = addTab(QStringLiteral("Miscellaneous"));
    auto* layout = new QVBoxLayout(sheet);
    auto* left = new QVBoxLayout;
    QGroupBox* drives = group(sheet, "DriveListsGrp", QStringLiteral(" Drive lists "));
    auto* drivesLayout = new QVBoxLayout(drives);
    BrowseNetworkChk = check(drives, "BrowseNetworkChk", QStringLiteral("Browse network automatically"));
    DiskInfoChk = check(drives, "DiskInfoChk", QStringLiteral("Show disk information"));
    drivesLayout->addWidget(BrowseNetworkChk);
    drivesLayout->addWidget(DiskInfoChk);
    left->addWidget(drives);

    QGroupBox* stamps = group(sheet, "StampsGrp", QStringLiteral(" Date-time stamps "));
    auto* stampsLayout = new ReflowGrid(stamps);
    TimeDifferenceEdt = spin(stamps, "TimeDifferenceEdt", 0, 999, 3);
    TimeDifference2Lbl = label(stamps, "TimeDifference2Lbl", QStringLiteral("seconds"));
    IgnoreDSTEdt = spin(stamps, "IgnoreDSTEdt", 0, 23, 3);
    IgnoreDST2Lbl = label(stamps, "IgnoreDST2Lbl", QStringLiteral("hours"));
    UseUTCChk = check(stamps, "UseUTCChk", QStringLiteral("Use UTC"));
    stampsLayout->addWidget(labelFor(new QLabel(QStringLiteral("Maximum time difference:"), stamps), TimeDifferenceEdt),
                            0, 0);
    stampsLayout->addWidget(TimeDifferenceEdt, 0, 1);
    stampsLayout->addWidget(TimeDifference2Lbl, 0, 2);
    stampsLayout->addWidget(labelFor(new QLabel(QStringLiteral("Ignore Daylight Saving Time:"), stamps), IgnoreDSTEdt),
                            1, 0);
    stampsLayout->addWidget(IgnoreDSTEdt, 1, 1);
    stampsLayout->addWidget(IgnoreDST2Lbl, 1, 2);
    stampsLayout->addWidget(UseUTCChk, 2, 0);
    left->addWidget(stamps);
    left->addStretch();
    // Keeps the unit caption in step with the number, for example "1 second" but "30 seconds".
    connect(TimeDifferenceEdt, &TSpinEdit::textChanged, this, [this] {
        followNumber(TimeDifference2Lbl, TimeDifferenceEdt->value(), QStringLiteral("second"),
                     QStringLiteral("seconds"));
    });
    connect(IgnoreDSTEdt, &TSpinEdit::textChanged, this, [this] {
        followNumber(IgnoreDST2Lbl, IgnoreDSTEdt->value(), QStringLiteral("hour"), QStringLiteral("hours"));
    });

    AlternativeLabelEdt = edit(sheet, "AlternativeLabelEdt");
    InstallVariableMenu(AlternativeLabelEdt, VariableField::VolumeLabel);
    AlternativeLabelBtn = button(sheet, "AlternativeLabelBtn", QStringLiteral("Read ..."));
    connect(AlternativeLabelBtn, &QPushButton::clicked, this, [this] { AlternativeLabelBtnClick(); });
    auto* labelRow = reflowRow({labelFor(new QLabel(QStringLiteral("Alternative label:"), sheet), AlternativeLabelEdt),
                                AlternativeLabelEdt, AlternativeLabelBtn});
    // Column 1, the edit, takes the spare width so the Read button stays at its natural size.
    labelRow->setColumnStretch(1, 1);

    auto* checks = new QVBoxLayout;
    SafeCopyChk = check(sheet, "SafeCopyChk", QStringLiteral("Copy safely"));
    TransferPermissionsChk = check(sheet, "TransferPermissionsChk", QStringLiteral("Transfer file permissions"));
    TransferOwnerChk = check(sheet, "TransferOwnerChk", QStringLiteral("Transfer file owner"));
    ClearArchiveBitChk = check(sheet, "ClearArchiveBitChk", QStringLiteral("Clear archive bit"));
    RecycleChk = check(sheet, "RecycleChk", QStringLiteral("Delete files to Recycle bin"));
    TrayIcon1Chk = check(sheet, "TrayIcon1Chk", QStringLiteral("Minimize to system tray"));
    TrayIcon2Chk = check(sheet, "TrayIcon2Chk", QStringLiteral("but not on program start"));
    SyncSoundsChk = check(sheet, "SyncSoundsChk", QStringLiteral("Always play sounds in full length"));
    for (QCheckBox* c : {SafeCopyChk, TransferPermissionsChk, TransferOwnerChk, ClearArchiveBitChk, RecycleChk,
                         TrayIcon1Chk, TrayIcon2Chk, SyncSoundsChk})
        checks->addWidget(c);
    checks->addStretch();
    layout->addLayout(halves(left, checks));
    layout->addLayout(labelRow);
    layout->addStretch();
    // The label row lies below both columns: Tab reaches it after the check boxes on the right.
    setTabOrder(SyncSoundsChk, AlternativeLabelEdt);
    // Continuing the chain makes the Read button follow the label edit in tab order.
    setTabOrder(AlternativeLabelEdt, AlternativeLabelBtn);
}

// MainFrm can be null, and whether it can open the dialog can change after the tab was built. So
// the check is repeated here, and a click does nothing when it fails.
void TOptionsDlg::openMainDialog(int which)
{
    const auto dialog = static_cast<TMainFrm::ConfigDialog>(which);
    if (MainFrm && MainFrm->CanOpen(dialog))
        MainFrm->OpenConfigDialog(dialog);
}

void TOptionsDlg::ShortcutBtnClick()
{
    OpenShortcutFromOptions();
}

// The picker receives the box's current text and may rewrite it; the box is updated only when the
// picker returns true, so cancelling leaves it as it was. An exception is reported through
// MakeMessage with the tag "APPS" instead of escaping into the Qt event loop.
void TOptionsDlg::AppBtnClick()
{
    if (!AppsPicker)
        return;
    QString text = AppCbo->currentText();
    try {
        if (AppsPicker(this, text))
            AppCbo->setEditText(text);
    } catch (const std::exception& e) {
        MakeMessage(e, QStringLiteral("APPS"));
    }
}

// Merges the items already in the box, five fixed names and App, skipping empty names and
// exact-case duplicates, then sorts them case-insensitively. Existing items are kept, so repeated
// calls accumulate. For example, an empty box with App "Notepad" gives the five Microsoft names
// followed by "Notepad" at index 5, which is selected.
void TOptionsDlg::SetupAppCbo(const QString& App)
{
    QStringList items;
    for (int i = 0; i < AppCbo->count(); ++i)
        items << AppCbo->itemText(i);
    const QStringList wanted = {QStringLiteral("Microsoft Word"),       QStringLiteral("Microsoft Excel"),
                                QStringLiteral("Microsoft PowerPoint"), QStringLiteral("Microsoft Access"),
                                QStringLiteral("Microsoft Outlook"),    App};
    for (const QString& name : wanted)
        if (!name.isEmpty() && !items.contains(name))
            items << name;
    items.sort(Qt::CaseInsensitive);
    AppCbo->clear();
    AppCbo->addItems(items);
    // An empty App selects nothing. The edit text is then cleared explicitly so that no earlier
    // entry stays visible in the editable box.
    AppCbo->setCurrentIndex(App.isEmpty() ? -1 : static_cast<int>(items.indexOf(App)));
    if (App.isEmpty())
        AppCbo->setEditText(QString());
}

// The drive picker seam is used when it is registered, otherwise the folder browser. Only the
// drive part of the chosen path counts. An empty result, for example after cancelling, leaves the
// label unchanged.
void TOptionsDlg::AlternativeLabelBtnClick()
{
    const QString chosen = ChooseDrive
                               ? ChooseDrive(this)
                               : BrowseForFolder(this, QString(), QStringLiteral("Please select a drive:"), false);
    const QString drive = ExtractFileDrive(chosen);
    if (drive.isEmpty())
        return;
    AlternativeLabelEdt->setText(DriveTable::instance().label(drive));
    // The cursor is moved to the end so the whole label stays readable in a narrow edit.
    AlternativeLabelEdt->setCursorPosition(static_cast<int>(AlternativeLabelEdt->text().size()));
}

// A MidnightHours of 0 means the check is off. For example, 5 ticks the box and shows 5, while 0
// leaves it unticked with the edit still at its last value (2 after building).
void TOptionsDlg::setupChecks(const cParameters& p)
{
    MidnightChk->setChecked(p.MidnightHours > 0);
    if (p.MidnightHours > 0)
        MidnightEdt->setValue(p.MidnightHours);
    PercentageChk->setChecked(p.Percentage);
    Percentage1Edt->setValue(p.PercentageThreshold);
    Percentage2Edt->setValue(p.PercentageCount);
    DoubleModificationsWarnChk->setChecked(p.DoubleModificationsWarn);
    showIndex(DoubleModificationsDefaultCbo, p.DoubleModificationsDefault);
    SizeDifferencesWarnChk->setChecked(p.SizeDifferencesWarn);
    SizeDifferencesFactorChk->setChecked(p.SizeDifferencesCompare);
    // This is set directly because toggled does not fire when setChecked keeps the same state (see
    // the connection in buildChecksTab).
    SizeDifferencesFactorEdt->setEnabled(p.SizeDifferencesCompare);
    SizeDifferencesFactorEdt->setValue(p.SizeDifferencesFactor);
    showIndex(SizeDifferencesDefaultCbo, p.SizeDifferencesDefault);
    ComparePropertiesChk->setChecked(p.CompareProperties);
    ShowPreviewChk->setChecked(p.ShowPreview);
    VerifyChk->setChecked(p.Verify);
    showIndex(ShowSummaryCbo, p.ShowSummary);
}

void TOptionsDlg::setdownChecks(cParameters& p)
{
    // An unticked box stores 0 whatever the edit shows. This is the inverse of setupChecks.
    p.MidnightHours = MidnightChk->isChecked() ? MidnightEdt->value() : 0;
    p.Percentage = PercentageChk->isChecked();
    // A value below the spin's Min is raised to Min before storing; with Min 5, a reading of 3 is
    // stored as 5.
    p.PercentageThreshold = std::max(Percentage1Edt->value(), Percentage1Edt->Min);
    p.PercentageCount = std::max(Percentage2Edt->value(), Percentage2Edt->Min);
    p.DoubleModificationsWarn = DoubleModificationsWarnChk->isChecked();
    p.DoubleModificationsDefault = DoubleModificationsDefaultCbo->currentIndex();
    p.SizeDifferencesWarn = SizeDifferencesWarnChk->isChecked();
    p.SizeDifferencesCompare = SizeDifferencesFactorChk->isChecked();
    // The floor of 2 is written as a literal and matches the lower bound the factor spin was built
    // with.
    p.SizeDifferencesFactor = std::max(SizeDifferencesFactorEdt->value(), 2);
    p.SizeDifferencesDefault = SizeDifferencesDefaultCbo->currentIndex();
    p.CompareProperties = ComparePropertiesChk->isChecked();
    p.ShowPreview = ShowPreviewChk->isChecked();
    p.Verify = VerifyChk->isChecked();
    p.ShowSummary = ShowSummaryCbo->currentIndex();
}

// The user names and passwords on the Logins tab are also filled here, so the Automation and
// Logins tabs are loaded and stored together.
void TOptionsDlg::setupAutomation(const cParameters& p)
{
    RunChk->setChecked(p.AutoRun);
    AppChk->setChecked(p.AutoApp);
    // SetupAppCbo keeps the items the box already holds and adds the stored name, selecting it.
    SetupAppCbo(p.AppName);
    Sense1Chk->setChecked(p.AutoSense1);
    Sense2Chk->setChecked(p.AutoSense2);
    MonitorChk->setChecked(p.AutoMonitor);
    HookChk->setChecked(p.AutoHook);
    ExitChk->setChecked(p.AutoExit);
    showIndex(ShutdownCbo, p.AutoShutdown);
    SrcUserNameEdt->setText(p.SrcUserName);
    SrcPasswordEdt->setText(p.SrcPassword);
    DestUserNameEdt->setText(p.DestUserName);
    DestPasswordEdt->setText(p.DestPassword);
}

void TOptionsDlg::setdownAutomation(cParameters& p)
{
    p.AutoRun = RunChk->isChecked();
    p.AutoApp = AppChk->isChecked();
    // currentText covers a name typed into the editable box as well as one picked from the list.
    p.AppName = AppCbo->currentText();
    p.AutoSense1 = Sense1Chk->isChecked();
    p.AutoSense2 = Sense2Chk->isChecked();
    p.AutoMonitor = MonitorChk->isChecked();
    p.AutoHook = HookChk->isChecked();
    p.AutoExit = ExitChk->isChecked();
    p.AutoShutdown = ShutdownCbo->currentIndex();
    // The edit contents are copied as they stand, including any variables; Evaluate is only a
    // preview and changes nothing here.
    p.SrcUserName = SrcUserNameEdt->text();
    p.SrcPassword = SrcPasswordEdt->text();
    p.DestUserName = DestUserNameEdt->text();
    p.DestPassword = DestPasswordEdt->text();
}

// Fills the Drive lists, Date-time stamps, alternative label and right-hand check boxes.
// setdownMisc writes back the same fields one for one.
void TOptionsDlg::setupMisc(const cParameters& p)
{
    BrowseNetworkChk->setChecked(p.BrowseNetwork);
    DiskInfoChk->setChecked(p.DiskInfo);
    TimeDifferenceEdt->setValue(p.TimeDifference);
    IgnoreDSTEdt->setValue(p.IgnoreDST);
    UseUTCChk->setChecked(p.UseUTC);
    AlternativeLabelEdt->setText(p.AlternativeLabel);
    SafeCopyChk->setChecked(p.SafeCopy);
    TransferPermissionsChk->setChecked(p.TransferPermissions);
    TransferOwnerChk->setChecked(p.TransferOwner);
    ClearArchiveBitChk->setChecked(p.ClearArchiveBit);
    RecycleChk->setChecked(p.Recycle);
    TrayIcon1Chk->setChecked(p.TrayIcon1);
    TrayIcon2Chk->setChecked(p.TrayIcon2);
    SyncSoundsChk->setChecked(p.SyncSounds);
}

void TOptionsDlg::setdownMisc(cParameters& p)
{
    p.BrowseNetwork = BrowseNetworkChk->isChecked();
    p.DiskInfo = DiskInfoChk->isChecked();
    // The spin values go back unchanged; unlike setdownChecks, no floor is applied here.
    p.TimeDifference = TimeDifferenceEdt->value();
    p.IgnoreDST = IgnoreDSTEdt->value();
    p.UseUTC = UseUTCChk->isChecked();
    p.AlternativeLabel = AlternativeLabelEdt->text();
    p.SafeCopy = SafeCopyChk->isChecked();
    p.TransferPermissions = TransferPermissionsChk->isChecked();
    p.TransferOwner = TransferOwnerChk->isChecked();
    p.ClearArchiveBit = ClearArchiveBitChk->isChecked();
    p.Recycle = RecycleChk->isChecked();
    p.TrayIcon1 = TrayIcon1Chk->isChecked();
    p.TrayIcon2 = TrayIcon2Chk->isChecked();
    p.SyncSounds = SyncSoundsChk->isChecked();
}
