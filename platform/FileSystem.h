#pragma once

#include "platform/DosAttrib.h"
#include "platform/FolderIdentity.h"
#include "platform/Wildcard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

// The file operations of the host layer, in place of the Windows file API. Every call takes
// Windows paths ("C:\dir\file.txt"), translates them through the drive table (an exact lookup
// first, then once more ignoring case when a name on the way was not found) and returns a
// Windows result code, 0 meaning success. Links are followed where the program reads a file
// (a link to a file is the file it points to) and never where it deletes.

// One entry of a folder, as the scan and the file services see it.
struct FindRecord
{
    QString name;
    quint32 attributes = 0;     // FileAttribute bits
    quint64 creationTime = 0;   // UTC file times; creation is the birth time where the host
    quint64 lastAccessTime = 0; // keeps one, else the last write time
    quint64 lastWriteTime = 0;
    quint64 size = 0; // 0 for folders
    // The change time (ctime) and the identity (device and inode) in 32 bits, never 0
    // (HostFile::changeTag): a file whose tag is the same later is the same file and has not
    // been written to meanwhile.
    quint32 changeTag = 0;

    bool isDirectory() const { return attributes & FileAttribute::Directory; }
};
// Moved as bytes when a listing grows.
Q_DECLARE_TYPEINFO(FindRecord, Q_RELOCATABLE_TYPE);

// An entry that enumeration leaves out, for the run's log.
struct SkippedEntry
{
    enum class Reason
    {
        InvalidName,     // Windows cannot carry the name (code 123)
        Special,         // FIFO, socket or device (code 50)
        LinkToDirectory, // a link to a folder: never descended (code 0, not an error by itself)
        BrokenLink,      // a link whose target cannot be read (the target's code)
        Unreadable,      // the entry's facts cannot be read (its code)
    };
    QString hostPath; // host path; bytes that are not UTF-8 show as U+FFFD
    Reason reason = Reason::InvalidName;
    quint32 code = 0;
};

struct FindOptions
{
    // Read archive and system from user.DOSATTRIB: one more call per entry on file systems
    // that keep user attributes (none after the first refusal in a folder).
    bool dosAttributes = true;
    // Leave out the copy pipeline's temporary files (HostFile::isTemporaryName) and the notes of
    // renames through a claim (NameClaim::isNoteName) that carry its mark
    // (TemporaryMark::isOwnLeftover), and append their names to `temporaries` when it is given;
    // leave out too the claim a leftover note stands for (NameClaim::leftoverClaim). Any other
    // file of such a name is listed.
    bool hideTemporary = false;
    QStringList* temporaries = nullptr;
    // Where given, a claim that a leftover note stands for is moved here with the note's name
    // rather than dropped: whether the note is the program's leftover or a user's file of such a
    // name is for the caller to tell, and a user's note claims nothing.
    QList<std::pair<QString, FindRecord>>* claims = nullptr;
    // Names passed over without a look at the entry (the mount points of network file systems
    // that did not answer in time: a look there would hang).
    const QStringList* passOver = nullptr;
    // Receives the identity of the folder listed, as it was opened (unknown when it could not
    // be), with what FileSystemFacts::describe tells of its file system.
    FolderIdentity* folderIdentity = nullptr;
    // Files (or links to them) left out of the listing by identity, such as the program's own
    // files in use; the names of those met are appended to `setAside`. A comparison per file, no
    // call.
    const std::vector<FileIdentity>* setAsideFiles = nullptr;
    QStringList* setAside = nullptr;
    // Look at every folder entry for its times and attributes (a call per folder). Without, a
    // folder that the listing itself shows as one (not a link, not of unknown type) is recorded
    // by its name only: the directory bit, hidden for a dot name, no times.
    bool folderFacts = true;
};

