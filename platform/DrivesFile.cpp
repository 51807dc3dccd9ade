/*
 * Reads and writes Drives.ini as a list of lines. `parse` decodes the bytes and keeps every line's
 * text, with the entry that `parseLine` finds in it where the line is well formed. `format` builds
 * the text of a line from an entry, `serialise` joins the lines back into UTF-8 bytes, optionally
 * after a header, and `writeAtomically` stores those bytes through a temporary file renamed over
 * the old one.
 */
#include "platform/DrivesFile.h"

#include "platform/Faults.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DrivesFile {

namespace {

const QLatin1StringView volumeFlag("volume");
const QLatin1StringView uuidFlag("uuid=");

// Words are split on blanks with empty runs skipped, so "VOLUME  uuid=1234-ABCD" sets `volume` and
// the uuid "1234-ABCD", kept as written. An unknown word, a bare "uuid=" or a second uuid rejects
// the whole line; a repeated "volume" is accepted.
bool parseFlags(QStringView flags, DriveEntry& entry)
{
    for (QStringView word : flags.split(u' ', Qt::SkipEmptyParts)) {
        if (word.compare(volumeFlag, Qt::CaseInsensitive) == 0) {
            entry.volume = true;
        } else if (word.startsWith(uuidFlag, Qt::CaseInsensitive) && word.size() > uuidFlag.size()) {
            if (!entry.uuid.isEmpty())
                return false;
            entry.uuid = word.sliced(uuidFlag.size()).toString();
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// The entry is built in a local and copied out only on success, so a rejected line leaves the
// caller's `entry` as it was.
bool parseLine(QStringView line, DriveEntry& entry)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
        return false;
    // Splitting keeps empty fields, so "G: | /x | | volume" gives four fields with an empty label;
    // a fifth "|" rejects the line.
    const QList<QStringView> fields = line.split(u'|');
    if (fields.size() < 2 || fields.size() > 4)
        return false;
    DriveEntry e;
    const QStringView drive = fields.at(0).trimmed();
    if (!WinPath::isDrive(drive))
        return false;
    // Letter drives are upper-cased ("e:" becomes "E:"); shares keep their spelling.
    e.drive = drive.size() == 2 ? drive.toString().toUpper() : drive.toString();
    const QStringView host = fields.at(1).trimmed();
    // An empty host folder is allowed here, but only a line with a uuid survives it (see below).
    if (!host.isEmpty()) {
        // A ".." in a host folder is refused rather than guessed at.
        if (!host.startsWith(u'/') || host.contains(u"/../") || host.endsWith(u"/.."))
            return false;
        e.hostRoot = WinPath::cleanHostPath(host);
    }
    if (fields.size() > 2)
        e.label = fields.at(2).trimmed().toString();
    if (fields.size() > 3 && !parseFlags(fields.at(3).trimmed(), e))
        return false;
    // A uuid line becomes an automatic volume even without the "volume" flag, and its written
    // folder may be empty.
    if (!e.uuid.isEmpty()) {
        // A remembered volume: its folder is wherever the file system is mounted now.
        e.volume = true;
        e.automatic = true;
    } else if (e.hostRoot.isEmpty()) {
        return false;
    }
    entry = e;
    return true;
}

QList<DrivesLine> parse(const QByteArray& bytes)
{
    QList<DrivesLine> lines;
    QString all = TextFile::decode(bytes);
    if (all.isEmpty())
        return lines;
    // One final newline is dropped, so "a\n" gives one line while "a\n\n" gives "a" and an empty
    // line; a trailing "\r" is removed from each line, so a CRLF file parses like an LF one.
    if (all.endsWith(u'\n'))
        all.chop(1);
    for (const QString& text : all.split(u'\n')) {
        DrivesLine line;
        line.text = text.endsWith(u'\r') ? text.chopped(1) : text;
        line.entry = parseLine(line.text, line.value);
        lines.append(line);
    }
    return lines;
}

// Always four fields, so the text reads back through `parseLine`: an entry with drive "E:", folder
// "/media/x", no label, `volume` and uuid "1234-ABCD" gives "E: | /media/x |  | volume
// uuid=1234-ABCD". Without flags the line ends in " | ", which trims away on reading.
QString format(const DriveEntry& entry)
{
    QString flags;
    if (entry.volume)
        flags = volumeFlag;
    if (!entry.uuid.isEmpty())
        flags += (flags.isEmpty() ? QString() : QStringLiteral(" ")) + uuidFlag + entry.uuid;
    return entry.drive + QStringLiteral(" | ") + entry.hostRoot + QStringLiteral(" | ") + entry.label +
           QStringLiteral(" | ") + flags;
}

QByteArray serialise(const QList<DrivesLine>& lines, bool withHeader)
{
    QString text;
    if (withHeader)
        text = QStringLiteral("# Drives of Dorvan 7: drive | host folder | volume label | flags\n"
                              "# A drive is a letter (\"E:\") or a share (\"\\\\NAS\\BACKUP\"). The flag \"volume\"\n"
                              "# makes the drive ready only while its folder is mounted; \"uuid=\" lines are\n"
                              "# the letters given to mounted disks and are kept so that a disk keeps its letter.\n");
    // Every line, the last included, ends in "\n", so lines read from a CRLF file are written back
    // with LF.
    for (const DrivesLine& line : lines)
        text += line.text + u'\n';
    return text.toUtf8();
}

quint32 writeAtomically(const QString& hostFile, const QByteArray& bytes)
{
    // The temporary name sits beside the target, so `rename` stays within one file system and
    // replaces the file in one step.
    QByteArray pattern = QFile::encodeName(hostFile) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    int err = 0;
    // `mkostemp` creates the file readable by its owner alone; the file is widened to 0644 before
    // it takes the old file's place.
    if (::fchmod(fd, 0644) != 0)
        err = errno;
    qsizetype done = 0;
    while (!err && done < bytes.size()) {
        // A nonzero result of `Faults::check` is taken as an errno and ends the write like a real
        // failure.
        if (const int fault = Faults::check(Faults::Op::Write)) {
            err = fault;
            break;
        }
        // An interrupted write (EINTR) is retried; a partial write continues from `done`.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            err = errno;
        else if (n > 0)
            done += n;
    }
    // The data is flushed to disk before the rename.
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err)
        err = Faults::check(Faults::Op::Rename);
    if (!err && ::rename(pattern.constData(), QFile::encodeName(hostFile).constData()) != 0)
        err = errno;
    // On any failure the temporary file is removed and the old file keeps its contents.
    if (err) {
        ::unlink(pattern.constData());
        return WinError::fromErrno(err);
    }
    return WinError::Success;
}

} // namespace DrivesFile
