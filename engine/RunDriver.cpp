#include "engine/RunDriver.h"

#include "engine/Candidates.h"
#include "engine/CopyPipeline.h"
#include "engine/DirectoryScan.h"
#include "engine/PairDecisions.h"
#include "engine/RunChecks.h"
#include "engine/RunExecution.h"
#include "engine/Snapshot.h"
#include "foundation/CommandLine.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunLog.h"
#include "foundation/RunPause.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/FileTime.h"
#include "platform/RunFolders.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

void setStep(const QString& text)
{
    UserInterface::instance().setStepLabel(text);
}

void wipeKey(QByteArray& key)
{
    key.fill('\xAA');
    key.clear();
}

// Run copies: the run's own copies of stored settings, which the check dialogs, the preview and the
// login prompt change instead of the profile, and the direction switches of the command line.
void makeRunCopies(cParameters& p)
{
    p.ThisSrcUserName = p.SrcUserName;
    p.ThisSrcPassword = p.SrcPassword;
    p.ThisDestUserName = p.DestUserName;
    p.ThisDestPassword = p.DestPassword;
    p.ThisTouchSrc = p.TouchSrc;
    p.ThisTouchDest = p.TouchDest;
    p.ThisShowPreview = p.ShowPreview;
    p.ThisOneLineFiles = p.Preview.pOneLineFiles;
    p.ThisSortMode = p.SortMode;
    p.ThisReverseOrder = p.ReverseOrder;
    p.ThisDoubleModificationsFilter = p.Preview.pDoubleModificationsFilter;
    p.ThisSizeDifferencesFilter = p.Preview.pSizeDifferencesFilter;
    p.ThisDifferentPropertiesFilter = p.Preview.pDifferentPropertiesFilter;
    p.ThisPathTooLongFilter = p.Preview.pPathTooLongFilter;
    p.ThisForwardFilter = p.Preview.pForwardFilter;
    p.ThisSkipFilter = p.Preview.pSkipFilter;
    p.ThisDeleteFilter = p.Preview.pDeleteFilter;
    p.ThisBackwardFilter = p.Preview.pBackwardFilter;
    p.ThisDoubleModificationsDefault = p.DoubleModificationsDefault;
    p.ThisSizeDifferencesDefault = p.SizeDifferencesDefault;

    struct Override
    {
        const char* text;
        bool touchSrc, touchDest;
    };
    static constexpr Override overrides[] = {
        {"/sync", true, true}, {"/backup", false, true}, {"/restore", true, false}};
    for (const Override& o : overrides) {
        const QString sw = QString::fromLatin1(o.text);
        if (HasSwitchParameter(sw)) {
            p.ThisTouchSrc = o.touchSrc;
            p.ThisTouchDest = o.touchDest;
            MyLog.Write(QStringLiteral("OVERRIDETOUCH"), {sw});
            break;
        }
    }
    MyLog.Write(QStringLiteral("TIMEZONE"));
}

void resolveList(const TMyStringList& from, TMyStringList& to)
{
    to = TMyStringList(true);
    for (qsizetype i = 0; i < from.count(); ++i)
        to.add(ResolveVariables(from[i]));
}

// Variables: the paths and search lists with their variables resolved, for this run only.
void resolveVariables(cParameters& p)
{
    resolveList(p.SearchDirectories, p.SearchDirectories0);
    resolveList(p.ExcludeDirectories, p.ExcludeDirectories0);
    resolveList(p.CompareFiles, p.CompareFiles0);
    resolveList(p.EnforceFiles, p.EnforceFiles0);
    resolveList(p.DeleteFiles, p.DeleteFiles0);
    resolveList(p.ExcludeFiles, p.ExcludeFiles0);
    p.SrcDrive0 = ResolveVariables(p.SrcDrive);
    p.DestDrive0 = ResolveVariables(p.DestDrive);
    p.DestDirectory0 = ResolveVariables(p.DestDirectory);
}

