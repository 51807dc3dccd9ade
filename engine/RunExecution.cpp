#include "engine/RunExecution.h"

#include "engine/Candidates.h"
#include "engine/CopyLoop.h"
#include "engine/DirectoryScan.h"
#include "engine/KeyAcquisition.h"
#include "engine/Login.h"
#include "engine/RunProgress.h"
#include "engine/Snapshot.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFigures.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/FileSystem.h"
#include "platform/WinError.h"

#include <QScopedValueRollback>

#include <array>
#include <exception>

namespace {

// The privileges a run that transfers owners asks for, in this order.
const std::array<QString, 3> RunPrivileges = {SE_TAKE_OWNERSHIP_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME};

// What the steps share besides `Parameters`.
struct RunEnd
{
    const RunStart& start;
    bool fPrivilege = false;
    std::array<quint32, 3> privilegeStates{};
    bool copyWindowOpen = false;
};

void step(const QString& label)
{
    UserInterface::instance().setStepLabel(label);
}

// Shows a detail in Info2Lbl and pauses SlowDown milliseconds unless Shift is held.
void showExtra(const cParameters& p, const QString& detail)
{
    if (!p.ShowExtra)
        return;
    UserInterface& ui = UserInterface::instance();
    ui.setDetailLabel(detail);
    if (!ui.shiftHeld())
        RunPause(p.SlowDown);
}

void clearLabels(const cParameters& p)
{
    step(QString());
    if (p.ShowExtra)
        UserInterface::instance().setDetailLabel(QString());
}

// The run figures of the pairs as they stand now (the preview may have changed categories).
void calculateFigures(cParameters& p)
{
    Calculate(p, Candidates, [](const auto& pc) {
        cPairFigures f;
        f.Flags = pc->Flags;
        f.SrcExists = pc->SrcFileInfo.Exists();
        f.SrcSize = pc->SrcFileInfo.Size;
        f.DestExists = pc->DestFileInfo.Exists();
        f.DestSize = pc->DestFileInfo.Size;
        return f;
    });
}

// A directory that is a drive's root is never removed, whatever the profile says.
bool isDriveRoot(const QString& path)
{
    const QString rest = path.mid(ExtractFileDrive(path).size());
    return rest.isEmpty() || rest == QLatin1String("\\");
}

void removeEmptyDirectory(const QString& path)
{
    if (!isDriveRoot(path) && MyDeleteDirectory(path))
        ForgetScannedFolder(path);
}

// Wake-up: the sort entry and the wake-up logins.
void wakeUp(cParameters& p, const RunStart& start)
{
    if (!fStop && !start.fNothingFound)
        MyLog.Write(QStringLiteral("SORT"));
    if (fStop || !p.WakeUp)
        return;
    // Whether the logins worked shows in the steps that follow.
    UserInterface::pumpEvents(true);
    (void)DoLogin(p.DestDrive0, ResolveVariables(p.ThisDestUserName), ResolveVariables(p.ThisDestPassword));
    UserInterface::pumpEvents(true);
    RunPause(1000);
    UserInterface::pumpEvents(true);
    (void)DoLogin(p.SrcDrive0, ResolveVariables(p.ThisSrcUserName), ResolveVariables(p.ThisSrcPassword));
    UserInterface::pumpEvents(true);
    RunPause(1000);
    UserInterface::pumpEvents(true);
}

// Deletion pass: the pairs to delete, before anything is copied. A stop ends the pass after the pair
// at hand, so that nothing more goes once the user has asked to stop.
void deletePairs(cParameters& p)
{
    if (p.DeleteCount <= 0)
        return;
    // The old snapshot lists what this pass deletes. Should the run end before it writes the
    // new one (stopped, killed, crashed, a power cut), the next run would take a deleted file
    // that comes back (restored from the recycle bin with its old time) for one deleted on the
    // other side, and delete it again. So its lists go first, and the next run copies every
    // one-sided file, as a first run does; its record of kept conflicts stays. Where that
    // cannot be written, nothing is deleted.
    if (!fStop && !SnapshotBeforeDeletion())
        return;
    step(QStringLiteral("Searching for files to delete"));
    RunProgress& bar = RunProgress::instance();
    bar.setProgressRange(0, p.DeleteCount);
    bar.setProgressPosition(0);
    bar.setProgressVisible(true);
    int position = 0;
    for (const auto& pc : Candidates) {
        if (fStop)
            break;
        if (!(pc->Flags & cfDelete))
            continue;
        if (pc->SrcFileInfo.Exists()) {
            showExtra(p, p.SrcDrive0 + p.SrcDirectories[pc->Index] + pc->Filen + pc->Ext);
            (void)MyDeleteFile(*pc, false, true);
        }
        if (pc->DestFileInfo.Exists()) {
            showExtra(p, p.DestDrive0 + p.DestDirectories[pc->Index] + pc->Filen + pc->Ext);
            (void)MyDeleteFile(*pc, true, true);
        }
        pc->Flags |= cfDone;
        bar.setProgressPosition(++position);
        UserInterface::pumpEvents();
    }
    clearLabels(p);
    bar.setProgressVisible(false);
    bar.setProgressPosition(0);
}

// The copy pass's privileges: enabled for a run that transfers owners; the end of the work
// restores them.
void enablePrivileges(cParameters& p, RunEnd& run)
{
    if (!p.TransferOwner && !(p.TransferDirProperties && p.ThisTouchDest))
        return;
    bool ok = true;
    for (size_t i = 0; i < RunPrivileges.size() && ok; ++i)
        ok = GetPrivilege(RunPrivileges[i], run.privilegeStates[i]) && SetPrivilege(RunPrivileges[i], true);
    run.fPrivilege = true;
    if (!ok)
        MyLog.Write(QStringLiteral("NOPRIVILEGES"));
}

void restorePrivileges(RunEnd& run)
{
    if (!run.fPrivilege)
        return;
    for (size_t i = 0; i < RunPrivileges.size(); ++i)
        (void)RestorePrivilege(RunPrivileges[i], run.privilegeStates[i]);
    run.fPrivilege = false;
}

// Empty directories: removed, the deepest first; never a drive's root.
void deleteEmptyDirectories(cParameters& p)
{
    if (!p.DeleteEmptySrcDirs && !p.DeleteEmptyDestDirs)
        return;
    step(QStringLiteral("Deleting empty directories"));
    const bool src = p.DeleteEmptySrcDirs && p.ThisTouchSrc;
    const bool dest = p.DeleteEmptyDestDirs && p.ThisTouchDest;
    for (qsizetype i = p.SrcDirectories.count() - 1; i >= 0; --i) {
        if (src)
            removeEmptyDirectory(p.SrcDrive0 + p.SrcDirectories[i]);
        if (dest && i < p.DestDirectories.count())
            removeEmptyDirectory(p.DestDrive0 + p.DestDirectories[i]);
    }
    if (dest) {
        removeEmptyDirectory(p.DestDrive0 + p.ActualDestDirectory);
        removeEmptyDirectory(p.DestDrive0 + p.DestDirectory0);
    }
    step(QString());
}

// Directories made: the leaf directories of one side made on the other.
void createDirectories(cParameters& p)
{
    if (!p.CreateAllSrcDirs && !p.CreateAllDestDirs)
        return;
    step(QStringLiteral("Creating directories"));
    // Unsorted lists: entry i of one side belongs to entry i of the other.
    TMyStringList srcLeaves, destLeaves;
    GetDeepestDirectories(p.SrcDirectories, srcLeaves);
    for (qsizetype i = 0; i < srcLeaves.count(); ++i)
        destLeaves.add(BuildOpposite(srcLeaves[i], p.CommonDirectory, p.ActualDestDirectory));
    p.SrcDeepestDirectories = srcLeaves;
    p.DestDeepestDirectories = destLeaves;
    const auto create = [&p](const QString& from, const QString& to) {
        if (FileSystem::directoryExists(to) || !FileSystem::directoryExists(from))
            return;
        showExtra(p, to);
        (void)MyForceDirectories(to, from);
    };
    for (qsizetype i = 0; i < p.SrcDeepestDirectories.count() && i < p.DestDeepestDirectories.count(); ++i) {
        if (fStop)
            break;
        const QString& destDir = p.DestDeepestDirectories[i];
        if (destDir.isEmpty())
            continue; // the mapping failed and was reported
        const QString srcLeaf = p.SrcDrive0 + p.SrcDeepestDirectories[i];
        const QString destLeaf = p.DestDrive0 + destDir;
        if (p.CreateAllDestDirs && p.ThisTouchDest)
            create(srcLeaf, destLeaf);
        if (p.CreateAllSrcDirs && p.ThisTouchSrc)
            create(destLeaf, srcLeaf);
    }
    clearLabels(p);
}

// Directory properties: stamps, security and attributes of the source directories given to their
// destination counterparts. Only logged; no boxes.
void transferDirectoryProperties(cParameters& p)
{
    if (!p.TransferDirProperties || !p.ThisTouchDest)
        return;
    step(QStringLiteral("Transferring directory properties"));
    for (qsizetype i = 0; i < p.TransferDirs.count(); ++i) {
        const QString opposite = BuildOpposite(p.TransferDirs[i], p.CommonDirectory, p.ActualDestDirectory);
        if (opposite.isEmpty())
            continue;
        const QString from = p.SrcDrive0 + p.TransferDirs[i];
        const QString to = p.DestDrive0 + opposite;
        if (!FileSystem::directoryExists(from) || !FileSystem::directoryExists(to))
            continue;
        showExtra(p, from + QStringLiteral(" to ") + to);
        const cValues paths{from, nullptr, nullptr, nullptr, to};

        quint64 creation = 0, lastAccess = 0, lastWrite = 0;
        quint32 code = FileSystem::getTimes(from, creation, lastAccess, lastWrite);
        if (code == 0)
            code = FileSystem::setTimes(to, lastAccess, lastWrite);
        if (code == 0) {
            MyLog.Write(QStringLiteral("STAMPSCOPIEDFORWARD"), paths);
        } else {
            MyLog.Write(QStringLiteral("STAMPSNOTCOPIED"), paths, code);
            ++cError;
        }

        bool secondFile = false;
        code = TransferSecurity(from, to, true, true, secondFile);
        if (code == 0) {
            MyLog.Write(QStringLiteral("PROPERTIESCOPIEDFORWARD"), paths);
            ++cPropsForward;
        } else {
            MyLog.Write(QStringLiteral("PROPERTIESNOTCOPIED"), paths, code);
            ++cError;
        }

        quint32 attributes = 0;
        code = FileSystem::getAttributes(from, attributes);
        if (code == 0)
            code = FileSystem::setAttributes(to, attributes);
        if (code == 0) {
            MyLog.Write(QStringLiteral("ATTRIBUTESCOPIEDFORWARD"), paths);
        } else {
            MyLog.Write(QStringLiteral("ATTRIBUTESNOTCOPIED"), paths, code);
            ++cError;
        }
        UserInterface::pumpEvents();
    }
    clearLabels(p);
}

void freeRunLists(cParameters& p)
{
    Candidates.Clear();
    Folders.Clear();
    p.SrcDirectories.clear();
    p.DestDirectories.clear();
}

void freeResolvedLists(cParameters& p)
{
    p.SearchDirectories0.clear();
    p.ExcludeDirectories0.clear();
    p.CompareFiles0.clear();
    p.EnforceFiles0.clear();
    p.DeleteFiles0.clear();
    p.ExcludeFiles0.clear();
}

// End of the work: privileges back, the lists freed, the snapshot written, the destination ejected.
// Returns the result of the run.
cResultType finish(cParameters& p, RunEnd& run)
{
    restorePrivileges(run);
    // The conflicts the run kept go into the new snapshot: taken before the run's lists go. A run
    // that read no snapshot gets its empty one here, which is written below.
    if (SnapshotWanted() && !Snapshot)
        Snapshot = std::make_unique<cSnapshot>();
    const bool wanted = SnapshotKept();
    if (wanted)
        Snapshot->NoteKeptConflicts();
    freeRunLists(p);
    // A run that found nothing to do writes the snapshot again only when the one it read no
    // longer describes the folders (a file gone from both sides, a new one on both, a kept
    // conflict whose sides are equal now): else a file that was deleted on both sides and comes
    // back on one (restored with its old time) would be taken for one deleted on the other. Only
    // a run that decides by it told it which pairs it looked at. A run whose only pairs were
    // conflicts kept as the file keeps them did nothing either.
    const bool quietAndMatching = wanted && !run.start.fNoSnapshotRead && SnapshotDecides() &&
                                  (run.start.fNothingFound || Snapshot->LeftOnlyUnchangedConflicts()) &&
                                  Snapshot->MatchesFolders();
    bool replaced = false;
    if (!fStop && wanted && !quietAndMatching) {
        step(QStringLiteral("Writing snapshot"));
        RescanForSnapshot(p);
        const quint32 code = Snapshot->Write(SnapshotFileName());
        MyLog.Write(QStringLiteral("SNAPSHOTWRITTEN"), {SnapshotFileName()}, code);
        replaced = code == 0;
        // A run that could not record its state did not succeed.
        if (code != 0 && !fStop)
            ++cError;
        step(QString());
        p.SrcDirectories.clear();
        p.DestDirectories.clear();
    } else if (fStop && wanted && cDelete > 0) {
        MyLog.Write(QStringLiteral("SNAPSHOTWRITTEN"), {SnapshotFileName()}, WinError::RequestAborted);
    }
    // Once the run deleted files, a snapshot that still lists them must not stay (see
    // deletePairs): when no new one replaces it, its lists go.
    if (wanted && !replaced && cDelete > 0)
        (void)SnapshotBeforeDeletion();
    Snapshot.reset();
    SnapshotLookup = nullptr;
    SnapshotRecord = nullptr;
    ForgetScannedFolders();
    Candidates.Clear();
    Folders.Clear();

    if (p.EjectDisk)
        (void)EjectRemovableDisk(p.DestDrive0);

    cResultType result = rtOK;
    if (fStop) {
        MyLog.Write(QStringLiteral("CANCELED"));
        result = rtCancel;
    }
    if (cError > 0)
        result = rtError;
    freeResolvedLists(p);
    MyLog.Write(QStringLiteral("SUMMARY"));
    return result;
}

// The second half from the wake-up to the end of the work.
cResultType work(cParameters& p, RunEnd& run)
{
    const bool nothingFound = run.start.fNothingFound;
    wakeUp(p, run.start);
    if (!fStop && !nothingFound) {
        calculateFigures(p);
        deletePairs(p);
    }
    if (!fStop && !nothingFound && p.DirAes && HasCopiesToDo())
        fStop = GAK(p);
    UserInterface::instance().setCancelHintVisible(false);
    if (!fStop && !nothingFound) {
        step(QStringLiteral("Copying"));
        enablePrivileges(p, run);
        CopyPairs(p, run.copyWindowOpen);
    }
    if (!fStop && !nothingFound && p.Verify)
        VerifyPairs(p, run.copyWindowOpen);
    UserInterface::instance().setCancelHintVisible(true);
    if (!fStop)
        deleteEmptyDirectories(p);
    if (!fStop)
        createDirectories(p);
    if (!fStop)
        transferDirectoryProperties(p);
    return finish(p, run);
}

// The exception path: reported, counted, and the run's objects let go.
cResultType failed(cParameters& p, RunEnd& run, const QString& message)
{
    UserInterface& ui = UserInterface::instance();
    MyLog.Write(QStringLiteral("GENERALERROR"), {message});
    (void)UserInterface::askProblem(QStringLiteral("GENERALERROR"), {message});
    if (run.copyWindowOpen) {
        ui.closeCopyWindow();
        run.copyWindowOpen = false;
        UserInterface::pumpEvents(true);
    }
    ++cError;
    // Nothing of this run is needed any more; the snapshot is not written after a failure.
    restorePrivileges(run);
    Snapshot.reset();
    SnapshotLookup = nullptr;
    SnapshotRecord = nullptr;
    ForgetScannedFolders();
    freeRunLists(p);
    freeResolvedLists(p);
    return rtError;
}

// Closing: the end entry, the log closed and cut, the key wiped, the temporary folder gone.
void closeRun(cParameters& p, const RunStart& start, bool endEntry)
{
    if (endEntry)
        MyLog.Write(QStringLiteral("EXIT"), {start.cm});
    MyLog.Close();
    if (p.Log.lAvailable && p.Log.lLimit) {
        step(QStringLiteral("Cutting log"));
        (void)MyLog.Cut();
        step(QString());
    }
    p.TAK.fill(static_cast<char>(0xAA));
    p.TAK.clear();
    const QString temp = MyGetTempPath(false);
    if (!temp.isEmpty())
        DelTree(temp);
}

} // namespace