namespace FileSystem {

// RecycleFile's code: the file is still there after the attempt to trash it.
constexpr quint32 RecycleFailed = 12105;

// Whether the host name `name` (bytes as stored) is one Windows can carry: valid UTF-8 without
// control characters or backslashes, not ending in a dot or a space.
bool isWindowsName(const char* name, size_t length);
// The same, and the name decoded into `text` as QString::fromUtf8 decodes it (the listing's
// work on each name, in one pass where the name is ASCII).
bool decodeName(const char* name, size_t length, QString& text);

// Appends to `records` every entry of the folder `winFolder` (with or without its trailing
// backslash) whose name matches `mask`, in the order the host lists them; "." and ".." are
// never listed, and a mask that matches nothing is no error. Links to files are listed with
// their targets' facts. Links to folders, FIFOs, sockets, devices and names Windows cannot
// carry are left out and, when `skipped` is given, appended there.
// Returns 0 or the code of the failure; entries found before a failure stay appended.
[[nodiscard]] quint32 findEntries(const QString& winFolder, const Wildcard& mask, QList<FindRecord>& records,
                                  QList<SkippedEntry>* skipped = nullptr, const FindOptions& options = {});

// The facts of one file or folder, following a link. `record.name` is the last component.
[[nodiscard]] quint32 getInfo(const QString& winPath, FindRecord& record);
// The identity of one file or folder, following a link.
[[nodiscard]] quint32 getIdentity(const QString& winPath, FileIdentity& identity);
bool fileExists(const QString& winPath); // a file or a link to one
// The same, under exactly the last name given: a name that differs only in case is another
// file on this host.
bool fileExistsExactly(const QString& winPath);
bool directoryExists(const QString& winPath); // a folder or a link to one
// The same, under exactly the names given: no folder is listed to look for a name in another
// case, so false does not rule out a folder whose name differs only in case.
bool directoryExistsExactly(const QString& winPath);
// The size of a file; FileNotFound/PathNotFound when missing, AccessDenied for a folder.
[[nodiscard]] quint32 fileSize(const QString& winPath, quint64& size);

// Attributes: read-only = no owner write bit; hidden = the name begins with "."; directory
// from the mode; archive and system from user.DOSATTRIB (absent: archive set, system clear).
[[nodiscard]] quint32 getAttributes(const QString& winPath, quint32& attributes);
// Read-only clears every write bit (or gives the owner's back); archive and system are written
// to user.DOSATTRIB when they change. Hidden and directory cannot be changed by attributes and
// are ignored. A file system without user attributes keeps archive and system at their
// defaults without an error.
[[nodiscard]] quint32 setAttributes(const QString& winPath, quint32 attributes);
// Gives a file this process has just created and holds open as `fd` (mode `mode`, no
// user.DOSATTRIB yet) the permission bits `permissions` and, with `setAttributes`, the
// attributes as setAttributes does, through the descriptor, in as few calls as it takes;
// `dotName`: the name it will have begins with ".".
[[nodiscard]] quint32 setNewFileMode(int fd, quint32 mode, quint32 permissions, bool setAttributes, bool dotName,
                                     quint32 attributes);

// Times as UTC file times. Linux keeps no settable creation time: setTimes sets the last
// access and last write times only; a 0 leaves that time as it is.
[[nodiscard]] quint32 getTimes(const QString& winPath, quint64& creation, quint64& lastAccess, quint64& lastWrite);
[[nodiscard]] quint32 setTimes(const QString& winPath, quint64 lastAccess, quint64 lastWrite);

// Creates an empty file; FileExists when something has that name already.
[[nodiscard]] quint32 createFile(const QString& winPath);
// Deletes a file, or a link itself (never its target). A folder gives AccessDenied.
[[nodiscard]] quint32 deleteFile(const QString& winPath);
// Renames or moves a file or folder; fails with FileExists (80) when the target exists,
// never replacing it. Across file systems: NotSameDevice (17).
[[nodiscard]] quint32 moveFile(const QString& fromWinPath, const QString& toWinPath);
// The atomic rewrite: renames `fromWinPath` over `toWinPath`, replacing it in one step.
[[nodiscard]] quint32 replaceFile(const QString& fromWinPath, const QString& toWinPath);
// Creates a folder with the permission bits `permissions`, limited by the umask (as mkdir
// does); its owner may always read, write and enter it, as the run has to fill it.
[[nodiscard]] quint32 makeDirectory(const QString& winPath, quint32 permissions = 0777);
// How makeDirectories makes each folder. `permissions`: the bits of the folder `depth` names
// below the drive (of `levels` in the whole path), 0777 when not given. `tried`: told of each
// folder it tried to make, by its path with a trailing separator, and the result (0: made).
struct DirectoryMaking
{
    std::function<quint32(qsizetype depth, qsizetype levels)> permissions;
    std::function<void(const QString& winFolder, quint32 code)> tried;
};
// Makes the folder `winPath` with every missing folder above it. The deepest one that exists is
// looked for from `winPath` upward: folders are mostly made in order, so only the last is
// missing and those above it are not looked at. A failure does not stop the deeper levels from
// being tried; a folder made meanwhile by another process counts as there. Returns 0 or the
// code of the first folder that could not be made.
[[nodiscard]] quint32 makeDirectories(const QString& winPath, const DirectoryMaking& how = {});
// The permission bits of a file or folder (following a link).
[[nodiscard]] quint32 getPermissions(const QString& winPath, quint32& permissions);
// Removes an empty folder (DirNotEmpty otherwise).
[[nodiscard]] quint32 removeDirectory(const QString& winPath);
// Moves a file to the freedesktop trash: 0, FileNotFound (2) when there is no such file, or
// RecycleFailed (12105) when it could not be trashed. Never deletes it for good instead.
[[nodiscard]] quint32 recycleFile(const QString& winPath);

// Bytes free for this user and total bytes of the file system that holds `winPath`.
[[nodiscard]] quint32 diskSpace(const QString& winPath, quint64& freeBytes, quint64& totalBytes);

// The host path of a Windows path for an object that exists, or, with `forCreate`, whose
// folder exists (case-insensitive match on the way when the exact one is missing).
[[nodiscard]] quint32 toHostPath(const QString& winPath, QString& hostPath, bool forCreate = false);

namespace detail {
// The last resort of moveFile for a file where the file system has neither a rename that
// refuses to replace nor hard links: the target name is claimed with an exclusive create and
// the file renamed over that claim, so no file of anyone else's is ever replaced; a note beside
// it tells a claim left by a kill from a user's file (NameClaim). Host paths; 0 or an errno
// (EEXIST when the target exists).
int renameByClaim(const char* from, const char* to);
// The same relative to two folder handles.
int renameByClaimAt(int fromDir, const char* from, int toDir, const char* to);
} // namespace detail

} // namespace FileSystem
