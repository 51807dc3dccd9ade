#pragma once

#include "foundation/MyStringList.h"
#include "foundation/ParameterTypes.h"

#include <QByteArray>
#include <QString>

#include <array>

// A stored window position: the normal rectangle in screen pixels and whether it is maximised.
// `Placed` is false while the settings hold no place of the window's own (its section missing,
// or holding the defaults unchanged); it is not stored and does not take part in comparisons.
struct cWindowPos
{
    qint16 Left = 0;
    qint16 Top = 0;
    qint16 Right = 0;
    qint16 Bottom = 0;
    bool Maximized = false;
    bool Placed = true;
    bool operator==(const cWindowPos& o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom && Maximized == o.Maximized;
    }
};

// The preview list's settings; stored in the profile, reset whenever a profile is initialised.
// Fields start empty, zero or false; their defaults are in the field table (ParameterTable.cpp).
struct cPreviewParameters
{
    bool pOpenFolders = false;
    bool pOneLineFiles = false;
    bool pDoubleModificationsFilter = false;
    bool pSizeDifferencesFilter = false;
    bool pDifferentPropertiesFilter = false;
    bool pPathTooLongFilter = false;
    bool pForwardFilter = false;
    bool pSkipFilter = false;
    bool pDeleteFilter = false;
    bool pBackwardFilter = false;
    // One pair per colour: use the system colour instead, and the colour (0x00BBGGRR).
    bool pBlock1Default = false;
    qint32 pBlock1Color = 0;
    bool pBlock2Default = false;
    qint32 pBlock2Color = 0;
    bool pForwardDefault = false;
    qint32 pForwardColor = 0;
    bool pSkipDefault = false;
    qint32 pSkipColor = 0;
    bool pDeleteDefault = false;
    qint32 pDeleteColor = 0;
    bool pBackwardDefault = false;
    qint32 pBackwardColor = 0;
    bool pForcePaths = false;
    QString pFontName;
    qint32 pFontSize = 0;
    bool operator==(const cPreviewParameters&) const = default;
};

// The run log and mail settings; stored in the profile, reset whenever a profile is initialised
// (but for the two run-time fields at the end).
struct cLogParameters
{
    bool lActive = false;
    QString lFileName;
    bool lDaily = false;
    bool lAppend = false;
    bool lLimit = false;
    qint32 lLimitValue = 0;
    qint32 lLimitUnit = 0; // 0 runs, 1 MB, 2 days
    bool lStamp = false;
    bool lNormal = false; // true: normal operations are not logged
    bool lSearch = false;
    qint32 lAbridge = 0;
    bool lViewer1 = false;
    bool lEmail1 = false;
    bool lViewer2 = false;
    bool lEmail2 = false;
    qint32 lViewer = 0; // 0 built-in, 1 Notepad, 3 WordPad, 4 other program
    QString lOther;
    QString lSwitches;
    QString lSenderName;
    QString lSenderAddress;
    QString lRecipient1Name;
    QString lRecipient1Address;
    QString lRecipient2Name;
    QString lRecipient2Address;
    QString lSubject;
    QString lServer;
    qint32 lPort = 0;
    qint32 lTls = 0; // 0 none, 1 implicit TLS, 2 STARTTLS
    QString lUserName;
    QString lPassword; // plain here; veiled in the file
    qint32 lAuth = 0;  // 0 none ... 8 OAUTHBEARER
    QString lId;
    QString lSecret;
    // Run-time, never stored.
    QString lThisFileName;
    bool lAvailable = false;
};