// A size limit in bytes. One too large for 64 bits ends the run as an error: taking it as no
// limit would drop every file for a minimum and still report success.
qint64 sizeLimit(qint64 value, qint64 unit, const char* which)
{
    const std::optional<qint64> size = MakeSize(value, unit);
    if (!size) {
        static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
        const char* unitName = units[unit >= 0 && unit <= 4 ? unit : 2];
        throw std::overflow_error(std::string("Integer overflow: the ") + which + " file size of " +
                                  std::to_string(value) + " " + unitName + " is too large");
    }
    return *size;
}

// Scan filters: the age and size limits of the scan. Dates become file times without a zone shift,
// as the scan compares them with local file times.
void setFilters(cParameters& p)
{
    switch (p.AgeMode & 3) {
    case amNoLimit:
        p.ThresholdDate = 0;
        break;
    case amRelative: {
        const double today = static_cast<double>(QDate(1899, 12, 30).daysTo(VariableSources::now().date()));
        p.ThresholdDate = FileTime::fromDelphi(today - p.Midnight - p.RelativeAge);
        break;
    }
    case amAbsolute:
        p.ThresholdDate = FileTime::fromDelphi(p.AbsoluteAge);
        break;
    case amLastRun:
        p.ThresholdDate = LastRunStamp();
        break;
    }
    p.InvertAge = (p.AgeMode & 4) != 0;
    if (p.SizeMode) {
        p.MinSize = sizeLimit(p.Size1Value, p.Size1Unit, "minimum");
        p.MaxSize = sizeLimit(p.Size2Value, p.Size2Unit, "maximum");
    }
}

// Snapshot read: the snapshot of the last run, read only for a synchronisation that looks its
// one-sided files up. A snapshot that cannot be read is no error: the run decides without it.
void readSnapshot(cParameters& p, bool& fNoSnapshotRead, bool lastRunAhead)
{
    Snapshot = std::make_unique<cSnapshot>();
    if (fStop || !SnapshotWanted())
        return;
    UserInterface& ui = UserInterface::instance();
    setStep(QStringLiteral("Reading snapshot"));
    const QString fileName = SnapshotFileName();
    if (p.ShowExtra) {
        ui.setDetailLabel(fileName);
        if (!ui.shiftHeld())
            RunPause(p.SlowDown);
    }
    const quint32 code = Snapshot->Read(fileName);
    MyLog.Write(QStringLiteral("SNAPSHOTREAD"), {fileName}, code);
    fNoSnapshotRead = code != 0;
    if (!fNoSnapshotRead && Snapshot->StatesDamaged)
        MyLog.Write(QStringLiteral("SNAPSHOTSTATESDAMAGED"), {fileName});
    if (!fNoSnapshotRead && Snapshot->PrintsDamaged)
        MyLog.Write(QStringLiteral("SNAPSHOTPRINTSDAMAGED"), {fileName});
    // A last run that lies in the future deletes nothing where its time judges the one-sided
    // files: by a snapshot without the record of agreed states, or the pairs whose state a
    // damaged record lost. Where the states judge, it decides nothing.
    if (lastRunAhead && !fNoSnapshotRead && SnapshotDecides() && (!Snapshot->KeepsStates || Snapshot->StatesDamaged))
        MyLog.Write(QStringLiteral("LASTRUNAHEAD"), {PrintLastRun(p.LastRun, false), Snapshot->KeepsStates ? 1 : 0});
    // A run in one direction reads it to keep it true to the folders, with its records, and asks
    // its records so that it writes over no conflict.
    if (!fNoSnapshotRead && SnapshotDecides())
        SnapshotLookup = Snapshot.get();
    else if (!fNoSnapshotRead && !Snapshot->WithoutRecord)
        SnapshotRecord = Snapshot.get();
    setStep(QString());
    if (p.ShowExtra)
        ui.setDetailLabel(QString());
}

