#include "engine/CopyLoop.h"

#include "engine/Candidates.h"
#include "engine/CopyAhead.h"
#include "engine/CopyPipeline.h"
#include "engine/DirectoryScan.h"
#include "engine/Interruption.h"
#include "engine/RunExecution.h"
#include "engine/Snapshot.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunPause.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/TimeServices.h"
#include "foundation/UserInterface.h"
#include "platform/DosAttrib.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/OpenFileLimit.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

constexpr quint32 ChangeableAttributes = FileAttribute::ReadOnly | FileAttribute::Hidden | FileAttribute::System;

// The texts of one side of a pair: empty when the side does not exist.
struct SideTexts
{
    QString size, date, time;
};

SideTexts sideTexts(const cFileInfo& info, FileTexts& texts)
{
    if (!info.Exists())
        return {};
    // The pair's time is already in the zone the profile compares in: printed as it is.
    SideTexts side{texts.size(info.Size), {}, {}};
    texts.stamp(info.LastWriteTime, side.date, side.time);
    return side;
}

// The working values of one pass over a pair; From is the side copied, To the side written.
struct Pass
{
    cCandidate* pc = nullptr;
    bool forward = true;
    QString name;
    QString srcDir, srcPath, destDir, destPath;
    SideTexts src, dest;
    QString fromDir, fromPath, toDir, toPath;
    SideTexts from, to;
    cFileInfo* fromInfo = nullptr;
    cFileInfo* toInfo = nullptr;
    qint64 expectedSize = 0;
    qint32 zip = 0, crypt = 0;

    cValues eight(bool sourceFirst = false) const
    {
        if (sourceFirst)
            return {srcPath, src.size, src.date, src.time, destPath, dest.size, dest.date, dest.time};
        return {fromPath, from.size, from.date, from.time, toPath, to.size, to.date, to.time};
    }
    UserInterface::PairTexts texts() const
    {
        return {fromDir, name, from.size, from.date, from.time, toDir, name, to.size, to.date, to.time};
    }
};

// The two folders of the pairs of one folder index, built once for all its pairs, and the
// texts of their sides.
class FolderPlaces
{
public:
    FileTexts texts;

    void at(const cParameters& p, qint32 index)
    {
        if (index == m_index)
            return;
        m_index = index;
        srcDir = p.SrcDrive0 + p.SrcDirectories[index];
        destDir = p.DestDrive0 + p.DestDirectories[index];
    }
    QString srcDir, destDir;

private:
    qint32 m_index = -1;
};

// The paths of a pair as a copy made ahead was given them: From and To.
struct StagedPaths
{
    QString from, to;
};

// The copy's attributes go on the new file in the pipeline unless owner and permissions are
// transferred after it: those come first and the attributes last, so that a read-only source
// gives a read-only copy.
bool attributesOnNewFile(const cParameters& p)
{
    return !p.TransferPermissions && !p.TransferOwner;
}

// The working values of a pass over the pair; the folders come from `folders`, the paths from
// `staged` when a copy made ahead already built them.
Pass makePass(const cParameters& p, cCandidate* pc, FolderPlaces& folders, StagedPaths* staged = nullptr)
{
    Pass w;
    w.pc = pc;
    w.forward = !(pc->Flags & cfBackward);
    folders.at(p, pc->Index);
    w.name = pc->Filen + pc->Ext;
    w.srcDir = folders.srcDir;
    w.destDir = folders.destDir;
    if (staged && !(pc->Flags & cfCaseFolded)) {
        w.srcPath = std::move(w.forward ? staged->from : staged->to);
        w.destPath = std::move(w.forward ? staged->to : staged->from);
    } else {
        w.srcPath = w.srcDir + w.name;
        // A destination named differently only in case is the same file to Windows: it is
        // written under its own name, not beside it.
        w.destPath = w.destDir + ((pc->Flags & cfCaseFolded) ? ExistingName(w.destDir, w.name) : w.name);
    }
    w.src = sideTexts(pc->SrcFileInfo, folders.texts);
    w.dest = sideTexts(pc->DestFileInfo, folders.texts);
    if (w.forward) {
        w.fromDir = w.srcDir, w.fromPath = w.srcPath, w.from = w.src, w.fromInfo = &pc->SrcFileInfo;
        w.toDir = w.destDir, w.toPath = w.destPath, w.to = w.dest, w.toInfo = &pc->DestFileInfo;
        w.zip = p.DirZlib ? 1 : 0;
        w.crypt = p.DirAes ? 1 : 0;
    } else {
        w.fromDir = w.destDir, w.fromPath = w.destPath, w.from = w.dest, w.fromInfo = &pc->DestFileInfo;
        w.toDir = w.srcDir, w.toPath = w.srcPath, w.to = w.src, w.toInfo = &pc->SrcFileInfo;
        w.zip = p.DirZlib ? 2 : 0;
        w.crypt = p.DirAes ? 2 : 0;
    }
    w.expectedSize = w.fromInfo->Size;
    return w;
}

