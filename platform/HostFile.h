#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <sys/types.h>

// A file handle for the copy pipeline, given by Windows path. Owns its descriptor; the
// destructor closes a file that is still open but cannot report a failure, so a writer calls
// close() and checks it. Every call returns 0 or a Windows result code and asks the fault
// seam first. Reads and writes go straight from and to the caller's buffer: no allocation.
class HostFile
{
public:
    HostFile() = default;
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;

    // Opens an existing file for reading (a link is read as its target).
    [[nodiscard]] quint32 openRead(const QString& winPath);
    // The same for a file whose size and change tag (changeTag) a listing gave, which stand for
    // the facts of the opening, so the opening needs no stat: changedSinceOpen compares with
    // them. It says "changed" also when the file changed between the listing and the opening;
    // the caller then copies once more after openRead (knownFactsUsed tells).
    [[nodiscard]] quint32 openReadKnown(const QString& winPath, qint64 size, quint32 changeTag);
    bool knownFactsUsed() const { return m_knownTag != 0; }
    // The low 32 bits of a change time in nanoseconds with the file's identity (device and
    // inode) mixed in, 0 made 1: equal tags mean that it is the same file and that it was not
    // written to between the two looks (a change moves its ctime; a change of exactly a multiple
    // of 2^32 ns, or another file of the same tag, is as good as impossible).
    static quint32 changeTag(const timespec& ctime, quint64 device, quint64 inode);
    // Opens an existing file for reading and writing, keeping its contents.
    [[nodiscard]] quint32 openReadWrite(const QString& winPath);
    // Creates a file for writing, or empties an existing one.
    [[nodiscard]] quint32 create(const QString& winPath);
    // Creates a new, empty file with a unique name in the folder `folderWinPath` (with or
    // without its trailing backslash), mode 0600, and opens it for writing. The name is
    // TemporaryPrefix, eight letters or digits and ".tmp" (isTemporaryName), and the file is
    // marked as this program's (TemporaryMark) until unmarkTemporary. The file stays locked
    // (flock) while this object holds it open, which tells removeStaleTemporary that a copy is
    // still writing it. `winPath` receives the file's full Windows path.
    [[nodiscard]] quint32 createTemporary(const QString& folderWinPath, QString& winPath);
    // Creates a new, empty file without a name in the folder `folderWinPath` (O_TMPFILE), mode
    // 0600, open for writing; linkTo gives it its name. Until then nothing of it can be seen,
    // and a killed process leaves nothing behind. NotSupported when the folder's file system
    // (or the kernel) cannot make such files: the caller then uses createTemporary. Asks the
    // fault seam for Op::Unnamed, then for Op::Open.
    [[nodiscard]] quint32 createUnnamed(const QString& folderWinPath);
    // Gives a file made by createUnnamed the name `winPath` in its folder (linkat). Never
    // replaces anything: FileExists when the name exists, whatever it is. Asks the fault seam
    // for Op::Rename.
    [[nodiscard]] quint32 linkTo(const QString& winPath);
    // Whether the file was made by createUnnamed and has no name yet.
    bool isUnnamed() const { return m_unnamed; }

