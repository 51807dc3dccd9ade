#include "engine/RunChecks.h"

#include "engine/Candidates.h"
#include "engine/CheckDialogs.h"
#include "engine/DirectoryScan.h"
#include "engine/Login.h"
#include "engine/Masks.h"
#include "engine/PairDecisions.h"
#include "foundation/DestinationVariation.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunFigures.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/MountInfo.h"
#include "platform/RunFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// The folder a search entry reaches: the entry itself, or for a tree ("\data\*") the folder
// it begins in, with its trailing backslash.
QString searchFolderOf(const QString& entry)
{
    if (!entry.contains(QLatin1Char('*')) && !entry.contains(QLatin1Char('?')))
        return entry;
    QString base = ExtractFilePath(entry);
    EnsureTrailingBackslash(base);
    return base;
}

// Result codes of a drive that asks for credentials.
constexpr quint32 InvalidPasswordCode = 86;
constexpr quint32 LogonFailureCode = 1326;

// A failed check: logged, shown, counted as an error, and the run stops.
void reportError(const QString& key, const cValues& logValues, const cValues& boxValues, quint32 code = 0)
{
    MyLog.Write(key, logValues, code);
    (void)UserInterface::askProblem(key, boxValues, code);
    ++cError;
    fStop = true;
}

void reportError(const QString& key)
{
    reportError(key, {}, {});
}

// Waits until `drive` is ready, filling `freeSpace`. A drive that refuses the credentials gets
// one login attempt per "not ready" prompt; every prompt counts one error, also when the drive
// is ready after a retry.
void awaitDriveReady(const QString& drive, QString& userName, QString& password, qint64& freeSpace)
{
    bool mayLogin = true;
    while (!fStop) {
        quint32 code = 0;
        freeSpace = MyGetDiskFreeSpace(drive, code);
        if (freeSpace != -2)
            return;
        if (mayLogin && (code == InvalidPasswordCode || code == LogonFailureCode)) {
            mayLogin = false;
            if (TryLogin(drive, userName, password))
                continue;
            MyLog.Write(QStringLiteral("PASSWORD"), {drive});
            fStop = true;
            ++cError;
            return;
        }
        mayLogin = true;
        MyLog.Write(QStringLiteral("DRIVENOTREADY"), {drive}, code);
        const qint32 answer = UserInterface::askProblem(QStringLiteral("DRIVENOTREADY"), {drive}, code);
        ++cError;
        if (answer == mrNo)
            fStop = true;
    }
}

// The label of a drive whose volume can be reached; false when its volume information cannot
// be read (the label is then not tested).
bool readVolumeLabel(const QString& drive, QString& label)
{
    const DriveTable& table = DriveTable::instance();
    if (!table.find(drive) || !table.isReady(drive))
        return false;
    label = table.label(drive).left(MaxPathChars);
    return true;
}

// The nothing-to-do test: delete masks count only when both sides may be changed, enforce
// masks only when the destination may.
bool nothingToDo(const cParameters& p)
{
    qint64 masks = p.CompareFiles0.count();
    if (p.ThisTouchDest)
        masks += p.EnforceFiles0.count();
    if (p.ThisTouchSrc && p.ThisTouchDest)
        masks += p.DeleteFiles0.count();
    return masks * p.SearchDirectories0.count() == 0;
}

bool destinationIsRoot(const cParameters& p)
{
    return p.VariationMode == vmFixed && p.DestDirectory0 == QStringLiteral("\\");
}

// The midnight question: a relative age of 0 days started before MidnightHours o'clock may
// count as the day before.
void askMidnight(cParameters& p)
{
    if ((p.AgeMode & 3) != amRelative || p.RelativeAge != 0)
        return;
    if (VariableSources::now().time().hour() >= p.MidnightHours)
        return;
    if (UserInterface::askProblem(QStringLiteral("MIDNIGHT")) == mrYes) {
        MyLog.Write(QStringLiteral("MIDNIGHT"));
        p.Midnight = 1.0;
    }
}