// The size a pair copies: the source's forward, the destination's backward.
qint64 fromSize(const cCandidate& pc)
{
    return (pc.Flags & cfBackward) ? pc.DestFileInfo.Size : pc.SrcFileInfo.Size;
}

bool isCopy(const cCandidate& pc)
{
    return pc.Flags & (cfForward | cfBackward);
}

void setCategory(cCandidate& pc, quint16 category)
{
    pc.Flags = static_cast<quint16>((pc.Flags & ~cfCategory) | category);
}

// A failed transfer of a property: logged, asked about, counted. True to try again.
bool transferFailed(const QString& key, const Pass& w, quint32 code)
{
    MyLog.Write(key, w.eight(), code);
    const qint32 answer = UserInterface::askProblem(key, {w.fromPath, w.toPath}, code);
    ++cError;
    if (answer == mrCancel)
        fStop = true;
    return answer == mrYes;
}

// One try of giving the copy all times of the From file: those the copy's contents belong to
// when the pipeline saw them, else those the file has now.
quint32 copyAllTimes(const Pass& w, const CopyFinish& finish)
{
    if (finish.LastWriteTime != 0)
        return FileSystem::setTimes(w.toPath, finish.LastAccessTime, finish.LastWriteTime);
    quint64 creation = 0, lastAccess = 0, lastWrite = 0;
    quint32 code = FileSystem::getTimes(w.fromPath, creation, lastAccess, lastWrite);
    if (code == 0)
        code = FileSystem::setTimes(w.toPath, lastAccess, lastWrite);
    return code;
}

// One try of giving the copy the From side's recorded last-write time.
quint32 copyRecordedTime(const cParameters& p, const Pass& w, quint32 lastCode)
{
    const quint64 recorded = w.fromInfo->LastWriteTime;
    if ((recorded >> 32) == 0 || (recorded & 0xFFFFFFFFu) == 0)
        return lastCode ? lastCode : WinError::InvalidParameter;
    return FileSystem::setTimes(w.toPath, 0, p.UseUTC ? recorded : FileTime::toUtc(recorded));
}

// The date-time stamps of a copied file. The pipeline's own setting of the times (its code 0:
// done, nothing more to do) counts as the first try.
void transferStamps(const cParameters& p, const Pass& w, const CopyFinish& finish)
{
    const quint32 PipelineCode = finish.StampCode;
    if (PipelineCode == 0)
        return;
    bool pipelineTried = PipelineCode != 1;
    quint32 code = PipelineCode;
    for (;;) {
        bool done = false;
        for (int t = pipelineTried ? 1 : 0; t < 4 && !done; ++t) {
            RunPause(t * 1000);
            code = copyAllTimes(w, finish);
            done = code == 0;
        }
        pipelineTried = false;
        for (int t = 0; t < 4 && !done; ++t) {
            RunPause(t * 1000);
            code = copyRecordedTime(p, w, code);
            done = code == 0;
        }
        if (done || !transferFailed(QStringLiteral("STAMPSNOTCOPIED"), w, code))
            return;
    }
}

// Owner and permissions of a file or of a pair that differs only in its properties.
void transferSecurity(const cParameters& p, const Pass& w)
{
    if (!p.TransferPermissions && !p.TransferOwner)
        return;
    for (;;) {
        bool secondFile = false;
        const quint32 code = TransferSecurity(w.fromPath, w.toPath, p.TransferPermissions, p.TransferOwner, secondFile);
        if (code == 0) {
            MyLog.Write(w.forward ? QStringLiteral("PROPERTIESCOPIEDFORWARD")
                                  : QStringLiteral("PROPERTIESCOPIEDBACKWARD"),
                        w.eight());
            ++(w.forward ? cPropsForward : cPropsBackward);
            return;
        }
        if (!transferFailed(QStringLiteral("PROPERTIESNOTCOPIED"), w, code))
            return;
    }
}

// The To file gets the From file's recorded attributes; a success writes no entry.
void transferAttributes(const Pass& w)
{
    for (;;) {
        const quint32 code = FileSystem::setAttributes(w.toPath, w.fromInfo->Attributes);
        if (code == 0 || !transferFailed(QStringLiteral("ATTRIBUTESNOTCOPIED"), w, code))
            return;
    }
}

void clearArchiveBit(const Pass& w)
{
    quint32 attributes = 0;
    quint32 code = FileSystem::getAttributes(w.fromPath, attributes);
    if (code == 0 && (attributes & FileAttribute::Archive))
        code = FileSystem::setAttributes(w.fromPath, attributes & ~FileAttribute::Archive);
    if (code != 0) {
        MyLog.Write(QStringLiteral("ARCHIVEBITNOTCLEARED"), {w.fromPath}, code);
        ++cError;
    }
}

