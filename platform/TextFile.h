#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Text files on disk, given by Windows path. Reading sniffs the byte-order mark; writing of
// every file the program rewrites goes through a temporary file in the same folder and a
// rename over the old one, so a failure leaves the old file as it was.
enum class TextEncoding
{
    Utf16LE,     // with byte-order mark
    Utf16BE,     // with byte-order mark
    Utf8Bom,     // with byte-order mark
    Utf8,        // no mark, valid UTF-8
    Windows1252, // no mark, not valid UTF-8
};

namespace TextFile {

// Decodes bytes: UTF-16LE/BE or UTF-8 by their mark, else UTF-8 when valid, else Windows-1252.
QString decode(const QByteArray& bytes, TextEncoding* detected = nullptr);
// Encodes with the mark that `encoding` names (none for Utf8 and Windows1252).
QByteArray encode(const QString& text, TextEncoding encoding);
// Splits at CR LF, LF or a lone CR. A final line break does not start another line.
QStringList splitLines(const QString& text);
// The same lines as views into `text`, which must outlive them: no line is copied.
std::vector<QStringView> splitLineViews(QStringView text);

// The most the program reads of a file of each kind that it reads whole: far above what it
// writes itself, low enough that a wrong file (a disk image, /dev/zero behind a link) is refused
// at once instead of filling the memory.
namespace Limit {
constexpr qint64 None = -1;
constexpr qint64 DrivesFile = qint64(1) << 20;    // Drives.ini
constexpr qint64 SettingsFile = qint64(16) << 20; // Dorvan7.ini
constexpr qint64 ProfileFile = qint64(16) << 20;  // profiles and batch files
} // namespace Limit

// Reads a whole file. Returns 0 or a Windows result code: 2 missing file, 3 missing folder, 5
// for a folder, NotAFile for a FIFO, socket or device, FileTooLarge (223) for a file larger
// than `limit` (of which nothing is read). The exact name is tried first, then its one match
// that differs only in case. Faults: Open and Read are checked; the close of a file that was
// only read is not (it cannot lose data).
[[nodiscard]] quint32 readBytes(const QString& winPath, QByteArray& bytes, qint64 limit = Limit::None);
// Reads at most the first `maxBytes` of a file, as readBytes; the rest is never read.
[[nodiscard]] quint32 readHead(const QString& winPath, qint64 maxBytes, QByteArray& bytes);
[[nodiscard]] quint32 read(const QString& winPath, QString& text, TextEncoding* detected = nullptr,
                           qint64 limit = Limit::None);
// Reads a whole file as text, as read does; a file in UTF-16LE with its mark (a run log) goes
// straight into the text's memory, without a second buffer or a decoding pass.
[[nodiscard]] quint32 readText(const QString& winPath, QString& text);
[[nodiscard]] quint32 readLines(const QString& winPath, QStringList& lines, TextEncoding* detected = nullptr,
                                qint64 limit = Limit::None);

// What writeAtomically writes to. `FollowLink`: the file a symbolic link names. `OwnerOnly`:
// the same, the file getting mode 0600 (files that hold veiled secrets). `OwnFile`: a file that
// is the program's own (the snapshot): a symbolic link that has taken its name is replaced by
// the new file, never written through, and a read-only old file is replaced too (the new one is
// writable).
enum class Target
{
    FollowLink,
    OwnerOnly,
    OwnFile
};
// Writes `bytes` to a temporary file beside `winPath`, flushes it to disk and renames it over
// `winPath`. Returns 0 or a Windows result code; on failure `winPath` is untouched and the
// temporary file removed. Without `OwnerOnly` an existing file keeps its mode (and its owner
// where the process may set it), a new one gets 0644 under the umask. A read-only target (no
// owner write bit) is refused with 5, as Windows refuses it; so is anything but a regular file.
// A symbolic link stays: the file it names is replaced. When the exact name is missing, the
// existing file whose name differs only in case is replaced. The temporary file is hidden
// (".<name>.<unique>.tmp"), made with O_EXCL; the folder is flushed after the rename, and where
// that fails (the new file is in place, but its name may not survive a crash) `folderFlushCode`
// receives the code (0 otherwise).
// Faults: Open, Write, Flush (the file's, then the folder's), Close, Rename (and Remove for the
// cleanup) are checked.
[[nodiscard]] quint32 writeAtomically(const QString& winPath, const QByteArray& bytes,
                                      Target target = Target::FollowLink, quint32* folderFlushCode = nullptr);
// Each line followed by CR LF, UTF-16LE with byte-order mark, written atomically.
[[nodiscard]] quint32 writeUtf16Lines(const QString& winPath, const QStringList& lines, bool ownerOnly = false);

// Removes from the folder `winFolder` the temporary files that writeAtomically left there when
// its process was killed: only files of its exact form, marked as the program's own
// (TemporaryMark), whose writing process has ended and that nobody holds. Returns how many went.
int removeStaleTemporaries(const QString& winFolder);
// Whether the file name `name` is that of a temporary file writeAtomically made in this process.
bool isOwnTemporary(QByteArrayView name);

} // namespace TextFile

// The Windows-1252 code page ("ANSI" where bytes must be stable). Characters it cannot carry
// become "?" (one for a character outside the BMP; no "best fit" replacements). The five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows maps them, so all 256 bytes survive a round trip.
namespace Cp1252 {
QByteArray fromUnicode(QStringView text);
QString toUnicode(QByteArrayView bytes);
// Whether every character of `text` has a Windows-1252 byte.
bool canEncode(QStringView text);
} // namespace Cp1252
