#pragma once

#include <QByteArray>
#include <QStringView>

// The last resort of a rename that must not replace, on a file system with neither a rename that
// refuses to replace nor hard links (exfat-fuse, other user-space and network file systems): the
// target name is claimed with an exclusive create and the file renamed over that claim, so no
// file of anyone else's is ever replaced.
//
// Until the rename takes its place, the claim is an empty file under the real name; left there by
// a kill, it would pass for a user's empty file for ever. So a note goes first, beside it: a file
// of the temporary kind (a name of its own form with a check, marked as the copy pipeline's
// temporary files are, TemporaryMark) that holds the target's name and stays locked while the
// rename goes on. A listing that meets a leftover note takes the file it names for the claim
// only while that file is empty and was made no earlier than the note and within ClaimSpanSeconds
// of it: the note is written before the claim is made, and a user's empty file made before it is
// not taken. The note goes once the rename is done or given up.
namespace NameClaim {

constexpr const char* NotePrefix = "~dvtmpClm";
// How long after its note a claim may be made, as the file system stamps them: a user-space file
// system busy with other writes may answer the two calls seconds apart.
constexpr qint64 ClaimSpanSeconds = 60;

// Whether `name` is exactly of the form of a note (NotePrefix, eight letters or digits that end
// in their check, ".tmp"); a name that only begins the same way is an ordinary file.
bool isNoteName(QStringView name);

// Renames `from` relative to the folder `fromDir` to `to` relative to `toDir` (names or paths, as
// renameat takes them) through a claim of `to`:
// 0 or an errno (EEXIST when the target exists). Never follows a link in the target's place.
// The claim's close asks the fault seam (Op::Close): a test may end the process there, between
// the claim and the rename.
int renameAt(int fromDir, const char* from, int toDir, const char* to);

// The name of the claim that the note `noteName` in the open folder `dirFd` was left with by a
// kill: empty where the note is not this program's, is still held by a rename going on, or
// names no file that can be its claim.
QByteArray leftoverClaim(int dirFd, const char* noteName);

// Removes the leftover note `noteName` in the open folder `dirFd` and the claim it was left with,
// the claim first (a note without its claim is harmless; a claim without its note would pass for
// a user's file). `claim` receives the claim's name where one was removed, or where it could not
// be removed: `claimError` then receives why. 0, or the errno as TemporaryMark::removeLeftover
// gives it; the note stays where its claim cannot be removed.
int removeLeftover(int dirFd, const char* noteName, QByteArray* claim = nullptr, int* claimError = nullptr);

} // namespace NameClaim