// After a successful copy: the figures, the log, the bits and the properties of the copy.
void copySucceeded(cParameters& p, Pass& w, qint64 size, const CopyFinish& finish)
{
    cCandidate& pc = *w.pc;
    if (size != w.expectedSize) {
        p.TransferSize += size - w.expectedSize;
        p.DoneSize += size - w.expectedSize;
        w.fromInfo->Size = size;
        // The time the copied contents belong to, as the pipeline saw it.
        quint64 stamp = 0;
        if (finish.LastWriteTime != 0) {
            stamp = p.UseUTC ? finish.LastWriteTime : FileTime::toLocal(finish.LastWriteTime);
        } else {
            GetFileStamp(w.fromPath, stamp);
            if (stamp != 0 && p.UseUTC)
                stamp = FileTime::toUtc(stamp);
        }
        w.fromInfo->LastWriteTime = stamp;
        FileTexts texts;
        w.from = sideTexts(*w.fromInfo, texts);
        pc.Stamp = stamp;
    }
    MyLog.Write(w.forward ? QStringLiteral("FILECOPIEDFORWARD") : QStringLiteral("FILECOPIEDBACKWARD"), w.eight());
    // The two sides agree at the state the copy left them in, not at what a later look finds.
    if (finish.WantState && finish.CopyWriteTime != 0 && finish.LastWriteTime != 0 && Snapshot) {
        const qint64 fromSize = finish.SourceSize, toSize = finish.CopySize;
        const quint64 fromTime = finish.LastWriteTime, toTime = finish.CopyWriteTime;
        cAgreedState state{fromSize, fromTime, toSize, toTime};
        state.SrcPrint = finish.SourcePrint;
        state.DestPrint = finish.CopyPrint;
        if (!w.forward) {
            std::swap(state.SrcSize, state.DestSize);
            std::swap(state.SrcTime, state.DestTime);
            std::swap(state.SrcPrint, state.DestPrint);
        }
        Snapshot->NoteCopy(pc, state);
    }
    p.DoneSize += w.fromInfo->Size;
    ++(w.forward ? cForward : cBackward);
    pc.Flags |= cfDone;
    if (p.Verify)
        pc.Flags |= cfVerify;

    // Archive and system as the copy read them from its source, where the scan did not.
    if (finish.ReadDosBits && finish.SetAttributes)
        w.fromInfo->Attributes = finish.Attributes;
    // The copy's attributes are set once, to the From side's: clearing them first would only
    // cost calls on a file that is new anyway. Not again when the pipeline set them on the new
    // file (attributesOnNewFile).
    transferStamps(p, w, finish);
    if (fStop)
        return;
    transferSecurity(p, w);
    if (fStop)
        return;
    if (finish.AttributesCode != 0)
        transferAttributes(w);
    if (fStop)
        return;
    if (p.ClearArchiveBit)
        clearArchiveBit(w);
}

// The folder of `Folders` whose pairs enclose the index, or nullptr.
const cFolder* folderOf(qint32 index)
{
    for (const auto& f : Folders) {
        if (f->First <= index && index <= f->Last)
            return f.get();
    }
    return nullptr;
}

// Carries out an answer of the interruption dialog for the pair at `index`.
void applyAnswer(cParameters& p, qint32 answer, qint32 index, cWorkMode mode, const Pass& w)
{
    const auto giveUp = [&p, mode](cCandidate& pc) {
        if (mode == wmCopy) {
            if (isCopy(pc))
                p.TransferSize -= fromSize(pc);
            setCategory(pc, cfSkip);
        } else if (pc.Flags & cfVerify) {
            p.TransferSize -= fromSize(pc);
            pc.Flags &= static_cast<quint16>(~cfVerify);
        }
    };
    const auto giveUpRange = [&](qint32 last) {
        for (qint32 j = index; j <= last && j < Candidates.Count(); ++j)
            giveUp(*Candidates[j]);
    };
    cCandidate& pc = *Candidates[index];
    switch (answer) {
    case iaRetry:
        --cError;
        MyLog.Write(QStringLiteral("MANUALRETRY"));
        break;
    case iaNextFile:
        giveUp(pc);
        break;
    case iaNextFolder:
        if (const cFolder* folder = folderOf(index)) {
            giveUpRange(folder->Last);
        } else {
            MyLog.Write(QStringLiteral("CURRENTFOLDERNOTFOUND"));
            (void)UserInterface::askProblem(QStringLiteral("CURRENTFOLDERNOTFOUND"));
            ++cError;
            giveUp(pc);
        }
        break;
    case iaEnd:
        giveUpRange(Candidates.Count() - 1);
        break;
    case iaDelete:
        p.TransferSize -= fromSize(pc);
        if (mode == wmCopy) {
            setCategory(pc, cfDelete);
        } else {
            // The copy is deleted: the destination side of a forward pair, the source side of a
            // backward one.
            if (SnapshotBeforeDeletion())
                (void)MyDeleteFile(pc, w.forward, false, false);
            pc.Flags &= static_cast<quint16>(~cfVerify);
        }
        break;
    case iaQuit:
        fStop = true;
        break;
    default:
        break;
    }
}

