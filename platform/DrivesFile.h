#pragma once

#include "platform/DriveTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The lines of Drives.ini (format in DriveTable.h). Every line is kept as read, so that a
// rewrite changes only the lines of automatic volumes and keeps comments and even malformed
// lines for the user to mend.
struct DrivesLine
{
    QString text;       // the line as read or as newly written
    bool entry = false; // a well-formed entry, held in `value`
    DriveEntry value;
};

namespace DrivesFile {

// The file's name inside the settings folder.
inline QString fileName()
{
    return QStringLiteral("Drives.ini");
}

// Parses one line. False for a blank line, a comment and a malformed line.
bool parseLine(QStringView line, DriveEntry& entry);
// Splits the file's text into lines: UTF-8 (a byte-order mark allowed), else Windows-1252.
QList<DrivesLine> parse(const QByteArray& bytes);

// The line that stores `entry` (a remembered volume: "E: | /media/ann/DISK | | volume uuid=...").
QString format(const DriveEntry& entry);
// The file's text: with `withHeader` (a new file) a comment that explains the format first,
// then every line followed by "\n".
QByteArray serialise(const QList<DrivesLine>& lines, bool withHeader);

// Writes `bytes` to `hostFile` through a temporary file in the same folder, flushed to disk and
// renamed over the old file; on failure the old file is untouched. Returns 0 or a Windows code.
[[nodiscard]] quint32 writeAtomically(const QString& hostFile, const QByteArray& bytes);

} // namespace DrivesFile