void RescanForSnapshot(cParameters& p)
{
    RunProgress& progress = RunProgress::instance();
    progress.setProgressRange(0, static_cast<int>(p.SearchDirectories0.count()));
    progress.setProgressPosition(0);
    progress.setProgressVisible(true);
    Candidates.Clear();
    p.SrcDirectories.clear();
    p.DestDirectories.clear();
    if (fStop)
        return;
    // The rescan's counts are not the run's. It lists what is there now: every one-sided file
    // becomes a plain pair, with no lookup in the old snapshot. It lists as a synchronisation
    // does after a run in one direction too, which would leave out the pairs it has nothing to
    // do for.
    const QScopedValueRollback<qint32> dirsSearched(cDirsSearched);
    const QScopedValueRollback<qint32> filesExamined(cFilesExamined);
    const QScopedValueRollback<cSnapshotLookup*> lookup(SnapshotLookup, nullptr);
    const QScopedValueRollback<bool> touchSrc(p.ThisTouchSrc, true), touchDest(p.ThisTouchDest, true);
    ScanSearchDirectories(true);
    if (p.ShowExtra)
        UserInterface::instance().setDetailLabel(QString());
    UserInterface::pumpEvents(true);
}

cResultType ContinueUpdate(cParameters& p, const RunStart& start)
{
    if (!start.LogOpened) {
        closeRun(p, start, false);
        return rtCancel;
    }
    RunEnd run{start};
    cResultType result = rtError;
    if (start.Failed) {
        result = failed(p, run, start.ExceptionMessage);
    } else {
        try {
            result = work(p, run);
        } catch (const std::exception& e) {
            result = failed(p, run, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            result = failed(p, run, QStringLiteral("Unknown exception"));
        }
    }
    try {
        closeRun(p, start, true);
    } catch (...) {
        // The log could not be closed in order; the result stands.
    }
    // A run whose record is not in the log (a full disk) did not succeed as far as anyone can
    // tell; errors outrank a cancellation.
    if (MyLog.WriteError() != 0)
        result = rtError;
    return result;
}