// A failed copy or comparison, once the automatic retries are used up: logged, counted,
// asked about when the profile or the user wants that, and the answer carried out.
void pairFailed(cParameters& p, const Pass& w, qint32 index, cWorkMode mode, quint32 code, const QString& key,
                const cValues& values)
{
    UserInterface& ui = UserInterface::instance();
    ui.setCopyTimerBlocked(true);
    MyLog.Write(key, values, code);
    ++cError;
    HandleSound(p.Problem4Sound, p.Problem4Beep, p.Problem4File);
    qint32 answer = iaNextFile;
    // A program asked to end from outside (SIGTERM at logout, say) waits for nobody: the box
    // takes the answer that ends the run. A stop asked for in the program's own windows asks.
    if (fTerminate) {
        answer = iaQuit;
    } else if (p.Problem4Message || fInterruption) {
        if (mode == wmCopy)
            answer = ShowInterruption(w.fromDir, w.name, w.from.size, w.from.date, w.from.time, w.toDir, w.name,
                                      w.to.size, w.to.date, w.to.time, wmCopy, code);
        else
            answer = ShowInterruption(w.fromDir, w.name, QString(), QString(), QString(), w.toDir, w.name, QString(),
                                      QString(), QString(), wmVerify, code);
    }
    applyAnswer(p, answer, index, mode, w);
    UserInterface::pumpEvents(true);
    fInterruption = false;
    ui.setCopyTimerBlocked(false);
}

// Deletes the existing sides of a pair in the category delete, the source first.
void deletePair(cCandidate& pc)
{
    if (!SnapshotBeforeDeletion())
        return;
    if (pc.SrcFileInfo.Exists())
        (void)MyDeleteFile(pc, false, true);
    if (pc.DestFileInfo.Exists())
        (void)MyDeleteFile(pc, true, true);
}

// Gives the target of a pass, while it is still the file listed, the attributes `attributes`.
// A change the run makes itself moves the file's change time: the pair takes the new change
// tag, so that its own change does not count as a change since the listing (the copy, or its
// retry, would refuse the target). A file that is no longer the one listed is not touched.
bool setTargetAttributes(const Pass& w, quint32 attributes)
{
    cFileInfo& info = *w.toInfo;
    if (ChangedSinceListed(w.toPath, info.LastWriteTime, info.Size, w.zip != 1, info.ChangeTag) ||
        FileSystem::setAttributes(w.toPath, attributes) != 0)
        return false;
    FindRecord record;
    if (info.ChangeTag != 0 && FileSystem::getInfo(w.toPath, record) == 0)
        info.ChangeTag = record.changeTag;
    return true;
}

// The target's read-only, hidden and system attributes that the profile allows to change are
// removed before the copy. Returns the target's attributes as they now are.
quint32 prepareTarget(const cParameters& p, const Pass& w, bool& changed)
{
    const quint32 recorded = w.toInfo->Attributes;
    const quint32 allowed = recorded & ChangeableAttributes & static_cast<quint32>(p.Attributes);
    changed = false;
    if (allowed == 0 || !w.toInfo->Exists())
        return recorded;
    const quint32 attributes = recorded & ~allowed;
    if (!setTargetAttributes(w, attributes))
        return recorded;
    changed = true;
    return attributes;
}

// Whether the run's copies tell the snapshot the state they leave their pairs in (the run keeps
// a snapshot with the states at which pairs agreed).
bool copiesNoteStates()
{
    return Snapshot && SnapshotKept();
}

// What a copy from `from` to `to` is to get, and what the scan knows of them; `wantState`: the
// state the copy leaves the pair in is wanted (copiesNoteStates).
CopyFinish copyFinish(const cParameters& p, const cCandidate& pc, const cFileInfo& from, const cFileInfo& to,
                      bool dosBitsScanned, bool wantState)
{
    CopyFinish finish;
    finish.WantState = wantState;
    finish.WantPrints =
        wantState && Snapshot && Snapshot->PrintsWanted(pc, from.LastWriteTime, !(pc.Flags & cfBackward));
    finish.SetAttributes = attributesOnNewFile(p);
    finish.Attributes = from.Attributes;
    finish.NewTarget = !to.Exists();
    finish.ReadDosBits = !dosBitsScanned;
    finish.KnownSize = from.Size;
    finish.KnownChangeTag = from.ChangeTag;
    if (to.Exists()) {
        finish.TargetWriteTime = to.LastWriteTime;
        finish.TargetSize = to.Size;
        finish.TargetChangeTag = to.ChangeTag;
    }
    return finish;
}

