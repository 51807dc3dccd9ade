/*
 * Builds the batch options dialog, whose four tabs edit Parameters.Batch. The constructor builds
 * the pages in the order of the Page enum, fills them with Setup and picks the page. The values go
 * back through Setdown only in the destructor and only after OK, so the dialog must be destroyed
 * for OK to take effect. Each of two override boxes enables or disables the controls on its own
 * page. The Automation page's buttons open the scheduler and shortcut dialogs through the main
 * window.
 */
#include "config/windows/BatchOptionsDlg.h"

#include "config/windows/OptionsWidgets.h"
#include "config/windows/ShortcutFromOptions.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/windows/Help.h"
#include "foundation/windows/HintDisplay.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/OptionsPage.h"
#include "mainwindow/windows/MainFrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace OptionsWidgets;

// The QPointer becomes null by itself when the dialog is deleted.
QPointer<TBatchOptionsDlg> BatchOptionsDlg;

namespace {

const QString OverrideCaption = QStringLiteral("Override individual settings in the profiles");
const QString AlwaysOverrideCaption =
    QStringLiteral("These settings always override individual settings in the profiles.");

// A combo's item index as the field's value; a combo that shows no item (its stored value was
// out of range) keeps the value.
void takeIndex(const QComboBox* combo, qint32& value)
{
    if (combo->currentIndex() >= 0)
        value = combo->currentIndex();
}

QLabel* wrapped(QWidget* parent, const char* name, const QString& caption)
{
    // Word wrap lets the long always-override sentence fit the page's width.
    QLabel* l = label(parent, name, caption);
    l->setWordWrap(true);
    return l;
}

} // namespace

TBatchOptionsDlg::TBatchOptionsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    BatchOptionsDlg = this;
    setObjectName(QStringLiteral("BatchOptionsDlg"));
    MyHelpContext = QStringLiteral("BatchOptions");
    setWindowTitle(QStringLiteral("Options - ") + ApplicationTitle());
    setMinimumSize(408, 342);

    auto* outer = new QVBoxLayout(this);
    PageControl = named(new QTabWidget(this), "PageControl");
    // Bold captions that are never elided, and no scroll buttons: the tab row shows each caption
    // whole.
    QFont tabFont = PageControl->font();
    tabFont.setBold(true);
    PageControl->tabBar()->setFont(tabFont);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    PageControl->setUsesScrollButtons(false);
    outer->addWidget(PageControl, 1);
    // The build order must follow the Page enum, because tab indexes are stored as bOptionsPage
    // and checked against PageCount.
    buildChecksPage();
    buildProblemsPage();
    buildAutomationPage();
    buildMiscPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = button(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", QStringLiteral("Cancel"));
    HelpBtn = button(this, "HelpBtn", QStringLiteral("Help"));
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    // OK and Cancel only close the dialog with a result; the values are taken in the destructor.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

    // These buttons exist only after buildAutomationPage, so this must come after the pages are
    // built; Shortcut stays off while Parameters.IsNew is set.
    SchedulerBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Scheduler));
    ShortcutBtn->setEnabled(MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Shortcut) && !Parameters.IsNew);
    SetHintDisplay(this, Parameters.Programm.pTooltips);

    // Setup runs before a page is chosen, and it also sets the enabled states of the two override
    // pages.
    Setup(Parameters.Batch);
    // A stored page that names no page (a damaged file) shows the first one.
    const qint32 page = Parameters.Batch.bOptionsPage;
    PageControl->setCurrentIndex(page >= 0 && page < PageCount ? page : ChecksPage);
    // A requested page applies once: the flag is cleared even when the index is out of range, so
    // the next dialog opens on its stored page.
    if (OverrideOptionsPage) {
        if (ThisOptionsPage >= 0 && ThisOptionsPage < PageCount)
            PageControl->setCurrentIndex(ThisOptionsPage);
        OverrideOptionsPage = false;
    }
    OKBtn->setFocus();
    FixWindowSize(this);
}

TBatchOptionsDlg::~TBatchOptionsDlg()
{
    // Values are stored only for OK; Cancel or the close button leaves Parameters.Batch unchanged.
    if (result() == QDialog::Accepted) {
        Setdown(Parameters.Batch);
        Parameters.IsDirty = true;
    }
    // Cleared only while the global still names this dialog, so a newer dialog stays reachable.
    if (BatchOptionsDlg == this)
        BatchOptionsDlg = nullptr;
}

QWidget* TBatchOptionsDlg::addPage(const char* name, const QString& caption)
{
    // Created without a parent; addTab makes the tab widget its owner.
    auto* sheet = named(new QWidget, name);
    PageControl->addTab(sheet, caption);
    return sheet;
}

