/*
 * Parses a mountinfo file into MountPoint records, maps udev link names to their resolved targets,
 * and decides whether one host folder lies within another by where their file systems hold them.
 * read splits each line into fields, finds the "-" separator that follows the optional fields, and
 * decodes the kernel's octal escapes. within calls read once and, for each path, picks the deepest
 * covering mount with holder. It joins that mount's root with the part of the path below the mount
 * point to get a device-relative place, then compares the two places.
 */
#include "platform/MountInfo.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <stdlib.h>

namespace MountInfo {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The kernel writes space, tab, newline and backslash of mount fields as "\ooo".
QString decodeOctal(QByteArrayView field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // An escape needs three digits with the first at most 3, so the value fits a byte: "\040"
        // gives 0*64 + 4*8 + 0 = 32, a space.
        if (c == '\\' && i + 3 < field.size() && field.at(i + 1) >= '0' && field.at(i + 1) <= '3' &&
            field.at(i + 2) >= '0' && field.at(i + 2) <= '7' && field.at(i + 3) >= '0' && field.at(i + 3) <= '7') {
            bytes +=
                static_cast<char>((field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0'));
            i += 3;
        } else {
            bytes += c;
        }
    }
    return QFile::decodeName(bytes);
}

// udev writes characters of labels that are unsafe in file names as "\xHH".
QString decodeHex(QByteArrayView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Both hex digits must be valid: "\x2f" gives 2*16 + 15 = 47.
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x' && hexValue(name.at(i + 2)) >= 0 &&
            hexValue(name.at(i + 3)) >= 0) {
            bytes += static_cast<char>(hexValue(name.at(i + 2)) * 16 + hexValue(name.at(i + 3)));
            i += 3;
        } else {
            bytes += name.at(i);
        }
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QList<MountPoint> read(const QString& mountInfoPath)
{
    QList<MountPoint> mounts;
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    const QByteArray all = file.readAll();
    for (const QByteArray& line : all.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QList<QByteArray> f = line.trimmed().split(' ');
        // A line needs six fixed fields, the "-" and at least three fields after it, so fewer than
        // 10 cannot hold them.
        if (f.size() < 10)
            continue;
        // The search starts at field 6, the first optional field; type and source sit one and two
        // fields after the "-", so both must exist.
        qsizetype dash = 6;
        while (dash < f.size() && f.at(dash) != "-")
            ++dash;
        if (dash + 2 >= f.size())
            continue;
        MountPoint m;
        m.mountPoint = decodeOctal(f.at(4));
        m.device = QString::fromLatin1(f.at(2));
        m.root = decodeOctal(f.at(3));
        m.fsType = decodeOctal(f.at(dash + 1));
        m.source = decodeOctal(f.at(dash + 2));
        // Only absolute mount points are kept.
        if (m.mountPoint.startsWith(u'/'))
            mounts.append(m);
    }
    return mounts;
}

QHash<QString, QString> diskLinks(const QString& folder)
{
    QHash<QString, QString> links;
    const QByteArray dirName = QFile::encodeName(folder);
    DIR* dir = ::opendir(dirName.constData());
    if (!dir)
        return links;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString target = canonical(QFile::decodeName(dirName + '/' + name.toByteArray()));
        // Targets that cannot be resolved are skipped; of two links to one target, the one read
        // later replaces the other.
        if (!target.isEmpty())
            links.insert(target, decodeHex(name));
    }
    ::closedir(dir);
    return links;
}

namespace {

bool isUnder(const QString& path, const QString& root)
{
    // Root "/" covers every absolute path; otherwise the prefix must end at a "/" so that
    // "/mnt/ab" is not under "/mnt/a".
    if (root == QLatin1String("/"))
        return path.startsWith(u'/');
    return path.startsWith(root) && (path.size() == root.size() || path.at(root.size()) == u'/');
}

// `path` below `root` ("a/b"; empty when they are one).
QString below(const QString& path, const QString& root)
{
    // "/mnt/a/b" below "/mnt" gives "a/b"; below "/" only the leading slash is dropped.
    return path.mid(root == QLatin1String("/") ? 1 : root.size() + 1);
}

QString joined(const QString& folder, const QString& rest)
{
    if (rest.isEmpty())
        return folder;
    return folder.endsWith(u'/') ? folder + rest : folder + u'/' + rest;
}

// The mount that shows `path`: the one with the deepest mount point above it, of several at
// one point the last (it covers the others).
const MountPoint* holder(const QList<MountPoint>& mounts, const QString& path)
{
    const MountPoint* best = nullptr;
    for (const MountPoint& m : mounts) {
        // ">=" lets a later mount at the same point replace an earlier one.
        if (isUnder(path, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    }
    return best;
}

} // namespace

bool within(const QString& inner, const QString& outer, QString* relative, const QString& mountInfoPath)
{
    const QList<MountPoint> mounts = read(mountInfoPath);
    const MountPoint* innerMount = holder(mounts, inner);
    const MountPoint* outerMount = holder(mounts, outer);
    if (!innerMount || !outerMount)
        return false;
    // Where the file system itself holds the two folders.
    const QString innerPlace = joined(innerMount->root, below(inner, innerMount->mountPoint));
    const QString outerPlace = joined(outerMount->root, below(outer, outerMount->mountPoint));
    // Inner "/srv/x" on a mount at "/srv" with root "/data" gives "/data/x"; outer "/mnt/data" on
    // a mount at "/mnt" with root "/" gives "/data"; on one device this yields relative "x".
    if (innerMount->device == outerMount->device && isUnder(innerPlace, outerPlace)) {
        if (relative)
            *relative = below(innerPlace, outerPlace);
        return true;
    }
    // A file system mounted below `outer` is part of its tree there.
    for (const MountPoint& m : mounts) {
        // Only a mount strictly below outer, not covered at its own point, on inner's device and
        // holding inner's place counts; relative is its point below outer followed by inner's
        // place below its root.
        if (&m == outerMount || m.mountPoint == outer || !isUnder(m.mountPoint, outer) ||
            holder(mounts, m.mountPoint) != &m || m.device != innerMount->device || !isUnder(innerPlace, m.root))
            continue;
        if (relative)
            *relative = joined(below(m.mountPoint, outer), below(innerPlace, m.root));
        return true;
    }
    return false;
}

QString canonical(const QString& hostPath)
{
    // With a null buffer realpath allocates the result, freed below; it returns null when the path
    // cannot be resolved.
    char* resolved = ::realpath(QFile::encodeName(hostPath).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    ::free(resolved);
    return result;
}

} // namespace MountInfo