// Scan: both sides into `Candidates`, then sorted. The snapshot is emptied once every pair is
// decided.
void scan()
{
    Folders.Clear();
    Candidates.Clear();
    if (fStop)
        return;
    setStep(QStringLiteral("Searching"));
    BuildCandidates();
    Snapshot->EndScan();
    if (!Candidates.IsEmpty())
        SortCandidates();
    setStep(QString());
}

// Folders and preview: `Folders` built over the sorted pairs, then the preview when asked for.
void preview(cParameters& p, bool fNothingFound, bool MustSave)
{
    UserInterface& ui = UserInterface::instance();
    setStep(QString());
    MakeFolders();
    if (!fStop && !fNothingFound && p.ThisShowPreview) {
        setStep(QStringLiteral("Showing the preview"));
        CalculateFolders();
        HandleSound(p.Event5Sound, p.Event5Beep, p.Event5File);
        ui.setTrayCancelEnabled(false);
        ui.setCancelHintVisible(false);
        // The window's result decides alone: a print cancelled inside it sets the stop flag too.
        fStop = !ui.showPreview();
        ui.setCancelHintVisible(true);
        ui.setTrayCancelEnabled(true);
        Candidates.Pack();
        // During a batch the profile, not the batch file, is offered for saving. Saving names
        // the saved file as the open one; the batch's names come back afterwards.
        if (MustSave || p.BatchRunning) {
            const QString fileName = p.FileName;
            const QString batchName = p.BatchName;
            const QString lastFile = p.Programm.pLastFile;
            p.FileName = p.ProfileName;
            if (ui.handleDirty())
                p.IsDirty = false;
            else
                fStop = true;
            p.FileName = fileName;
            if (p.BatchRunning) {
                p.BatchName = batchName;
                p.Programm.pLastFile = lastFile;
            }
        }
    }
    setStep(QString());
    ui.setCancelHintVisible(true);
}

// The first half after the start entry, from the run copies to the preview, guarded by the
// caller's exception handler.
void prepareAndScan(cParameters& p, RunStart& start)
{
    p.Midnight = 0.0;
    ResetRunCounters();
    fInterruption = false;
    start.fNothingFound = false;
    start.fNoSnapshotRead = true;
    p.SrcDirectories.clear();
    p.DestDirectories.clear();
    p.SrcDeepestDirectories.clear();
    p.DestDeepestDirectories.clear();
    p.TransferDirs.clear();

    makeRunCopies(p);
    resolveVariables(p);
    const bool lastRunAhead = PrepareLastRun(FileTime::fromDelphi(FileTime::dateTimeToDelphi(VariableSources::now())));
    CheckBeforeScan(p);
    if (!fStop)
        setFilters(p);
    readSnapshot(p, start.fNoSnapshotRead, lastRunAhead);
    scan();
    CheckAfterScan(p, start.fNothingFound);
    preview(p, start.fNothingFound, start.MustSave);
}

} // namespace

cResultType CallUpdate(quint8 cm, cCallType ct, bool MustSave)
{
    cParameters& p = Parameters;
    UserInterface& ui = UserInterface::instance();
    RunStart start;
    const RunFolders::Scope runFolders; // let go when the run ends, however it ends
    start.cm = cm;
    start.ct = ct;
    start.MustSave = MustSave;

    setStep(QStringLiteral("Running profile"));
    ui.setCancelHintVisible(true);
    ui.processEvents();
    wipeKey(p.TAK);
    fStop = fTerminate;
    MyLog.Open();
    if (fStop) {
        // The user declined to run without a log: only the closing steps run.
        start.LogOpened = false;
        return ContinueUpdate(p, start);
    }
    MyLog.Write(QStringLiteral("INIT"), {ct});

    try {
        prepareAndScan(p, start);
    } catch (const std::exception& e) {
        start.Failed = true;
        start.ExceptionMessage = QString::fromUtf8(e.what());
    } catch (...) {
        start.Failed = true;
        start.ExceptionMessage = QStringLiteral("Unknown exception");
    }
    if (start.Failed && Snapshot)
        Snapshot->Clear(); // no lookup of a half-made run may outlive it
    return ContinueUpdate(p, start);
}
