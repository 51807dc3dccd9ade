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
// temporary files are, TemporaryMark), locked from its making to its removal. One note serves
// the renames in its folder while a run holds its folders (RunFolders), and goes when the run
// lets them go (releaseNotes) or when notes of other folders take its place; without a run,
// each rename has a note of its own. A note holds a record of each name it claims, written
// before the claim is made, and an empty record once the rename is done or given up: a NUL, then
// each record followed by a NUL (a note of one name without NULs is the older form). The renames
// through claims take turns, so only the last record of a note can name a claim, and the note
// was last written when that record was.
//
// A listing that meets a leftover note (one no longer locked) takes the file its last record
// names for the claim only while that file is empty and was made no earlier than the note and
// within ClaimSpanSeconds of it: a user's empty file made before the name was written is not
// taken, nor is a file whose record the note has ended.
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
// The claim's making asks the fault seam (Op::Open), its close too (Op::Close): a test may fail
// the one, pause before it, or end the process between the claim and the rename.
int renameAt(int fromDir, const char* from, int toDir, const char* to);

// Whether the renames of this run claim names in the folder of `to` (relative to `toDir`, as
// renameAt takes it) already: a note is kept there.
bool claimsIn(int toDir, const char* to);

// Removes the notes kept for the renames of a run: the run no longer holds its folders.
void releaseNotes();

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
