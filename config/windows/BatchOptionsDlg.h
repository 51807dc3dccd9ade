#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

struct cBatchParameters;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// The options of a batch file (global `BatchOptionsDlg`): the batch's overrides of the
// profiles' preview, summary and problem settings, its automation, shutdown and tray settings,
// on four pages. It copies `Parameters.Batch` into its controls when created and copies them
// back when it is destroyed after OK, marking the file changed.
class TBatchOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    // The pages by index (the index is stored as the batch's options page).
    enum Page
    {
        ChecksPage,
        ProblemsPage,
        AutomationPage,
        MiscPage,
        PageCount
    };

    explicit TBatchOptionsDlg(QWidget* parent = nullptr);
    ~TBatchOptionsDlg() override;

    void Setup(const cBatchParameters& b);
    void Setdown(cBatchParameters& b) const;

    void ChecksOverrideChkClick();
    void ProblemsOverrideChkClick();
    void SchedulerBtnClick();
    void ShortcutBtnClick();
    void HelpBtnClick();

    QString MyHelpContext;

    QTabWidget* PageControl = nullptr;
    // Checks
    QCheckBox *ChecksOverrideChk = nullptr, *ShowPreviewChk = nullptr;
    QLabel* ShowSummaryLbl = nullptr;
    QComboBox* ShowSummaryCbo = nullptr;
    // Problems: rows 1 to 4 at index 0 to 3
    QCheckBox* ProblemsOverrideChk = nullptr;
    std::array<QLabel*, 4> ProblemLbl{};
    std::array<QCheckBox*, 4> MessageAChk{}, SoundAChk{};
    // Automation
    QLabel* AutomationOverrideLbl = nullptr;
    QCheckBox *RunChk = nullptr, *HookChk = nullptr, *ExitChk = nullptr;
    QLabel* ShutdownLbl = nullptr;
    QComboBox* ShutdownCbo = nullptr;
    QPushButton *SchedulerBtn = nullptr, *ShortcutBtn = nullptr;
    // Miscellaneous
    QLabel* MiscOverrideLbl = nullptr;
    QCheckBox *TrayIcon1Chk = nullptr, *TrayIcon2Chk = nullptr;

    QPushButton *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* addPage(const char* name, const QString& caption);
    void buildChecksPage();
    void buildProblemsPage();
    void buildAutomationPage();
    void buildMiscPage();
};

extern QPointer<TBatchOptionsDlg> BatchOptionsDlg;
