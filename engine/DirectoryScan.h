#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QtGlobal>

#include <utility>

class TMyStringList;
struct cParameters;

// The scan of a run: walks the source and the destination side of every search entry of the
// profile, sorts each directory pair's files into compare, enforce and delete files by the
// profile's masks, pairs the two sides by name, filters and decides each pair and appends the
// pairs it keeps to `Candidates`. Runs on the user-interface thread; every loop ends as soon as
// fStop is set. A directory mask that fits no wildcard form raises ERegExprError (Masks.h).

// Whether the two drive strings are equal ignoring case.
bool AreDrivesIdentical(const QString& sd, const QString& dd);

// The whole scan of a run, from Parameters' resolved lists (SearchDirectories0, ...,
// CompareFiles0, ...) into Parameters.SrcDirectories / DestDirectories / CommonDirectory /
// TransferDirs, `Candidates`, cDirsSearched and cFilesExamined. The masks are compiled once.
// The run's own files (the log it writes, its profile and its snapshot) are never pairs of the
// run, nor is the entry of the same name on the other side: the log says so in a line that
// is no error. They are known by identity until ForgetScannedFolders.
void BuildCandidates();

// The scan of a run that keeps a snapshot (SnapshotWanted) records the identity of every folder
// it lists; the snapshot's rescan (ScanSearchDirectories(true)) checks that it lists the same
// folders. A folder that is another one now, a link to a folder, or cannot be listed any more is
// an error of the run, and the snapshot leaves it out with everything below it, so that the
// next run deletes nothing for it. The run removed the folder `Folder` (a Windows path with its
// trailing backslash) itself: what stands there later is the run's own and is not checked.
void ForgetScannedFolder(const QString& Folder);
// Ends the record, and the set of the run's own files, at the end of a run.
void ForgetScannedFolders();

// Scans every entry of Parameters.SearchDirectories0 in list order: an entry without a wildcard
// alone, one with a wildcard below its base directory. The progress bar advances per entry;
// the loop ends when fStop is set. `IsSnapshot`: the snapshot's rescan.
void ScanSearchDirectories(bool IsSnapshot);

// The identities that the last scan's listings found for the source and the destination folder
// of its directory pair `index` (of SrcDirectories and DestDirectories); unknown where a folder
// was not listed or its identity not taken (the snapshot's rescan always takes them).
std::pair<FolderIdentity, FolderIdentity> ScannedFolderIdentities(qsizetype index);

// Scans one directory pair and, with `Subs`, its subdirectories. `Flag`: 1 the source side
// only, 2 the destination side only, 3 both. `IsSpecial`: process only directories that match
// a search entry. `IsSnapshot`: the walk serves the snapshot (no delete or enforce files, and
// identical pairs are listed).
// The two sides are paired by name as Windows sees it: the same spelling first, a spelling
// that differs only in case when it is the only one of its kind on both sides (the pair gets
// cfCaseFolded). Twins this host allows ("a.txt", "A.txt") that cannot be paired so are left
// out as errors of the run. An entry that the listing of one side leaves out (a link to a
// folder, a dangling link, a FIFO, a name Windows cannot carry), and a folder that cannot be
// listed, are errors of the run too, and the entry of the same name on the other side, with
// everything below it, is left alone: it is neither paired as one-sided nor visited.
void FindAll(const QString& SrcDrive, const QString& SrcBase, const QString& DestDrive, qint32 Flag, bool Subs,
             bool IsSpecial, bool IsSnapshot);

// Maps a directory of one side to the other: `DeleteOffset` is cut from its front and
// `InsertOffset` put there instead. The cut is made only at a folder boundary. An empty result
// is a failure: "SHORTENPATHSWRONG" is logged and shown, counted, and the run stops.
QString BuildOpposite(const QString& Dir, const QString& DeleteOffset, const QString& InsertOffset);
// Whether the scan of a run with the settings `p` reads the archive and system bits of every
// file (a call per file and side): only where the settings look at them. Without them the
// pairs carry archive set and system clear, and copies read their source's bits themselves.
bool ScanReadsDosBits(const cParameters& p);

// The name under which `Name` exists in the folder `Folder` (a Windows path with its trailing
// backslash): `Name` itself when it exists so, else the one entry whose name differs from it
// only in case; `Name` when there is neither.
QString ExistingName(const QString& Folder, const QString& Name);

// Appends to `DeepestDirs` every directory of `AllDirs` without a subdirectory in `AllDirs`.
void GetDeepestDirectories(const TMyStringList& AllDirs, TMyStringList& DeepestDirs);