void TBatchOptionsDlg::buildChecksPage()
{
    QWidget* sheet = addPage("ChecksSht", QStringLiteral("Checks"));
    auto* layout = new QGridLayout(sheet);
    ChecksOverrideChk = check(sheet, "ChecksOverrideChk", OverrideCaption);
    ShowPreviewChk = check(sheet, "ShowPreviewChk", QStringLiteral("Show preview"));
    ShowSummaryLbl = label(sheet, "ShowSummaryLbl", QStringLiteral("Show summary"));
    ShowSummaryCbo = combo(sheet, "ShowSummaryCbo",
                           {QStringLiteral("Always"), QStringLiteral("After errors"), QStringLiteral("Never")});
    ShowSummaryLbl->setBuddy(ShowSummaryCbo);
    // Column 0 stays empty at 16 pixels, indenting the dependent controls under the override box;
    // the stretches keep everything at the top left.
    layout->addWidget(ChecksOverrideChk, 0, 0, 1, 3);
    layout->addWidget(ShowPreviewChk, 1, 1, 1, 2);
    layout->addWidget(ShowSummaryLbl, 2, 1);
    layout->addWidget(ShowSummaryCbo, 2, 2, Qt::AlignLeft);
    layout->setColumnMinimumWidth(0, 16);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);
    // toggled fires on every change, whether by a click or by setChecked, which keeps the enabled
    // states in step.
    connect(ChecksOverrideChk, &QCheckBox::toggled, this, [this] { ChecksOverrideChkClick(); });
}

void TBatchOptionsDlg::buildProblemsPage()
{
    QWidget* sheet = addPage("ProblemsSht", QStringLiteral("Problems"));
    auto* layout = new QGridLayout(sheet);
    ProblemsOverrideChk = check(sheet, "ProblemsOverrideChk", OverrideCaption);
    layout->addWidget(ProblemsOverrideChk, 0, 0, 1, 4);
    // Index i is row i + 1, matching bProblem1 .. bProblem4 and the object names Problem1Lbl ..
    // Problem4Lbl.
    const QString captions[4] = {QStringLiteral("No differences found:"), QStringLiteral("Not enough storage space:"),
                                 QStringLiteral("Others:"), QStringLiteral("Interruption on error:")};
    for (int i = 0; i < 4; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        ProblemLbl[i] = label(sheet, ("Problem" + n + "Lbl").constData(), captions[i]);
        MessageAChk[i] = check(sheet, ("MessageA" + n + "Chk").constData(), QStringLiteral("Report"));
        SoundAChk[i] = check(sheet, ("SoundA" + n + "Chk").constData(), QStringLiteral("Sound"));
        // The boxes' captions repeat on every row: the row's label tells them apart.
        MessageAChk[i]->setAccessibleName(captions[i] + QStringLiteral(" Report"));
        SoundAChk[i]->setAccessibleName(captions[i] + QStringLiteral(" Sound"));
        layout->addWidget(ProblemLbl[i], i + 1, 1);
        layout->addWidget(MessageAChk[i], i + 1, 2);
        layout->addWidget(SoundAChk[i], i + 1, 3);
    }
    layout->setColumnMinimumWidth(0, 16);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(5, 1);
    connect(ProblemsOverrideChk, &QCheckBox::toggled, this, [this] { ProblemsOverrideChkClick(); });
}

void TBatchOptionsDlg::buildAutomationPage()
{
    QWidget* sheet = addPage("AutomationSht", QStringLiteral("Automation"));
    auto* layout = new QVBoxLayout(sheet);
    // A label instead of an override box: these settings always override the profiles.
    AutomationOverrideLbl = wrapped(sheet, "AutomationOverrideLbl", AlwaysOverrideCaption);
    RunChk = check(sheet, "RunChk", QStringLiteral("Run after opening"));
    HookChk = check(sheet, "HookChk", QStringLiteral("Hook into Windows's shutdown"));
    ExitChk = check(sheet, "ExitChk", QStringLiteral("Exit Dorvan after run"));
    ShutdownLbl = label(sheet, "ShutdownLbl", QStringLiteral("Exit Windows after run:"));
    ShutdownCbo =
        combo(sheet, "ShutdownCbo",
              {QStringLiteral("-"), QStringLiteral("Shut down"), QStringLiteral("Log off"), QStringLiteral("Restart")});
    ShutdownLbl->setBuddy(ShutdownCbo);
    SchedulerBtn = button(sheet, "SchedulerBtn", QStringLiteral("Scheduler ..."));
    ShortcutBtn = button(sheet, "ShortcutBtn", QStringLiteral("Shortcut ..."));
    layout->addWidget(AutomationOverrideLbl);
    for (QWidget* w : {static_cast<QWidget*>(RunChk), static_cast<QWidget*>(HookChk), static_cast<QWidget*>(ExitChk)})
        layout->addWidget(w);
    auto* shutdown = new QHBoxLayout;
    shutdown->addWidget(ShutdownLbl);
    shutdown->addWidget(ShutdownCbo);
    shutdown->addStretch();
    layout->addLayout(shutdown);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SchedulerBtn);
    buttons->addWidget(ShortcutBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(SchedulerBtn, &QPushButton::clicked, this, [this] { SchedulerBtnClick(); });
    connect(ShortcutBtn, &QPushButton::clicked, this, [this] { ShortcutBtnClick(); });
}

