#pragma once

#include <QString>
#include <QtGlobal>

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
    // Opens an existing file for reading and writing, keeping its contents.
    [[nodiscard]] quint32 openReadWrite(const QString& winPath);
    // Creates a file for writing, or empties an existing one.
    [[nodiscard]] quint32 create(const QString& winPath);
    // Creates a new, empty file with a unique name in the folder `folderWinPath` (with or
    // without its trailing backslash) and opens it for writing. The name begins with
    // TemporaryPrefix followed by `prefix`, so scans can recognise and ignore it.
    // `winPath` receives the file's full Windows path.
    [[nodiscard]] quint32 createTemporary(const QString& folderWinPath, const QString& prefix, QString& winPath);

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
    // Tells the kernel the file will be read from start to end, so that it reads ahead further.
    void adviseSequential();
    // Flushes the file's data to the disk (fsync).
    [[nodiscard]] quint32 flush();
    // Gives this file the last access and last write times of `source` through the two open
    // descriptors (no path, no reopen). Call it after the last write: a write moves them again.
    [[nodiscard]] quint32 copyTimesFrom(const HostFile& source);
    // Gives a file made by createTemporary the attributes `attributes` (FileSystem::setAttributes)
    // through its descriptor, once; `dotName`: the name it will take begins with ".".
    // InvalidHandle for a file this object did not create, or after the first call.
    [[nodiscard]] quint32 setNewFileAttributes(quint32 attributes, bool dotName);
    [[nodiscard]] quint32 seek(qint64 position);
    [[nodiscard]] quint32 size(qint64& bytes) const;
    // Closes the file; a failure of the close (delayed write errors) is returned. Closing a
    // file that is not open does nothing.
    [[nodiscard]] quint32 close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The host path the file was opened under.
    const QString& hostPath() const { return m_hostPath; }

    static constexpr const char* TemporaryPrefix = "~dvtmp";
    // Whether a file name is one that createTemporary makes.
    static bool isTemporaryName(QStringView name);

private:
    [[nodiscard]] quint32 open(const QString& winPath, int flags, bool creating);

    int m_fd = -1;
    quint32 m_mode = 0;     // the mode when opened
    bool m_created = false; // made by this object: no user.DOSATTRIB yet
    QString m_hostPath;
};