// A folder and a file's name and extension as one path, built in one allocation.
QString joined(const QString& folder, const QString& name, const QString& extension)
{
    QString path;
    path.reserve(folder.size() + name.size() + extension.size());
    path.append(folder).append(name).append(extension);
    return path;
}

// Copies made ahead: at most this many pairs or bytes wait to be taken. Each holds its
// temporary file open, so the pairs are also a small share of the open-file limit.
constexpr int AheadPairs = 64;
constexpr qint64 AheadBytes = 16 * 1024 * 1024;

// A pair whose copy can be made ahead: a plain copy of contents in one piece.
bool stageable(const cParameters& p, const cCandidate& pc)
{
    if (pc.Flags & (cfDone | cfSkip | cfDelete))
        return false;
    return isCopy(pc) && (pc.Flags & cfContents) && !p.DirZlib && !p.DirAes && fromSize(pc) <= CopyBlockSize;
}

// Stages the copies of the pairs after the one in hand, in the loop's order, as far as the
// bounds allow. The loop makes and logs a missing folder in its own turn; until then the new
// files of that folder are made without a name in the nearest folder above it that exists
// (on the same file system, so that the loop can link them into the folder once made), where
// the profile makes missing folders on that side. Else a pair whose folder does not exist yet
// waits, and the pairs after it with it (folderMade).
class Stager
{
public:
    Stager(const cParameters& p, CopyAhead& ahead)
        : m_p(p), m_ahead(ahead), m_aheadPairs(OpenFileLimit::share(AheadPairs))
    {
    }

    void topUp(qint32 after)
    {
        if (!m_ahead.enabled())
            return;
        // Once the loop is past a missing folder's first pair in another folder, look again.
        if (m_missingIndex >= 0 && after > m_missingAt && Candidates[after]->Index != m_missingIndex)
            m_missingIndex = -1;
        m_next = std::max(m_next, after + 1);
        while (m_next < Candidates.Count() && m_ahead.count() < m_aheadPairs && m_ahead.bytes() < AheadBytes) {
            const cCandidate& pc = *Candidates[m_next];
            if (!stageable(m_p, pc)) {
                ++m_next;
                continue;
            }
            const bool forward = !(pc.Flags & cfBackward);
            m_folders.at(m_p, pc.Index);
            const QString& fromDir = forward ? m_folders.srcDir : m_folders.destDir;
            const QString& toDir = forward ? m_folders.destDir : m_folders.srcDir;
            const cFileInfo& from = forward ? pc.SrcFileInfo : pc.DestFileInfo;
            const cFileInfo& to = forward ? pc.DestFileInfo : pc.SrcFileInfo;
            if (pc.Index != m_folderIndex) {
                // A missing folder is looked for once. The look is for the exact name only: the
                // loop's making of the folder looks for it in another case, right before making it.
                if (pc.Index == m_missingIndex)
                    break;
                m_stageFolder.clear();
                const bool makes = forward ? m_p.CreateDestDirs : m_p.CreateSrcDirs;
                // A folder in a folder found missing is missing too (or made meanwhile by
                // another program, which the loop's making of it finds): not looked for.
                if (makes)
                    m_stageFolder = m_above.value(parentOf(toDir));
                if (!m_stageFolder.isEmpty() || !FileSystem::directoryExistsExactly(toDir)) {
                    if (makes && m_stageFolder.isEmpty())
                        m_stageFolder = existingAbove(toDir);
                    if (m_stageFolder.isEmpty()) {
                        m_missingIndex = pc.Index;
                        m_missingAt = m_next;
                        break;
                    }
                    remember(toDir, m_stageFolder);
                    m_missing.insert(pc.Index);
                } else {
                    m_existing.insert(pc.Index);
                }
                m_folderIndex = pc.Index;
            }
            if (!m_stageFolder.isEmpty() && to.Exists()) {
                // Only new files go elsewhere: this one waits for its folder as before.
                m_missingIndex = pc.Index;
                m_missingAt = m_next;
                m_folderIndex = -1;
                break;
            }
            ++m_next;
            m_ahead.stage(&pc, joined(fromDir, pc.Filen, pc.Ext), joined(toDir, pc.Filen, pc.Ext), from.Size,
                          m_p.SafeCopy, copyFinish(m_p, pc, from, to, m_dosBitsScanned, m_notesStates), m_stageFolder);
        }
        m_ahead.release();
    }

    // Whether the target folder of the pairs of `index` was found to exist while staging.
    bool foundFolder(qint32 index) const { return m_existing.contains(index); }
    // Whether it was found missing while staging: its making looks for it anyway.
    bool foundMissing(qint32 index) const { return m_missing.contains(index); }

