#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files on disk, given by Windows path. Reading sniffs the byte-order mark; writing of
// every file the program rewrites goes through a temporary file in the same folder and a
// rename over the old one, so a failure leaves the old file as it was.
enum class TextEncoding {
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

// Reads a whole file. Returns 0 or a Windows result code.
[[nodiscard]] quint32 readBytes(const QString& winPath, QByteArray& bytes);
[[nodiscard]] quint32 read(const QString& winPath, QString& text, TextEncoding* detected = nullptr);
[[nodiscard]] quint32 readLines(const QString& winPath, QStringList& lines, TextEncoding* detected = nullptr);

// Writes `bytes` to a temporary file beside `winPath`, flushes it to disk and renames it over
// `winPath`. With `ownerOnly` the file gets mode 0600 (files that hold veiled secrets).
// Returns 0 or a Windows result code; on failure `winPath` is untouched and the temporary
// file removed.
[[nodiscard]] quint32 writeAtomically(const QString& winPath, const QByteArray& bytes, bool ownerOnly = false);
// Each line followed by CR LF, UTF-16LE with byte-order mark, written atomically.
[[nodiscard]] quint32 writeUtf16Lines(const QString& winPath, const QStringList& lines, bool ownerOnly = false);

} // namespace TextFile

// The Windows-1252 code page ("ANSI" where bytes must be stable). Characters it cannot carry
// become "?".
namespace Cp1252 {
QByteArray fromUnicode(QStringView text);
QString toUnicode(QByteArrayView bytes);
// Whether every character of `text` has a Windows-1252 byte.
bool canEncode(QStringView text);
} // namespace Cp1252