// This host offers no format dialog; the run notes that in its log and goes on.
void offerFormat(const cParameters& p)
{
    if (!p.OfferFormat || p.DestDrive0.size() < 2 || p.DestDrive0.at(1) != QLatin1Char(':'))
        return;
    if (p.Log.lAvailable)
        MyLog.WriteLn(QStringLiteral("Hint: Formatting drive %1 is not offered on this system").arg(p.DestDrive0));
}

// --- after the scan ------------------------------------------------------------------------

void checkPathsTooLong(cParameters& p)
{
    const QStringList lines = MarkPathsTooLong(p);
    if (lines.isEmpty())
        return;
    MyLog.Write(QStringLiteral("PathTooLong"), {static_cast<qint64>(lines.size())});
    cError += static_cast<qint32>(lines.size());
    HandleSound(p.Problem4Sound, p.Problem4Beep, p.Problem4File);
    if (p.Problem4Message && ShowCheckDialog(p, CheckKind::PathTooLong, PathTooLongInfo(), lines) == mrCancel)
        fStop = true;
}

void checkFlaggedPairs(cParameters& p, CheckKind kind)
{
    const bool doubles = kind == CheckKind::DoubleModifications;
    const QStringList lines = CheckedPairLines(p, doubles ? cfDoubleModification : cfSizeDifference);
    if (lines.isEmpty())
        return;
    if (doubles)
        HandleSound(p.Event3Sound, p.Event3Beep, p.Event3File);
    else
        HandleSound(p.Event4Sound, p.Event4Beep, p.Event4File);
    const QString info = doubles ? DoubleModificationsInfo(p) : SizeDifferencesInfo(p);
    if (ShowCheckDialog(p, kind, info, lines) == mrCancel)
        fStop = true;
}

// Gives every pair with `flag` the category of the dialog's default action: 0 the newer side
// wins (in a synchronisation the side that changed since the sides last agreed, whichever way
// its stamp moved), 1 forward, 2 skip, 3 backward; 4 (none) and unknown values leave the pairs alone. A
// one-sided pair (a file kept because it changed on one side and was deleted on the other) is
// never pointed at its missing side: such an action leaves it as it is, so the file is kept.
void applyDefault(quint16 flag, qint32 action)
{
    if (action < 0 || action >= CheckDefaultNone)
        return;
    for (const auto& c : Candidates) {
        if (!(c->Flags & flag))
            continue;
        quint16 category = cfSkip;
        switch (action) {
        case 0: {
            const bool srcNewer = CompareFileTimeEx(c->SrcFileInfo.LastWriteTime, c->DestFileInfo.LastWriteTime) >= 0;
            category = srcNewer != ((c->Flags & cfChangedSide) != 0) ? cfForward : cfBackward;
            break;
        }
        case 1:
            category = cfForward;
            break;
        case 3:
            category = cfBackward;
            break;
        default:
            break;
        }
        if ((category == cfForward && !c->SrcFileInfo.Exists()) ||
            (category == cfBackward && !c->DestFileInfo.Exists()))
            continue;
        c->Flags = static_cast<quint16>((c->Flags & ~cfCategory) | category);
    }
}

void skipPathsTooLong()
{
    for (const auto& c : Candidates) {
        if (c->Flags & cfPathTooLong)
            c->Flags = static_cast<quint16>((c->Flags & ~(cfForward | cfDelete | cfBackward)) | cfSkip);
    }
}

void checkPercentage(const cParameters& p)
{
    const qint32 pairs = Candidates.Count();
    if (!p.Percentage || pairs < p.PercentageCount)
        return;
    qint32 deletions = 0;
    for (const auto& c : Candidates) {
        if (c->Flags & cfDelete)
            ++deletions;
    }
    const qint32 percent = DeletionPercentage(deletions, pairs);
    if (percent < p.PercentageThreshold)
        return;
    MyLog.Write(QStringLiteral("PERCENTAGE"), {percent, pairs});
    if (ShowProblem(QStringLiteral("PERCENTAGE"), {percent, pairs}) == mrNo)
        fStop = true;
}

cPairFigures figuresOf(const cCandidate* c)
{
    cPairFigures f;
    f.Flags = c->Flags;
    f.SrcExists = c->SrcFileInfo.Exists();
    f.SrcSize = c->SrcFileInfo.Size;
    f.DestExists = c->DestFileInfo.Exists();
    f.DestSize = c->DestFileInfo.Size;
    return f;
}