    // The loop made the folder of the pair `at`.
    void folderMade(qint32 at)
    {
        if (Candidates[at]->Index == m_missingIndex)
            m_missingIndex = -1;
        topUp(at);
    }

private:
    // The nearest folder above the missing folder `folder` that exists, or empty. The folders
    // found missing are remembered with theirs: the folders below one of them, listed after
    // it, find it without a look.
    QString existingAbove(const QString& folder)
    {
        QString current = folder;
        QString found;
        QStringList missing;
        for (;;) {
            current = parentOf(current);
            if (current.isEmpty())
                break;
            if (const auto it = m_above.constFind(current); it != m_above.cend()) {
                found = it.value();
                break;
            }
            if (FileSystem::directoryExistsExactly(current)) {
                found = current;
                break;
            }
            missing.append(current);
        }
        for (const QString& m : std::as_const(missing))
            remember(m, found);
        return found;
    }
    void remember(const QString& missing, const QString& above)
    {
        if (above.isEmpty())
            return;
        if (m_above.size() >= MaxRemembered)
            m_above.clear();
        m_above.insert(missing, above);
    }
    static constexpr qsizetype MaxRemembered = 4096;
    // The folder above `folder` (both with their trailing backslash), or empty at the drive's
    // root ("D:\", "\\server\share\"): nothing above it holds the drive's folders.
    static QString parentOf(const QString& folder)
    {
        if (folder.size() <= WinPath::driveLength(folder) + 1)
            return QString();
        return GetParentDirectory(folder);
    }

    const cParameters& m_p;
    CopyAhead& m_ahead;
    const int m_aheadPairs;
    FolderPlaces m_folders;
    const bool m_dosBitsScanned = ScanReadsDosBits(m_p);
    const bool m_notesStates = copiesNoteStates();
    QSet<qint32> m_existing;         // folder indices whose target folder exists
    QSet<qint32> m_missing;          // and those whose target folder was missing
    QHash<QString, QString> m_above; // missing folders and the folder above each that exists
    QString m_stageFolder;           // where the new files of m_folderIndex are made
    qint32 m_next = 0;
    qint32 m_folderIndex = -1;  // the folder last looked for
    qint32 m_missingIndex = -1; // the folder found missing, until the loop makes it
    qint32 m_missingAt = -1;    // the pair it was found missing for
};

// A copy given up after its comparison failed still carries its origin's time and size, so the
// next run would take it for current and never copy it again. It gets an old time instead
// (1 January 1980, valid in every time zone): the next run finds its origin newer and copies
// it anew. A copy the answer deleted is left alone. A copy that keeps its time is an error of
// its own: nothing else would tell the user that the next run will not copy it again.
void markUnverified(const QString& target)
{
    constexpr quint64 January1980 = 119600064000000000ULL; // UTC file time
    if (!FileSystem::fileExists(target))
        return;
    if (const quint32 code = FileSystem::setTimes(target, 0, January1980)) {
        MyLog.Write(QStringLiteral("GENERALERROR"),
                    {QStringLiteral("Cannot set an old date-time stamp on \"%1\" after its failed comparison, so "
                                    "the next run may take it for current: %2")
                         .arg(target, GetErrorMessage(code))});
        ++cError;
    }
}

// Compressed or encrypted copies are verified through plain copies restored into the program's
// temporary folder. When that folder cannot be used (something not the program's own stands
// where it goes), the run says so once, as one error, instead of failing every comparison.
bool temporaryFolderUsable(const cParameters& p)
{
    if (!p.DirZlib && !p.DirAes)
        return true;
    if (!MyGetTempPath(true).isEmpty())
        return true;
    quint32 code = TempFolder::ensureParent();
    if (code == 0)
        code = WinError::PathNotFound;
    MyLog.Write(QStringLiteral("GENERALERROR"),
                {QStringLiteral("The program's temporary folder \"%1\" cannot be used (%2). It must be a folder "
                                "of this user with mode 0700, not a link. The compressed or encrypted copies are "
                                "not verified")
                     .arg(TempFolder::parentHostPath(), GetErrorMessage(code))});
    ++cError;
    return false;
}

// The end of a pass over the pairs: its rate logged under `rateKey`, its window closed.
void closeLoopWindow(const QString& rateKey, bool& CopyWindowOpen)
{
    UserInterface& ui = UserInterface::instance();
    const QString rate = ui.copyWindowRate();
    if (!rate.isEmpty())
        MyLog.Write(rateKey, {rate});
    ui.closeCopyWindow();
    CopyWindowOpen = false;
    ui.setStepLabel(QString());
}

} // namespace