// The settings of a batch file. Entry i is bDrives[i] + bDirectories[i] + bProfiles[i]; the
// object of the bProfiles item is the entry's cContinueMode.
struct cBatchParameters
{
    TMyStringList bDrives;
    TMyStringList bDirectories;
    TMyStringList bProfiles;
    bool bChecksOverride = false;
    bool bShowPreview = false;
    qint32 bShowSummary = 0;
    bool bProblemsOverride = false;
    bool bProblem1Message = false;
    bool bProblem1Sound = false;
    bool bProblem2Message = false;
    bool bProblem2Sound = false;
    bool bProblem3Message = false;
    bool bProblem3Sound = false;
    bool bProblem4Message = false;
    bool bProblem4Sound = false;
    bool bAutoRun = false;
    bool bAutoHook = false;
    bool bAutoExit = false;
    qint32 bAutoShutdown = 0;
    bool bTrayIcon1 = false;
    bool bTrayIcon2 = false;
    TMyStringList bScheduleds; // empty texts, the schedule entry as object
    qint32 bOptionsPage = 0;   // kept when a batch is initialised
};

// The program options (section "Program Options").
struct cProgrammParameters
{
    bool pSplash = false;
    bool pLink = false;
    bool pReopen = false;
    QString pLastFile;
    bool pTooltips = false;
    QString pShowA;
    bool pShowTwo = false;
    QString pShowB;
    QString pShowC;
    QString pCompareA;
    QString pCompareB;
    QString pOpenA; // stored under "OpenA" and "OpenB"
    QString pOpenB;
    bool pShowInfo = false;
    bool pShowTop12 = false;
    bool pShowRecents = false;
    bool pShowAutomation = false;
};

// The one settings object of the program (global `Parameters`): every setting of the open
// profile or batch file, the program-wide settings and the values a run derives for itself.
// Opening or saving a file loads into and writes from this object; it is never replaced.
// Used on the user-interface thread only. The field list of the profile, the batch file and the
// section "Options" is driven by the table in ParameterTable.cpp.
class cParameters
{
public:
    cParameters();

    // Turns the object into a new untitled profile (options from the section "Options").
    void InitProfile();
    // Turns the object into a new untitled batch file; profile fields stay.
    void InitBatch();
    // Adds "*.*" to CompareFiles (a new profile created by the user and at start-up).
    void FillDefaultProfile();

    // Reads a profile or batch file into the object (ProfileFile.cpp). On failure the error box
    // is shown (or, when `failure` is given, its message is put there instead), the open file
    // becomes "<no file>" and the settings stay as they were. While a batch runs only a profile
    // is read: a batch file fails and changes nothing at all.
    bool Read(const QString& fileName, QString* failure = nullptr);
    // Writes the open profile or batch file to `FileName` (ProfileFile.cpp), through a temporary
    // file and a rename; the names change only after the file was written.
    bool Write(const QString& fileName);

    // The sections of the program settings file (ProgramSettings.cpp). Failures while writing
    // are ignored, as a settings file that cannot be written must not stop the program.
    void ReadIni(cIniMode Mode);
    void WriteIni(cIniMode Mode);
    void ReadLastRun(const QString& fileName);
    [[nodiscard]] quint32 WriteLastRun(const QString& fileName) const;
    static quint8 ReadFontStyle(qint32 AnInteger);
    static qint32 WriteFontStyle(quint8 FontStyle);

    // 1. File identity
    QString FileName;
    cFileType FileType = ftUnknown;
    bool OldFileFormat = false;
    QString ProfileName;
    QString BatchName;