// Asks about one side that will lack space; Yes reads its free space again and goes on.
void askSpace(const QString& drive, qint64 freeSpace, qint64 finalSpace, qint64& freeField)
{
    if (fStop || finalSpace >= 0 || freeSpace == -1)
        return;
    const QString shortfall = ShortfallText(-finalSpace);
    MyLog.Write(QStringLiteral("NOTENOUGHSPACE"), {drive, shortfall});
    if (ShowProblem(QStringLiteral("NOTENOUGHSPACE"), {drive, shortfall}) == mrYes) {
        quint32 code = 0;
        freeField = MyGetDiskFreeSpace(drive, code);
    } else {
        fStop = true;
    }
}

void checkFreeSpace(cParameters& p)
{
    Calculate(p, Candidates, [](const std::unique_ptr<cCandidate>& c) { return figuresOf(c.get()); });
    askSpace(p.SrcDrive0, p.SrcFree, p.SrcFinal, p.SrcFree);
    if (!p.SourceEqualsDestination)
        askSpace(p.DestDrive0, p.DestFree, p.DestFinal, p.DestFree);
}

// The search folder that overlaps the destination, in the Windows view, so that the message
// can name both: the first entry that overlaps on its own. Empty when none does alone.
QString overlappingSearchFolder(cParameters& p)
{
    const TMyStringList all = p.SearchDirectories0;
    QString found;
    for (qsizetype i = 0; i < all.count() && found.isEmpty(); ++i) {
        p.SearchDirectories0.clear();
        p.SearchDirectories0.add(all[i]);
        if (!DestinationOverlaps(p))
            continue;
        found = p.SrcDrive0 + searchFolderOf(all[i]);
    }
    p.SearchDirectories0 = all;
    return found;
}

} // namespace

namespace {

// The folders the run works in, held from when both drives are ready to the end of the run
// (the caller's RunFolders::Scope): whatever is swapped on the disks meanwhile, what the run
// makes, lists, writes and deletes in them is reached from the drive's root without following
// a link. A folder that cannot be held is an error that stops the run: without its root's
// handle the run would follow whatever links it meets there.
void holdRunFolders(const cParameters& p)
{
    QStringList folders;
    for (qsizetype i = 0; i < p.SearchDirectories0.count(); ++i)
        folders.append(p.SrcDrive0 + searchFolderOf(p.SearchDirectories0[i]));
    // The destination with its variations and generations.
    folders.append(p.DestDrive0 + p.DestDirectory0);
    for (const QString& folder : std::as_const(folders)) {
        if (const quint32 code = RunFolders::add(folder)) {
            const QString text =
                QStringLiteral("Cannot open the drive of \"%1\" for the run: %2").arg(folder, GetErrorMessage(code));
            reportError(QStringLiteral("GENERALERROR"), {text}, {text});
            return;
        }
    }
}

} // namespace