void CopyPairs(cParameters& p, bool& CopyWindowOpen)
{
    UserInterface& ui = UserInterface::instance();
    qint32 autoRetry = p.Retry;
    p.DoneSize = 0;
    ui.openCopyWindow(wmCopy, !MuteMode);
    CopyWindowOpen = true;
    qint32 oldIndex = -1;
    bool folderMade = true; // the folder of oldIndex's pairs exists or was made
    CopyAhead ahead(CopyAhead::defaultWorkers());
    Stager stager(p, ahead);
    FolderPlaces folders;
    const bool dosBitsScanned = ScanReadsDosBits(p);
    const bool notesStates = copiesNoteStates();

    for (qint32 i = 0; i < Candidates.Count(); ++i) {
        if (fStop)
            break;
        ui.enableCopyInterruption();
        UserInterface::pumpEvents();
        cCandidate& pc = *Candidates[i];
        stager.topUp(i);
        // A copy made ahead is used only while the pair still asks for it (an answer to an
        // earlier pair can have changed it) and when it was made whole (the file can have grown
        // beyond one piece since the scan).
        StagedCopy staged;
        StagedPaths paths;
        bool wasStaged = ahead.take(&pc, staged, paths.from, paths.to);
        if (wasStaged && (!stageable(p, pc) || staged.Code == CopyStopped)) {
            DiscardCopy(staged);
            wasStaged = false;
        }
        if (pc.Flags & cfDone)
            continue;
        Pass w = makePass(p, &pc, folders, wasStaged ? &paths : nullptr);

        if (pc.Flags & cfSkip) {
            MyLog.Write(QStringLiteral("FILESKIPPED"), w.eight(true));
            ++cSkip;
            pc.Flags |= cfDone;
            continue;
        }
        if (pc.Flags & cfDelete) {
            deletePair(pc);
            pc.Flags |= cfDone;
            continue;
        }
        if (!isCopy(pc))
            continue;

        ui.setCopyWindowPair(w.texts());
        UserInterface::pumpEvents();
        if ((w.forward ? p.CreateDestDirs : p.CreateSrcDirs) && pc.Index != oldIndex) {
            // A folder the copies made ahead went into exists: not looked for again. One not
            // there under its exact name goes to MyForceDirectories, which looks for each folder
            // on the way in any case (a listing of its parent) just before making it: one search
            // for the name, at the last moment.
            folderMade = true;
            if (!stager.foundFolder(pc.Index) &&
                (stager.foundMissing(pc.Index) || !FileSystem::directoryExistsExactly(w.toDir))) {
                folderMade = MyForceDirectories(w.toDir, w.fromDir) == 0;
                stager.folderMade(i);
            }
            oldIndex = pc.Index;
        }
        // A copy made above its folder waits for that folder: where it could not be made, the
        // pair is copied here, with the result it has without a folder.
        if (wasStaged && !staged.StageFolder.isEmpty() && !folderMade) {
            DiscardCopy(staged);
            wasStaged = false;
        }
        bool attributesChanged = false;
        const quint32 targetAttributes = prepareTarget(p, w, attributesChanged);

        if (!(pc.Flags & cfContents)) {
            // Only the properties differ.
            transferSecurity(p, w);
            if (fStop)
                break;
            transferAttributes(w);
            continue;
        }

        qint64 size = w.expectedSize;
        CopyFinish finish = copyFinish(p, pc, *w.fromInfo, *w.toInfo, dosBitsScanned, notesStates);
        quint32 rc = FileReadOnly;
        bool copyHere = false;
        if (targetAttributes & FileAttribute::ReadOnly) {
            DiscardCopy(staged);
        } else if (wasStaged && (fStop || fInterruption)) {
            // Asked meanwhile: as a copy stopped at its first piece, it takes no place.
            DiscardCopy(staged);
            rc = CopyStopped;
        } else if (wasStaged) {
            staged.Finish.TargetChangeTag = w.toInfo->ChangeTag; // after the run's own change
            rc = CommitCopy(staged, w.toPath, p.SafeCopy, true);
            size = staged.Size;
            finish = staged.Finish;
            if (staged.Redo) {
                // Made on another file system than its folder's: made again, here.
                size = w.expectedSize;
                finish = copyFinish(p, pc, *w.fromInfo, *w.toInfo, dosBitsScanned, notesStates);
                copyHere = true;
            }
        } else {
            copyHere = true;
        }
        if (copyHere) {
            rc = CheckDecryptingCopy(p, w.crypt);
            if (rc == 0)
                rc = MyCopyFile(w.fromPath, w.toPath, size, w.zip, w.crypt, p.TAK,
                                static_cast<qint32>(8 * p.TAK.size()), p.SafeCopy, true, true, &finish);
        }
        if (rc != 0 && rc != CopyStopped && p.VerifyErrors) {
            ui.setCopyTimerBlocked(true);
            ui.setCopyWindowNote(QStringLiteral("Verifying error"));
            qint64 compared = 0;
            if (CompareFilePair(w.fromPath, w.toPath, compared, false) == 0) {
                MyLog.Write(QStringLiteral("ERRORNOTCONFIRMED"), {w.fromPath, w.toPath}, rc);
                ++cErrorNotConfirmed;
                rc = 0;
                size = w.expectedSize;
                finish = CopyFinish{};
            }
            ui.setCopyWindowNote(QString());
            ui.setCopyTimerBlocked(false);
        }

        if (rc == 0) {
            copySucceeded(p, w, size, finish);
            if (fStop)
                break;
            autoRetry = p.Retry;
            continue;
        }

        // The same pair is processed again, with the category it now has.
        if (!fInterruption && autoRetry > 0) {
            MyLog.Write(QStringLiteral("ERROR"), w.eight(), rc);
            MyLog.Write(QStringLiteral("AUTORETRY"), {p.Retry - autoRetry + 1, p.Retry});
            ++cAutoRetry;
            --autoRetry;
        } else {
            if (attributesChanged)
                (void)setTargetAttributes(w, w.toInfo->Attributes);
            pairFailed(p, w, i, wmCopy, rc, QStringLiteral("ERROR"), w.eight());
            autoRetry = p.Retry;
        }
        --i;
    }

    closeLoopWindow(QStringLiteral("WRITERATE"), CopyWindowOpen);
}