    // Reads until `maxBytes` are read or the end of the file; `bytesRead` < `maxBytes` means
    // the end was reached.
    [[nodiscard]] quint32 read(char* buffer, qint64 maxBytes, qint64& bytesRead);
    // Writes all `bytes`, or fails.
    [[nodiscard]] quint32 write(const char* buffer, qint64 bytes);
    // Copies up to `maxBytes` from `source`'s position to this file's position inside the kernel
    // (copy_file_range), without passing the data through the process; `copied` 0 means the end
    // of the source. NotSupported (50) when the kernel cannot copy between these two files: the
    // caller then reads and writes. Asks the fault seam for a read and a write.
    [[nodiscard]] quint32 copyFrom(HostFile& source, qint64 maxBytes, qint64& copied);
    // Whether the file, opened for reading, may have holes: it holds fewer blocks than its size
    // asks for. Looked at only for files of HoleLookSize bytes or more (a hole in a smaller one
    // costs little, and the look would cost a call per small file where the opening made none).
    bool mayHaveHoles() const { return m_holes; }
    static constexpr qint64 HoleLookSize = 64 * 1024;
    // Moves past a hole at this file's position (SEEK_DATA/SEEK_HOLE), and `target` as far:
    // `skipped` the bytes of the hole (0 where data begins here), `dataLength` the bytes of data
    // that follow before the next hole or the end. NotSupported when the file system cannot
    // tell; the caller then copies everything.
    [[nodiscard]] quint32 skipHole(HostFile& target, qint64& skipped, qint64& dataLength);
    // Cuts or extends the file to `bytes` (an extension is a hole). Asks the fault seam for a write.
    [[nodiscard]] quint32 setSize(qint64 bytes);
    // Tells the kernel the file will be read from start to end, so that it reads ahead further.
    void adviseSequential();
    // Flushes the file's data to the disk (fsync).
    [[nodiscard]] quint32 flush();
    // Whether the file's size, last write time or change time differ from those it had when
    // it was opened: one fstat, for a reader after its last read. The facts read here are the
    // ones copyTimesFrom and lastWriteTime give afterwards.
    [[nodiscard]] quint32 changedSinceOpen(bool& changed);
    // The last write time (UTC file time) of the facts last read: those of changedSinceOpen,
    // else those of the opening.
    quint64 lastWriteTime() const;
    quint64 lastAccessTime() const;
    // The size the file had when it was opened (the listing's with openReadKnown), which
    // changedSinceOpen found unchanged.
    qint64 sizeWhenOpened() const { return m_size; }
    // The file's size and last write time (UTC file time) as its file system holds them now:
    // one fstat, for a writer after its times were set (a coarser file system keeps less).
    [[nodiscard]] quint32 currentFacts(qint64& bytes, quint64& lastWrite) const;
    // Gives this file the last access and last write times of `source` through the open
    // descriptor (no path, no reopen): those `source` read last (changedSinceOpen), else read
    // now. Call it after the last write: a write moves them again.
    [[nodiscard]] quint32 copyTimesFrom(const HostFile& source);
    // Gives a file made by createTemporary its final mode: the permission bits `permissions`,
    // limited by the process's umask (as a new file made by cp), and, with `setAttributes`, the
    // attributes `attributes` (FileSystem::setAttributes) through its descriptor; `dotName`: the
    // name it will take begins with ".". Once. InvalidHandle for a file this object did not
    // create, or after the first call.
    [[nodiscard]] quint32 setNewFileMode(quint32 permissions, bool setAttributes, quint32 attributes, bool dotName);
    // Takes the mark of a file made by createTemporary off, just before it gets its real name;
    // as late as that, so that a kill before leaves a leftover that is known as one.
    void unmarkTemporary();
    // The file's archive and system bits (FileAttribute) from its user.DOSATTRIB, read through
    // the descriptor: archive set and system clear where it has none or the file system keeps
    // no user attributes.
    quint32 dosBits() const;
    // The permission bits the file had when it was opened.
    quint32 permissions() const { return m_mode & 07777; }
    [[nodiscard]] quint32 seek(qint64 position);
    [[nodiscard]] quint32 size(qint64& bytes) const;
    // Closes the file; a failure of the close (delayed write errors) is returned. Closing a
    // file that is not open does nothing.
    [[nodiscard]] quint32 close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The host path the file was opened under.
    QString hostPath() const { return QString::fromUtf8(m_hostPath); }

    static constexpr const char* TemporaryPrefix = "~dvtmpCpy";
    // Whether a file name is exactly of the form createTemporary makes, its check included; a
    // name that only begins the same way is an ordinary file.
    static bool isTemporaryName(QStringView name);
    // Removes the temporary file `name` in the host folder `hostFolder`, left behind by a copy
    // that was killed: only a regular file of that exact form that carries this program's mark
    // (TemporaryMark::removeLeftover), and only while no copy holds it (its lock is free). The
    // note of a rename through a claim (NameClaim::isNoteName) goes the same way, with the claim
    // it was left with, whose name `claim` then receives (NameClaim::removeLeftover); where that
    // claim cannot be removed, `claim` receives its name too, `claimCode` the failure's code, and
    // the note stays. 0 when it was removed; SharingViolation when a copy holds it; AccessDenied
    // when it is not ours; else the failure's code. Never follows a link.
    [[nodiscard]] static quint32 removeStaleTemporary(const QString& hostFolder, const QString& name,
                                                      QString* claim = nullptr, quint32* claimCode = nullptr);

private:
    [[nodiscard]] quint32 open(const QString& winPath, int flags, bool creating, mode_t createMode = 0666);

    int m_fd = -1;
    quint32 m_mode = 0; // the mode when opened
    qint64 m_size = 0;  // the size, last write and change times when opened
    timespec m_mtime{}, m_ctime{};
    timespec m_lastAtime{}, m_lastMtime{}; // the times read last
    bool m_created = false;                // made by this object: no user.DOSATTRIB yet
    bool m_unnamed = false;                // made by createUnnamed, not yet linked
    bool m_marked = false;                 // carries the mark of a temporary file
    bool m_holes = false;                  // mayHaveHoles
    quint32 m_knownTag = 0;                // openReadKnown: the listing's change tag
    QByteArray m_hostPath;
};