void CheckBeforeScan(cParameters& p)
{
    if (!fStop && p.DestDrive0.isEmpty()) {
        const QString label = ResolveVariables(p.CheckLabel);
        reportError(QStringLiteral("LABELNOTFOUND"), {label}, {label});
    }
    p.SourceEqualsDestination = AreDrivesIdentical(p.SrcDrive0, p.DestDrive0);
    if (!fStop && !VerifyDrive(p.SrcDrive0))
        reportError(QStringLiteral("BADDRIVE"), {p.SrcDrive0}, {p.SrcDrive0, p.SrcDrive0});
    if (!fStop && !VerifyDrive(p.DestDrive0))
        reportError(QStringLiteral("BADDRIVE"), {p.DestDrive0}, {p.DestDrive0, p.DestDrive0});
    // A variable without a value shortens the destination to a folder above the one meant, where
    // files found only there would count as one-sided and be deleted: the profile's text is
    // reported as it stands, naming the variable.
    if (!fStop && HasVariableWithoutValue(p.DestDirectory))
        reportError(QStringLiteral("BADDIRECTORY"), {p.DestDirectory}, {p.DestDirectory, p.DestDirectory});
    // The same for a search folder: another folder would be backed up or mirrored in its place.
    for (const auto& entry : p.SearchDirectories.items()) {
        if (fStop)
            break;
        if (HasVariableWithoutValue(entry.text))
            reportError(QStringLiteral("BADDIRECTORY"), {entry.text}, {entry.text, entry.text});
    }
    if (!fStop && !VerifyDirectory(p.DestDirectory0))
        reportError(QStringLiteral("BADDIRECTORY"), {p.DestDirectory0}, {p.DestDirectory0, p.DestDirectory0});
    if (!fStop && nothingToDo(p))
        reportError(QStringLiteral("NOTHINGTODO"));
    if (!fStop && p.SourceEqualsDestination && p.ShortenPaths == 0 && destinationIsRoot(p))
        reportError(QStringLiteral("IDENTICAL"));
    if (!fStop)
        awaitDriveReady(p.SrcDrive0, p.ThisSrcUserName, p.ThisSrcPassword, p.SrcFree);
    if (!fStop && !p.CheckLabel.isEmpty()) {
        QString found;
        if (readVolumeLabel(p.DestDrive0, found)) {
            const QString expected = ResolveVariables(p.CheckLabel);
            if (found.compare(expected, Qt::CaseInsensitive) != 0)
                reportError(QStringLiteral("WRONGLABEL"), {found, expected}, {found, expected});
        }
    }
    if (!fStop)
        offerFormat(p);
    if (!fStop)
        awaitDriveReady(p.DestDrive0, p.ThisDestUserName, p.ThisDestPassword, p.DestFree);
    if (!fStop)
        askMidnight(p);
    if (!fStop)
        holdRunFolders(p);
    if (!fStop)
        MakeDestination(p);
    // The folder a destination variation adds must fit the host as well: a destination that
    // cannot be made stops the run here, not as an empty scan.
    if (!fStop && !VerifyDirectory(p.ActualDestDirectory))
        reportError(QStringLiteral("BADDIRECTORY"), {p.ActualDestDirectory},
                    {p.ActualDestDirectory, p.ActualDestDirectory});
    if (!fStop && DestinationOverlaps(p)) {
        const QString source = overlappingSearchFolder(p);
        const QString destination = p.DestDrive0 + p.ActualDestDirectory;
        reportError(QStringLiteral("OVERLAP"), {source, destination}, {source, destination});
    }
}

void CheckAfterScan(cParameters& p, bool& fNothingFound)
{
    UserInterface& ui = UserInterface::instance();
    ui.setStepLabel(QStringLiteral("Running checks"));
    ui.setCancelHintVisible(false);

    if (!fStop)
        HandleIsDiskAlive();
    if (!fStop && p.SourceEqualsDestination && p.ShortenPaths > 0 &&
        MySameText(p.CommonDirectory + QLatin1Char('\\'), p.ActualDestDirectory))
        reportError(QStringLiteral("IDENTICAL"));
    if (!fStop && Candidates.IsEmpty()) {
        MyLog.Write(QStringLiteral("NOFILESFOUND"));
        ShowProblem(QStringLiteral("NOFILESFOUND"));
        fNothingFound = true;
    }
    if (fStop || fNothingFound)
        return;
    checkPathsTooLong(p);
    if (!fStop && p.DoubleModificationsWarn)
        checkFlaggedPairs(p, CheckKind::DoubleModifications);
    if (!fStop && p.SizeDifferencesWarn)
        checkFlaggedPairs(p, CheckKind::SizeDifferences);
    if (fStop)
        return;
    // The double-modification default runs last, so it decides a pair flagged both ways.
    applyDefault(cfSizeDifference, p.ThisSizeDifferencesDefault);
    applyDefault(cfDoubleModification, p.ThisDoubleModificationsDefault);
    skipPathsTooLong();
    checkPercentage(p);
    if (!fStop)
        checkFreeSpace(p);
}