    // 2. Stored profile settings, in file order
    QString SrcDrive;
    TMyStringList SearchDirectories{true};
    TMyStringList ExcludeDirectories{true};
    TMyStringList CompareFiles{true};
    TMyStringList EnforceFiles{true};
    TMyStringList DeleteFiles{true};
    TMyStringList ExcludeFiles{true};
    QString DestDrive;
    QString DestDirectory;
    cVariationMode VariationMode = vmFixed;
    QString CheckLabel;
    bool OfferFormat = false;
    bool EjectDisk = false;
    bool TouchSrc = false;
    bool TouchDest = false;
    qint32 Attributes = 0;
    qint32 ShortenPaths = 0;
    QString PathOffset;
    bool CreateSrcDirs = false;
    bool CreateDestDirs = false;
    bool DeleteEmptySrcDirs = false;
    bool DeleteEmptyDestDirs = false;
    bool CreateAllSrcDirs = false;
    bool CreateAllDestDirs = false;
    bool TransferDirProperties = false;
    qint32 AgeMode = 0; // cAgeMode ordinal, plus 4 when inverted
    qint32 RelativeAge = 0;
    qint32 AbsoluteAge = 0;
    cOrphanMode OrphanModeD1 = omForward;
    cOrphanMode OrphanModeD2 = omForward;
    cOrphanMode OrphanModeB = omForward;
    cOrphanMode OrphanModeS1 = omForward;
    cOrphanMode OrphanModeS2 = omForward;
    bool ListSkip = false;
    bool EnforceBackward = false;
    cSortMode SortMode = smPath;
    bool ReverseOrder = false;
    qint32 MidnightHours = 0;
    bool Percentage = false;
    qint32 PercentageThreshold = 0;
    qint32 PercentageCount = 0;
    bool DoubleModificationsWarn = false;
    qint32 DoubleModificationsDefault = 0;
    bool SizeDifferencesWarn = false;
    bool SizeDifferencesCompare = false;
    qint32 SizeDifferencesFactor = 0;
    qint32 SizeDifferencesDefault = 0;
    bool CompareProperties = false;
    bool ShowPreview = false;
    bool Verify = false;
    bool Problem1Message = false, Problem1Sound = false, Problem1Beep = false;
    QString Problem1File;
    bool Problem2Message = false, Problem2Sound = false, Problem2Beep = false;
    QString Problem2File;
    bool Problem3Message = false, Problem3Sound = false, Problem3Beep = false;
    QString Problem3File;
    bool Problem4Message = false, Problem4Sound = false, Problem4Beep = false;
    QString Problem4File;
    bool Event1Sound = false, Event1Beep = false;
    QString Event1File1;
    bool Event1Message = false, Event1Centered = false;
    QString Event1File2;
    bool Event2Sound = false, Event2Beep = false;
    QString Event2File1;
    bool Event2Message = false, Event2Centered = false;
    QString Event2File2;
    bool Event3Sound = false, Event3Beep = false;
    QString Event3File;
    bool Event4Sound = false, Event4Beep = false;
    QString Event4File;
    bool Event5Sound = false, Event5Beep = false;
    QString Event5File;
    bool AutoRun = false;
    bool AutoApp = false;
    QString AppName;
    bool AutoSense1 = false;
    bool AutoSense2 = false;
    bool AutoHook = false;
    bool AutoExit = false;
    qint32 AutoShutdown = 0;
    TMyStringList BeforeExecs; // a command, or an empty text with a delay in seconds as object
    TMyStringList AfterExecs;
    bool BrowseNetwork = false;
    bool DiskInfo = false;
    qint32 TimeDifference = 0;
    qint32 IgnoreDST = 0;
    bool UseUTC = false;
    bool TransferPermissions = false;
    bool TransferOwner = false;
    bool Recycle = false;
    bool TrayIcon1 = false;
    bool SyncSounds = false;
    qint32 OptionsPage = 0;
    cPreviewParameters Preview;
    cLogParameters Log;
    TMyStringList Scheduleds; // empty texts, the schedule entry as object
    qint32 ShowSummary = 0;
    bool ShowExtra = false;
    qint32 SlowDown = 0;
    bool WakeUp = false;
    bool VerifyErrors = false;
    qint32 Retry = 0;
    bool AutoMonitor = false;
    QString SrcUserName;
    QString SrcPassword; // plain here; veiled in files
    QString DestUserName;
    QString DestPassword;
    QString AlternativeLabel;
    bool DirZlib = false;
    bool DirAes = false;
    QString DirAesMnemonic;
    qint32 DirAesStorage = 0;
    QString DirAesKey;
    QString DirAesFileName;
    bool DirAesBinary = false;
    bool DirAesEject = false;
    bool SafeCopy = false;
    bool DirAesShow = false;
    QString DirAesTestFileName;
    bool SizeMode = false;
    qint32 Size1Value = 0;
    qint32 Size1Unit = 0;
    qint32 Size2Value = 0;
    qint32 Size2Unit = 0;
    qint64 DirAesHash = 0;
    bool MonitorPulse = false;
    bool ClearArchiveBit = false;
    bool TrayIcon2 = false;

