#pragma once

#include "engine/Candidates.h"
#include "foundation/UserInterface.h"

#include <QString>

class cPreviewModel;

// Renaming files of the preview's pairs on disk: the rename itself (which never replaces an
// existing file), the look-ups of files and folders that a new name would collide with, the
// messages of those collisions, and the joining of two one-sided pairs that a rename made into
// one pair.

// The full directory of a pair on each side: the run's drive and the pair's directory entry,
// ending with a backslash.
QString SourceDirectory(const cCandidate* pc);
QString DestinationDirectory(const cCandidate* pc);

// Renames `FromPath` + `FromFile` to `ToPath` + `ToFile` (one trailing dot of each removed, as
// the scan's keys carry it). Fails, without touching anything, when the target exists. On
// failure shows "NOTRENAMED" with both names and the side (`IsSource`) and returns false.
// `Renamed`, the pair's side of the file, takes the file's change tag after the rename, which
// moves its change time: the rename is the run's own change, not one since the listing.
bool MyRenameFile(const QString& FromPath, const QString& FromFile, const QString& ToPath, const QString& ToFile,
                  bool IsSource, cFileInfo* Renamed = nullptr);

// One file on disk (a folder gives false): its facts into `fi` and its name
// as the file system spells it. `fi` and `ActualFilen` stay as they were when none is found.
bool GetFileInfo(const QString& Path, cFileInfo& fi, QString& ActualFilen);
// One folder on disk: its name as the file system spells it, followed by a backslash.
bool GetDirectoryInfo(const QString& Path, QString& ActualDir);
bool CandidateFileExists(const QString& Path, const QString& Filen, cFileInfo& fi, QString& ActualFilen);
bool CandidateDirectoryExists(const QString& Path, const QString& Dir, QString& ActualDir);

// Whether `Name` (a file key, a trailing dot standing for no extension) may be given to a
// file: no character that Windows forbids, not empty, not one or two dots, and a name that the
// scan can list again (no control character, no trailing space or dot).
bool VerifyNewFileName(const QString& Name);

// The row of the preview showing a pair with the same directory and name (ignoring case) as
// `pc`, which may be another object than the one listed; -1 when there is none.
int GetListIndex(const cPreviewModel& model, const cCandidate* pc);

// The box shown when a rename collides with a file: `SelSource`/`SelDest` are the sides of
// the pair being renamed, `FoundSource`/`FoundDest` those of the file found, `NotListed`
// whether that file was not in the preview before.
struct cCollisionMessage
{
    UserInterface::MessageKind kind = UserInterface::MessageKind::Error;
    QString text;
};
cCollisionMessage CollisionMessage(bool SelSource, bool SelDest, bool FoundSource, bool FoundDest, const QString& Name,
                                   bool NotListed);

// Shows a box of the preview's commands: the run's caption, the help topic "List".
UserInterface::Button PreviewMessage(const QString& text, UserInterface::MessageKind kind, unsigned buttons);

// After the file of `dropped` was renamed to the name of `kept` (two one-sided pairs of one
// directory, one per side), `kept` receives the renamed side and its flags are worked out as
// the comparison would, in the category skip. `RenamedSource`: the source side was renamed.
// Returns CompareFileTimeEx of the two sides' times.
qint32 JoinOrphans(cCandidate* kept, const cCandidate* dropped, bool RenamedSource);