void TBatchOptionsDlg::buildMiscPage()
{
    QWidget* sheet = addPage("MiscSht", QStringLiteral("Miscellaneous"));
    auto* layout = new QVBoxLayout(sheet);
    MiscOverrideLbl = wrapped(sheet, "MiscOverrideLbl", AlwaysOverrideCaption);
    TrayIcon1Chk = check(sheet, "TrayIcon1Chk", QStringLiteral("Minimize to system tray"));
    TrayIcon2Chk = check(sheet, "TrayIcon2Chk", QStringLiteral("but not on program start"));
    layout->addWidget(MiscOverrideLbl);
    layout->addWidget(TrayIcon1Chk);
    // The second tray box is indented 16 pixels under the first.
    auto* indented = new QHBoxLayout;
    indented->addSpacing(16);
    indented->addWidget(TrayIcon2Chk);
    layout->addLayout(indented);
    layout->addStretch();
}

void TBatchOptionsDlg::Setup(const cBatchParameters& b)
{
    ChecksOverrideChk->setChecked(b.bChecksOverride);
    ShowPreviewChk->setChecked(b.bShowPreview);
    // Setdown reads this combo back through takeIndex, so a stored value the combo shows no item
    // for survives OK unchanged.
    showIndex(ShowSummaryCbo, b.bShowSummary);
    ProblemsOverrideChk->setChecked(b.bProblemsOverride);
    // The eight fields are gathered into arrays so that one loop fills the four rows, with index 0
    // for problem 1.
    const bool messages[4] = {b.bProblem1Message, b.bProblem2Message, b.bProblem3Message, b.bProblem4Message};
    const bool sounds[4] = {b.bProblem1Sound, b.bProblem2Sound, b.bProblem3Sound, b.bProblem4Sound};
    for (int i = 0; i < 4; ++i) {
        MessageAChk[i]->setChecked(messages[i]);
        SoundAChk[i]->setChecked(sounds[i]);
    }
    RunChk->setChecked(b.bAutoRun);
    HookChk->setChecked(b.bAutoHook);
    ExitChk->setChecked(b.bAutoExit);
    showIndex(ShutdownCbo, b.bAutoShutdown);
    TrayIcon1Chk->setChecked(b.bTrayIcon1);
    TrayIcon2Chk->setChecked(b.bTrayIcon2);
    // Called directly because setChecked emits toggled only on a change; a box stored unchecked
    // would otherwise leave its page's controls enabled.
    ChecksOverrideChkClick();
    ProblemsOverrideChkClick();
}

void TBatchOptionsDlg::Setdown(cBatchParameters& b) const
{
    b.bChecksOverride = ChecksOverrideChk->isChecked();
    b.bShowPreview = ShowPreviewChk->isChecked();
    takeIndex(ShowSummaryCbo, b.bShowSummary);
    b.bProblemsOverride = ProblemsOverrideChk->isChecked();
    // Pointers to the fields let the same loop write rows 1 to 4 back.
    bool* messages[4] = {&b.bProblem1Message, &b.bProblem2Message, &b.bProblem3Message, &b.bProblem4Message};
    bool* sounds[4] = {&b.bProblem1Sound, &b.bProblem2Sound, &b.bProblem3Sound, &b.bProblem4Sound};
    for (int i = 0; i < 4; ++i) {
        *messages[i] = MessageAChk[i]->isChecked();
        *sounds[i] = SoundAChk[i]->isChecked();
    }
    b.bAutoRun = RunChk->isChecked();
    b.bAutoHook = HookChk->isChecked();
    b.bAutoExit = ExitChk->isChecked();
    takeIndex(ShutdownCbo, b.bAutoShutdown);
    b.bTrayIcon1 = TrayIcon1Chk->isChecked();
    b.bTrayIcon2 = TrayIcon2Chk->isChecked();
    // The open tab is kept so that the next dialog opens on it.
    b.bOptionsPage = PageControl->currentIndex();
}

void TBatchOptionsDlg::ChecksOverrideChkClick()
{
    const bool on = ChecksOverrideChk->isChecked();
    // Disabled controls keep their values, and Setdown stores them whatever the override box says.
    ShowPreviewChk->setEnabled(on);
    ShowSummaryCbo->setEnabled(on);
}

void TBatchOptionsDlg::ProblemsOverrideChkClick()
{
    const bool on = ProblemsOverrideChk->isChecked();
    for (int i = 0; i < 4; ++i) {
        MessageAChk[i]->setEnabled(on);
        SoundAChk[i]->setEnabled(on);
    }
}

void TBatchOptionsDlg::SchedulerBtnClick()
{
    // The scheduler stores its own result when it closes with OK, whatever this dialog's.
    if (MainFrm && MainFrm->CanOpen(TMainFrm::ConfigDialog::Scheduler))
        MainFrm->OpenConfigDialog(TMainFrm::ConfigDialog::Scheduler);
}

void TBatchOptionsDlg::ShortcutBtnClick()
{
    OpenShortcutFromOptions();
}

void TBatchOptionsDlg::HelpBtnClick()
{
    ShowHelp(MyHelpContext);
}

void TBatchOptionsDlg::keyPressEvent(QKeyEvent* event)
{
    // Plain F1 opens help; F1 with modifiers and all other keys go to QDialog, which handles
    // Escape and Enter.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        HelpBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
