#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Proof that a temporary file was made by this program, so that a later run removes only its
// own leftovers and never a user's file that merely has such a name. A temporary file carries
// the extended attribute MarkName, set right after it was created, whose value names the file
// and the very file-system object that was made: its own name, its inode and its birth time
// (where the file system keeps none, its device). A copy of a leftover, made by a tool that
// keeps extended attributes (`cp -a`, `rsync -X`, a restore), is another object born later,
// so its mark proves nothing and it is an ordinary file. Where the file system keeps no user
// attributes, the name itself is the proof: its random part ends in a check of the rest
// (taggedRandom), which a name chosen by hand passes only by a chance of one in 36^4.
namespace TemporaryMark {

constexpr const char* MarkName = "user.dorvan7.temporary";
constexpr int TaggedLength = 8; // four random characters and four of their check

// Four random lower-case letters or digits and their check.
QString taggedRandom();
// Whether `chars` is TaggedLength lower-case letters or digits that end in their check.
bool isTagged(QStringView chars);
// A name of a temporary kind: `prefix`, taggedRandom and ".tmp"; and whether `name` is exactly of
// that form (a name that only begins the same way is an ordinary file's).
QString taggedName(const char* prefix);
bool isTaggedName(QStringView name, const char* prefix);

// Marks the new file `fd` whose name is `name`. 0, or the errno (ENOTSUP: the file system keeps
// no user attributes). Asks the fault seam for Op::Mark.
int mark(int fd, QByteArrayView name);
// Takes the mark off again, from an open file or by host path (never through a link). A mark
// that stays (the owner may no longer write the file) names another file and proves nothing.
void unmark(int fd);
void unmark(const QByteArray& hostPath);

enum class Owner
{
    Ours,    // marked with this very name and file
    NotOurs, // no mark, or the mark of another name or another file (a copy)
    Unknown, // the file system keeps no user attributes: the name alone must tell
};
// Asks the fault seam for Op::Mark.
Owner ownerOf(int fd, QByteArrayView name);

// Whether the file `name` in the open folder `dirFd` is a leftover of this program: a regular
// file (never a link), marked as ours or, where the file system keeps no marks, `name` passed
// the caller's name check. Opens and closes it; false when it cannot be read.
bool isOwnLeftover(int dirFd, const char* name);

// Removes the leftover `name` in the open folder `dirFd`: only a regular file that is ours (as
// above) and that nobody holds locked (a writer locks its temporary file until it is done).
// 0, or the errno: EBUSY when it is held, EPERM when it is not ours, ENOENT when it went away or
// was replaced meanwhile. Asks the fault seam for Op::Remove. Never follows a link.
int removeLeftover(int dirFd, const char* name);

} // namespace TemporaryMark