void VerifyPairs(cParameters& p, bool& CopyWindowOpen)
{
    UserInterface& ui = UserInterface::instance();
    ui.setStepLabel(QStringLiteral("Verifying"));
    UserInterface::pumpEvents(true);
    RunPause(1000);
    UserInterface::pumpEvents(true);

    p.TransferSize = 0;
    bool any = false;
    for (const auto& pc : Candidates) {
        if (pc->Flags & cfVerify) {
            p.TransferSize += fromSize(*pc);
            any = true;
        }
    }
    if (any && !temporaryFolderUsable(p)) {
        for (const auto& pc : Candidates)
            pc->Flags &= static_cast<quint16>(~cfVerify);
        ui.setStepLabel(QString());
        return;
    }
    p.DoneSize = 0;
    ui.openCopyWindow(wmVerify, !MuteMode);
    CopyWindowOpen = true;
    FolderPlaces folders;

    for (qint32 i = 0; i < Candidates.Count(); ++i) {
        if (fStop)
            break;
        ui.enableCopyInterruption();
        UserInterface::pumpEvents();
        cCandidate& pc = *Candidates[i];
        if (!(pc.Flags & cfVerify))
            continue;
        Pass w = makePass(p, &pc, folders);
        // The comparison reads the copy and then its origin.
        w.fromDir = w.forward ? w.destDir : w.srcDir;
        w.toDir = w.forward ? w.srcDir : w.destDir;
        ui.setCopyWindowPair({w.fromDir, w.name, {}, {}, {}, w.toDir, w.name, {}, {}, {}});

        // The destination side in its plain form: the file itself, or a copy restored into
        // the temporary folder when the destination is compressed or encrypted.
        qint64 plainSize = w.expectedSize;
        bool canceled = false;
        quint32 ec = 1;
        QString plain;
        // Under the destination's own name, which the pass resolved.
        const QString destName = w.destPath.mid(w.destDir.size());
        DirectoryMakeTempFile(p.DestDrive0, p.DestDirectories[pc.Index], destName, QString(), plainSize, p, false,
                              canceled, ec, plain);
        if (canceled) {
            fStop = true;
            break;
        }
        const QString target = w.forward ? w.destPath : w.srcPath;
        const QString origin = w.forward ? w.srcPath : w.destPath;
        quint32 rc = ec;
        qint64 compared = 0;
        if (!plain.isEmpty()) {
            const QString plainTarget = w.forward ? plain : w.srcPath;
            const QString plainOrigin = w.forward ? w.srcPath : plain;
            rc = CompareFilePair(plainOrigin, plainTarget, compared, true);
        }
        if (!plain.isEmpty() && plain != w.destPath)
            (void)FileSystem::deleteFile(plain);

        if (rc == 0) {
            if (compared != w.expectedSize) {
                p.TransferSize += compared - w.expectedSize;
                p.DoneSize += compared - w.expectedSize;
            }
            MyLog.Write(QStringLiteral("FILEVERIFIED"), {target, origin});
            p.DoneSize += w.expectedSize;
            ++cVerify;
            pc.Flags &= static_cast<quint16>(~cfVerify);
            continue;
        }
        pairFailed(p, w, i, wmVerify, rc, QStringLiteral("FILENOTVERIFIED"), {target, origin});
        if (!(pc.Flags & cfVerify) && rc != CopyStopped) {
            markUnverified(target);
            if (Snapshot)
                Snapshot->ForgetCopy(pc);
        }
        --i;
    }

    closeLoopWindow(QStringLiteral("READRATE"), CopyWindowOpen);
}