namespace {

// The old test on the directory texts, for drives whose host folders cannot be told.
bool directoriesOverlap(const cParameters& p)
{
    const QString dest = AsciiLower(p.ActualDestDirectory);
    for (qsizetype i = 0; i < p.SearchDirectories0.count(); ++i) {
        const QString& s = p.SearchDirectories0[i];
        if (s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'))) {
            QString base = ExtractFilePath(s);
            EnsureTrailingBackslash(base);
            base = AsciiLower(base);
            if (dest.startsWith(base) || base.startsWith(dest))
                return true;
        } else if (MySameText(s, p.ActualDestDirectory)) {
            return true;
        }
    }
    return false;
}

// Whether the host folder `inner` is `outer` or lies below it: by their paths, or by where
// their file systems hold them, so that a bind mount of a folder counts as that folder.
// `relative` receives inner's path below outer ("a/b", empty when they are one).
bool hostWithin(const QString& inner, const QString& outer, QString& relative)
{
    if (outer == QLatin1String("/") || inner == outer ||
        (inner.startsWith(outer) && inner.at(outer.size()) == QLatin1Char('/'))) {
        relative = inner.mid(outer == QLatin1String("/") ? 1 : outer.size() + 1);
        return true;
    }
    return MountInfo::within(inner, outer, &relative, DriveTable::instance().systemPaths().mountInfo);
}

} // namespace

QString ResolvedHostFolder(const QString& winFolder)
{
    const QString drive = ExtractFileDrive(winFolder);
    if (drive.isEmpty())
        return QString();
    const QStringList parts = winFolder.mid(drive.size()).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // The deepest folder that exists is resolved through the drive table (names matched as
    // Windows would) and its links; what is below it is not there yet and is added as it is.
    for (qsizetype existing = parts.size(); existing >= 0; --existing) {
        const QString win = drive + QLatin1Char('\\') + parts.mid(0, existing).join(QLatin1Char('\\'));
        QString host;
        if (FileSystem::toHostPath(win, host) != 0)
            continue;
        QString resolved = QFileInfo(host).canonicalFilePath();
        if (resolved.isEmpty())
            continue;
        for (qsizetype i = existing; i < parts.size(); ++i)
            resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + parts[i];
        return QDir::cleanPath(resolved);
    }
    return QString();
}

bool DestinationOverlaps(const cParameters& p)
{
    const QString dest = ResolvedHostFolder(p.DestDrive0 + p.ActualDestDirectory);
    if (dest.isEmpty())
        return p.SourceEqualsDestination && directoriesOverlap(p);
    // A wildcard exclude entry leaves out the directory it matches with everything below it;
    // an entry without one only that directory.
    TMyStringList treeEntries;
    for (qsizetype i = 0; i < p.ExcludeDirectories0.count(); ++i) {
        const QString& e = p.ExcludeDirectories0[i];
        if (e.contains(QLatin1Char('*')) || e.contains(QLatin1Char('?')))
            treeEntries.add(e);
    }
    const cDirectoryMasks excludedTrees(treeEntries);
    const cDirectoryMasks excluded(p.ExcludeDirectories0);

    for (qsizetype i = 0; i < p.SearchDirectories0.count(); ++i) {
        const QString& s = p.SearchDirectories0[i];
        const bool tree = s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
        const QString base = searchFolderOf(s);
        const QString searched = ResolvedHostFolder(p.SrcDrive0 + base);
        if (searched.isEmpty()) {
            if (p.SourceEqualsDestination && directoriesOverlap(p))
                return true;
            continue;
        }
        QString relative;
        if (!tree) {
            // One folder alone: only the destination folder itself is a clash.
            if (hostWithin(dest, searched, relative) && relative.isEmpty() && !excluded.matches(base))
                return true;
            continue;
        }
        if (hostWithin(dest, searched, relative)) {
            // The destination lies in the searched tree: fine only when the search leaves its
            // folder out with everything below it.
            QString inner = base + relative;
            inner.replace(QLatin1Char('/'), QLatin1Char('\\'));
            EnsureTrailingBackslash(inner);
            if (!excludedTrees.matches(inner))
                return true;
        } else if (hostWithin(searched, dest, relative) && !excludedTrees.matches(base)) {
            return true;
        }
    }
    return false;
}

qint32 DeletionPercentage(qint32 deletions, qint32 pairs)
{
    if (pairs <= 0)
        return 0;
    return static_cast<qint32>(static_cast<qint64>(deletions) * 100 / pairs);
}

QString ShortfallText(qint64 missingBytes)
{
    return QLocale().toString(static_cast<double>(missingBytes) / 1024.0 / 1024.0, 'f', 3);
}
