#pragma once

#include "platform/TextFile.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Host-path forms of the TextFile calls, for the host layer's own users that have translated
// their Windows path once already (the settings engine re-reads and rewrites one file often).
namespace TextFile::Host {

// What identifies one version of a file on disk: a rewrite makes a new inode, an edit in place
// changes the size or the modification time.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of `hostPath` now (exists false when it cannot be stat'ed).
FileStamp stamp(const QString& hostPath);

// Opens `hostPath` for reading only when it is a regular file (a link to one is followed):
// without blocking, so that a FIFO in its place cannot hang the program. Returns the descriptor
// (the caller closes it) and its status in `st`, or -1 with the code in `rc`: 5 for a folder,
// WinError::NotAFile for a FIFO, socket or device. The Open fault is checked.
int openRegular(const QString& hostPath, struct stat& st, quint32& rc);

// Reads a whole file, or its first `maxBytes` when that is not negative. A file larger than
// `limit` (when that is not negative; TextFile::Limit) is refused with 223 and nothing is read.
// `readStamp` gets the stamp of the file that was read.
[[nodiscard]] quint32 readBytes(const QString& hostPath, QByteArray& bytes, FileStamp* readStamp = nullptr,
                                qint64 maxBytes = -1, qint64 limit = -1);

// The atomic rewrite of TextFile::writeAtomically; `writtenStamp` gets the stamp of the new file,
// `folderFlushCode` the result of the flush of its folder after the rename.
[[nodiscard]] quint32 writeAtomically(const QString& hostPath, const QByteArray& bytes,
                                      Target target = Target::FollowLink, FileStamp* writtenStamp = nullptr,
                                      quint32* folderFlushCode = nullptr);

} // namespace TextFile::Host