    // 3. Batch settings
    cBatchParameters Batch;

    // 4. Program-wide settings (settings file only)
    cProgrammParameters Programm;
    QString ViewLogFntName;
    qint32 ViewLogFntSize = 0;
    quint8 ViewLogFntStyle = 0; // cFontStyle bits
    QString ViewLogLastSearch;
    std::array<QString, 10> OldFile;        // 1 to 9, newest first; [0] unused
    std::array<QString, 13> TopFile;        // 1 to 12; [0] unused
    std::array<QString, 13> TopDescription; // 1 to 12; [0] unused
    quint64 LastRun = 0;                    // file time of the last successful run; 0 none
    qint32 Runs = 0;
    cWindowPos MainPos, NetBrowserPos, ViewLogPos, ExpressSetupPos, ViewPos, InfoPos, ListPos, HardcopyPos,
        MultiRenamePos, KeyPos, CopyPos, RunStartedPos, RunFinishedPos, MailCommPos;
    bool MetricSystem = true;

    // 5. Run state (never stored)
    bool IsNew = false;
    bool IsDirty = false;
    bool BatchRunning = false;
    bool SourceAltered = false;
    QString SrcDrive0, DestDrive0, DestDirectory0;
    TMyStringList SearchDirectories0, ExcludeDirectories0, CompareFiles0, EnforceFiles0, DeleteFiles0, ExcludeFiles0;
    TMyStringList SrcDirectories, DestDirectories, SrcDeepestDirectories, DestDeepestDirectories, TransferDirs;
    bool SourceEqualsDestination = false;
    QString CommonDirectory;
    QString ActualDestDirectory;
    quint64 ThresholdDate = 0;
    bool InvertAge = false;
    qint64 MinSize = 0, MaxSize = 0;
    qint64 SrcFree = 0, DestFree = 0, SrcFinal = 0, DestFinal = 0;
    bool SrcLacking = false, DestLacking = false;
    QString SrcString, DestString;
    qint64 TransferSize = 0, DoneSize = 0;
    qint32 ForwardCount = 0, ForwardCountOrphan = 0, ForwardCountPair = 0;
    qint32 SkipCount = 0, SkipCountOrphanSrc = 0, SkipCountOrphanDest = 0, SkipCountPair = 0;
    qint32 DeleteCount = 0, DeleteCountOrphanSrc = 0, DeleteCountOrphanDest = 0, DeleteCountPair = 0;
    qint32 BackwardCount = 0, BackwardCountOrphan = 0, BackwardCountPair = 0;
    // 1 when a run started after midnight counts as the day before, else 0 (days).
    double Midnight = 0.0;
    QByteArray TAK; // key bytes of the current run; wiped and cleared at its end
    QString ThisSrcUserName, ThisSrcPassword, ThisDestUserName, ThisDestPassword;
    bool ThisTouchSrc = false, ThisTouchDest = false;
    bool ThisShowPreview = false, ThisOneLineFiles = false;
    cSortMode ThisSortMode = smPath;
    bool ThisReverseOrder = false;
    bool ThisDoubleModificationsFilter = false;
    qint32 ThisDoubleModificationsDefault = 0;
    bool ThisSizeDifferencesFilter = false;
    qint32 ThisSizeDifferencesDefault = 0;
    bool ThisDifferentPropertiesFilter = false, ThisPathTooLongFilter = false, ThisForwardFilter = false,
         ThisSkipFilter = false, ThisDeleteFilter = false, ThisBackwardFilter = false;
};

extern cParameters Parameters;

// The untitled names and the name of no file.
inline const QString UntitledProfile = QStringLiteral("<untitled>.dvp");
inline const QString UntitledBatch = QStringLiteral("<untitled>.dvb");
inline const QString NoFile = QStringLiteral("<no file>");
