#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>

class cParameters;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TExecListBox;
class TSpinEdit;

// The options dialog of a profile (global `OptionsDlg`): every option that is not a source,
// destination or disk setting, on twelve tabs of the page "General" and on the page
// "Destination: Directory". It copies `Parameters` into its controls when created (`Setup`)
// and copies them back when it is destroyed after OK (`Setdown`), marking the file changed.
// The pages are built and mapped in the OptionsPage*.cpp files.
class TOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsDlg(QWidget* parent = nullptr);
    ~TOptionsDlg() override;

    // The tabs of the page "General", by tab index.
    enum Tab
    {
        ScopeTab,
        DirectoriesTab,
        AgeSizeTab,
        OrphansTab,
        SortingTab,
        ChecksTab,
        ProblemsTab,
        EventsTab,
        AutomationTab,
        LoginsTab,
        BeforeAfterTab,
        MiscTab,
        TabCount
    };

    // Shows the fields of `p`; stores the controls into `p`. `Garble` also overwrites the key
    // edit, so that the key does not stay in the dialog.
    void Setup(const cParameters& p);
    void Setdown(cParameters& p, bool Garble);
    // Shows the page of a page code (row * 16 + tab).
    void RestoreLastSelection(qint32 LastSelection);
    qint32 CurrentPageCode() const;

    void SelectLstClick();
    void PageControlChange();
    void ReadBtnClick();
    void WriteBtnClick();
    void HelpBtnClick();

    // Seams for tests. How a file is chosen: (title, start as a host path (folder, or folder
    // and name), Qt filter, default suffix) -> host path, empty when cancelled.
    static std::function<QString(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                                 const QString& defaultSuffix)>
        ChooseFile;
    // Whether Caps Lock is on.
    static std::function<bool()> CapsLockProbe;
    // The application picker: gets the application box's text and returns true with the chosen
    // search text. The button is disabled while none is registered.
    static std::function<bool(QWidget* parent, QString& searchText)> AppsPicker;
    // The folder picker of the alternative label's button: a Windows folder or empty.
    static std::function<QString(QWidget* parent)> ChooseDrive;

    QString MyHelpContext;
    // The file edit the shared Browse, Play and Open buttons act on; none when null.
    QLineEdit* Edit = nullptr;

    // Frame
    QListWidget* SelectLst = nullptr;
    QLabel* TopLbl = nullptr;
    QStackedWidget* Notebook = nullptr;
    QTabWidget* PageControl = nullptr;
    QPushButton *ReadBtn = nullptr, *WriteBtn = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

    // Scope
    QRadioButton *DestOnlyRdo = nullptr, *BothAndRdo = nullptr, *SrcOnlyRdo = nullptr;
    QButtonGroup* TouchGrp = nullptr;
    QCheckBox *ReadOnlyChk = nullptr, *HiddenChk = nullptr, *SystemChk = nullptr;
    // Directories
    QRadioButton *ShortenPaths1Rdo = nullptr, *ShortenPaths2Rdo = nullptr, *ShortenPaths3Rdo = nullptr;
    QButtonGroup* ShortenPathsGrp = nullptr;
    QLineEdit* ShortenPathsEdt = nullptr;
    QPushButton* ShortenPathsBtn = nullptr;
    QCheckBox *CreateSrcDirsChk = nullptr, *CreateDestDirsChk = nullptr, *DeleteEmptySrcDirsChk = nullptr,
              *DeleteEmptyDestDirsChk = nullptr, *CreateAllSrcDirsChk = nullptr, *CreateAllDestDirsChk = nullptr,
              *TransferDirPropertiesChk = nullptr;
    // Age, Size
    QRadioButton *NoLimitRdo = nullptr, *RelativeRdo = nullptr, *AbsoluteRdo = nullptr, *LastRunRdo = nullptr;
    QButtonGroup* AgeGrp = nullptr;
    QCheckBox* InvertAgeChk = nullptr;
    TSpinEdit* RelativeEdt = nullptr;
    QLabel *RelativeLbl = nullptr, *Relative2Lbl = nullptr, *LastRunLbl = nullptr;
    QDateEdit* AbsoluteDtp = nullptr;
    QCheckBox* SizeChk = nullptr;
    TSpinEdit *Size1Edt = nullptr, *Size2Edt = nullptr;
    QComboBox *Size1Cbo = nullptr, *Size2Cbo = nullptr;
    // Orphans
    QLabel *DLbl = nullptr, *D1Lbl = nullptr, *D2Lbl = nullptr, *BLbl = nullptr, *SLbl = nullptr, *S1Lbl = nullptr,
           *S2Lbl = nullptr;
    QComboBox *D1Cbo = nullptr, *D2Cbo = nullptr, *BCbo = nullptr, *S1Cbo = nullptr, *S2Cbo = nullptr;
    QCheckBox *ListSkipChk = nullptr, *EnforceBackwardChk = nullptr;
    // Sorting
    QRadioButton *PathRdo = nullptr, *NameRdo = nullptr, *TypeRdo = nullptr, *SizeRdo = nullptr, *StampRdo = nullptr,
                 *CategoryRdo = nullptr;
    QButtonGroup* SortGrp = nullptr;
    QCheckBox* ReverseOrderChk = nullptr;
    // Checks
    QCheckBox* MidnightChk = nullptr;
    TSpinEdit* MidnightEdt = nullptr;
    QCheckBox* PercentageChk = nullptr;
    TSpinEdit *Percentage1Edt = nullptr, *Percentage2Edt = nullptr;
    QCheckBox* DoubleModificationsWarnChk = nullptr;
    QComboBox* DoubleModificationsDefaultCbo = nullptr;
    QCheckBox *SizeDifferencesWarnChk = nullptr, *SizeDifferencesFactorChk = nullptr;
    TSpinEdit* SizeDifferencesFactorEdt = nullptr;
    QComboBox* SizeDifferencesDefaultCbo = nullptr;
    QCheckBox *ComparePropertiesChk = nullptr, *ShowPreviewChk = nullptr, *VerifyChk = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QComboBox* ShowSummaryCbo = nullptr;
    // Problems: rows 1 to 4 at index 0 to 3
    std::array<QCheckBox*, 4> MessageAChk{}, SoundAChk{};
    std::array<QRadioButton*, 4> BeepARdo{}, FileARdo{};
    std::array<QLineEdit*, 4> FileAEdt{};
    QPushButton *BrowseABtn = nullptr, *PlayABtn = nullptr;
    QCheckBox* ShowExtraChk = nullptr;
    QLabel *SlowDown1Lbl = nullptr, *SlowDown2Lbl = nullptr;
    TSpinEdit* SlowDownEdt = nullptr;
    QPushButton* LogBtn = nullptr;
    QCheckBox *MonitorPulseChk = nullptr, *WakeUpChk = nullptr, *VerifyErrorsChk = nullptr;
    TSpinEdit* RetryEdt = nullptr;
    QLabel* Retry2Lbl = nullptr;
    // Events: rows 1 to 5 at index 0 to 4; the message parts of rows 1 and 2
    std::array<QCheckBox*, 5> SoundBChk{};
    std::array<QRadioButton*, 5> BeepBRdo{}, File1BRdo{};
    std::array<QLineEdit*, 5> File1BEdt{};
    std::array<QCheckBox*, 2> MessageBChk{}, CenteredBChk{};
    std::array<QLineEdit*, 2> File2BEdt{};
    QPushButton *BrowseBBtn = nullptr, *PlayBBtn = nullptr, *OpenBBtn = nullptr;
    // Automation
    QCheckBox *RunChk = nullptr, *AppChk = nullptr, *Sense1Chk = nullptr, *Sense2Chk = nullptr, *MonitorChk = nullptr,
              *HookChk = nullptr, *ExitChk = nullptr;
    QComboBox* AppCbo = nullptr;
    QToolButton* AppBtn = nullptr;
    QComboBox* ShutdownCbo = nullptr;
    QPushButton *SchedulerBtn = nullptr, *ShortcutBtn = nullptr;
    // Logins
    QLineEdit *SrcUserNameEdt = nullptr, *SrcPasswordEdt = nullptr, *DestUserNameEdt = nullptr,
              *DestPasswordEdt = nullptr;
    QPushButton *SrcUserNameBtn = nullptr, *SrcPasswordBtn = nullptr, *DestUserNameBtn = nullptr,
                *DestPasswordBtn = nullptr;
    QLabel *SrcPasswordCapsLockLbl = nullptr, *DestPasswordCapsLockLbl = nullptr;
    // Before & After: one group each
    struct ExecGroup
    {
        TSpinEdit* DelayEdt = nullptr;
        QLabel* Delay2Lbl = nullptr;
        QLineEdit* CommandEdt = nullptr;
        QToolButton *BrowseBtn = nullptr, *TestBtn = nullptr, *UpBtn = nullptr, *DownBtn = nullptr;
        QPushButton *AddDelayBtn = nullptr, *AddCommandBtn = nullptr, *RemoveBtn = nullptr;
        TExecListBox* ExecsLst = nullptr;
        QString FriendlyName; // "Before command", "After command"
    };
    ExecGroup Before, After;
    // Miscellaneous
    QCheckBox *BrowseNetworkChk = nullptr, *DiskInfoChk = nullptr, *UseUTCChk = nullptr;
    TSpinEdit *TimeDifferenceEdt = nullptr, *IgnoreDSTEdt = nullptr;
    QLabel *TimeDifference2Lbl = nullptr, *IgnoreDST2Lbl = nullptr;
    QLineEdit* AlternativeLabelEdt = nullptr;
    QPushButton* AlternativeLabelBtn = nullptr;
    QCheckBox *SafeCopyChk = nullptr, *TransferPermissionsChk = nullptr, *TransferOwnerChk = nullptr,
              *ClearArchiveBitChk = nullptr, *RecycleChk = nullptr, *TrayIcon1Chk = nullptr, *TrayIcon2Chk = nullptr,
              *SyncSoundsChk = nullptr;
    // Destination: Directory
    QCheckBox *DirZlibChk = nullptr, *DirAesChk = nullptr;
    QLabel *DirAes2Lbl = nullptr, *DirAesMnemonicLbl = nullptr;
    QLineEdit* DirAesMnemonicEdt = nullptr;
    QGroupBox* DirAesStorageGrp = nullptr;
    QRadioButton *DirAesStorage1Rdo = nullptr, *DirAesStorage2Rdo = nullptr, *DirAesStorage3Rdo = nullptr;
    QButtonGroup* DirAesStorageBtns = nullptr;
    QLabel *DirAesKeyLbl = nullptr, *DirAesKey2Lbl = nullptr, *DirAesKey3Lbl = nullptr;
    QLineEdit* DirAesKeyEdt = nullptr;
    QLineEdit* DirAesFileNameEdt = nullptr;
    QToolButton *DirAesBrowseBtn = nullptr, *DirAesReadBtn = nullptr;
    QCheckBox *DirAesBinaryChk = nullptr, *DirAesEjectChk = nullptr;
    QLabel* DirAesCapsLockLbl = nullptr;
    QCheckBox *DirAesShow1Chk = nullptr, *DirAesShow2Chk = nullptr;
    QLabel *DirAesHash1Lbl = nullptr, *DirAesHash2Lbl = nullptr;
    QCheckBox* DirAesHashChk = nullptr;
    QLabel* DirAesTestFileLbl = nullptr;
    QLineEdit* DirAesTestFileEdt = nullptr;
    QToolButton *DirAesTestFile1Btn = nullptr, *DirAesTestFile2Btn = nullptr;

    // Handlers that tests and other pages call.
    void EnableOrphans();
    void RelativeEdtChange();
    void InvertAgeChkClick();
    void AgeRdoClick();
    void ShortenPathsBtnClick();
    void SetupAppCbo(const QString& App);
    void AlternativeLabelBtnClick();
    void BrowseBtnClick();
    void PlayBtnClick();
    void OpenBBtnClick();
    void AddExecEntry(ExecGroup& g, bool delay);
    void RemoveBtnClick(ExecGroup& g);
    void MoveBtnClick(ExecGroup& g, bool up);
    void ExecsLstClick(ExecGroup& g);
    void TestBtnClick(ExecGroup& g);
    void ExecBrowseBtnClick(ExecGroup& g);
    void DirAesChkClick();
    void DirAesStorageRdoClick();
    void DirAesKeyEdtChange();
    void DirAesFileNameEdtChange();
    void DirAesTestFileEdtChange();
    void DirAesShow1ChkClick();
    void DirAesBrowseBtnClick();
    void DirAesReadBtnClick();
    void DirAesTestFile1BtnClick();
    void DirAesTestFile2BtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // OptionsDlg.cpp
    void buildFrame();
    QWidget* addTab(const QString& caption);
    void refreshCapsLock();
    void applyHints(bool shown);
    void fitTabRow();
    // OptionsPageScope.cpp: Scope, Directories, Age and Size, Orphans, Sorting
    void buildScopeTab();
    void buildDirectoriesTab();
    void buildAgeSizeTab();
    void buildOrphansTab();
    void buildSortingTab();
    void setupScope(const cParameters& p);
    void setdownScope(cParameters& p);
    void setupAgeSize(const cParameters& p);
    void setdownAgeSize(cParameters& p);
    // OptionsPageChecks.cpp: Checks, Automation, Logins, Miscellaneous
    void buildChecksTab();
    void buildAutomationTab();
    void buildLoginsTab();
    void buildMiscTab();
    void setupChecks(const cParameters& p);
    void setdownChecks(cParameters& p);
    void setupAutomation(const cParameters& p);
    void setdownAutomation(cParameters& p);
    void setupMisc(const cParameters& p);
    void setdownMisc(cParameters& p);
    void openMainDialog(int which);
    void AppBtnClick();
    void ShortcutBtnClick();
    // OptionsPageNotify.cpp: Problems and Events
    void buildProblemsTab();
    void buildEventsTab();
    void setupNotify(const cParameters& p);
    void setdownNotify(cParameters& p);
    void problemRowChanged(int k);
    void eventSoundChanged(int k);
    void eventMessageChanged(int k);
    void prepareOpenDlg(bool sound);
    // A control of a notification row got the focus: the shared buttons follow its row.
    void rowEntered(QObject* control);
    // OptionsPageCommands.cpp: Before & After
    void buildBeforeAfterTab();
    QWidget* buildExecGroup(ExecGroup& g, const QString& title);
    void setupExecs(const cParameters& p);
    void setdownExecs(cParameters& p);
    void ExecDelayChange(ExecGroup& g);
    void ExecCommandChange(ExecGroup& g);
    // OptionsPageDirectory.cpp: Destination: Directory
    QWidget* buildDirectoryPage();
    void setupDirectory(const cParameters& p);
    void setdownDirectory(cParameters& p, bool Garble);

    QString m_openTitle, m_openFilter, m_openSuffix; // the shared open dialog as the rows prepared it
    bool m_loading = false;
};

// The one options dialog while it exists.
extern QPointer<TOptionsDlg> OptionsDlg;
