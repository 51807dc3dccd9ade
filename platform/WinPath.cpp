/*
 * Lexical checks and rewrites of Windows path texts and slash-separated host paths, working only
 * on the strings given. driveLength finds a drive or share prefix and isDrive accepts a stored
 * drive string. appendComponents turns the rest of a Windows path into "/name" parts after a
 * prefix already in the output. isCleanHostPath and cleanHostPath test for or produce the
 * normalised absolute form that isUnder expects.
 */
#include "platform/WinPath.h"

namespace WinPath {

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// Also true for an empty view; driveLength calls it only on names of at least one character.
bool onlyDots(QStringView s)
{
    for (QChar c : s)
        if (c != u'.')
            return false;
    return true;
}

// Scans a server or share name from `i` up to the next separator; returns its end, or -1 when
// it holds a forbidden character.
qsizetype scanName(QStringView path, qsizetype i)
{
    for (; i < path.size() && !isSeparator(path.at(i)); ++i)
        if (isForbiddenInName(path.at(i)))
            return -1;
    return i;
}

} // namespace

bool isForbiddenInName(QChar c)
{
    switch (c.unicode()) {
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return c.unicode() < 0x20;
    }
}

qsizetype driveLength(QStringView path)
{
    // A letter and a colon are enough: "C:foo" also gives 2, whatever follows.
    if (path.size() >= 2 && isAsciiLetter(path.at(0)) && path.at(1) == u':')
        return 2;
    if (path.size() < 2 || !isSeparator(path.at(0)) || !isSeparator(path.at(1)))
        return 0;
    // Example "\\srv\share\x": the server ends at 5 and the share at 11, so 11 is returned, the
    // length of "\\srv\share".
    const qsizetype serverEnd = scanName(path, 2);
    // No server, a server with no separator after it (so no share), or a server of dots only, as
    // in the "\\.\" device form, gives no prefix; "\\?\" has already failed in scanName on the
    // '?'.
    if (serverEnd <= 2 || serverEnd == path.size() || onlyDots(path.sliced(2, serverEnd - 2)))
        return 0;
    const qsizetype shareEnd = scanName(path, serverEnd + 1);
    if (shareEnd <= serverEnd + 1 || onlyDots(path.sliced(serverEnd + 1, shareEnd - serverEnd - 1)))
        return 0;
    return shareEnd;
}

bool isDrive(QStringView drive)
{
    if (drive.size() == 2)
        return driveLength(drive) == 2;
    // Longer strings must be the share form, spelled with backslashes only and with nothing after
    // the share name.
    return drive.size() > 2 && drive.startsWith(u"\\\\") && !drive.contains(u'/') && driveLength(drive) == drive.size();
}

bool appendComponents(QString& out, qsizetype floor, QStringView rest)
{
    qsizetype end = rest.size();
    // Trailing separators are cut first so that the last name is known, for the trailing-dot rule
    // below.
    while (end > 0 && isSeparator(rest.at(end - 1)))
        --end;
    qsizetype i = 0;
    while (i < end) {
        while (isSeparator(rest.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < end && !isSeparator(rest.at(i)))
            ++i;
        QStringView name = rest.sliced(start, i - start);
        if (name == u".")
            continue;
        if (name == u"..") {
            if (out.size() > floor)
                out.truncate(qMax(out.lastIndexOf(u'/'), floor));
            continue;
        }
        // Host names may hold ":", "*", "?" and the like, and enumeration hands them out as they
        // are; only control characters, which no name can carry here, make a path invalid.
        for (QChar c : name)
            if (c.unicode() < 0x20)
                return false;
        // Only the last component loses its trailing dot: "name." becomes "name", while "..."
        // would leave "..", which is refused.
        if (i == end && name.endsWith(u'.')) {
            name.chop(1);
            if (onlyDots(name))
                return false;
        }
        out += u'/';
        out += name;
    }
    return true;
}

bool isCleanHostPath(QStringView hostPath)
{
    if (!hostPath.startsWith(u'/'))
        return false;
    if (hostPath.size() == 1)
        return true;
    if (hostPath.endsWith(u'/'))
        return false;
    qsizetype i = 1;
    while (i <= hostPath.size()) {
        qsizetype next = hostPath.indexOf(u'/', i);
        if (next < 0)
            next = hostPath.size();
        const QStringView name = hostPath.sliced(i, next - i);
        if (name.isEmpty() || name == u"." || name == u"..")
            return false;
        i = next + 1;
    }
    return true;
}

QString cleanHostPath(QStringView hostPath)
{
    if (!hostPath.startsWith(u'/'))
        return {};
    QString out;
    out.reserve(hostPath.size());
    qsizetype i = 0;
    while (i < hostPath.size()) {
        while (i < hostPath.size() && hostPath.at(i) == u'/')
            ++i;
        const qsizetype start = i;
        while (i < hostPath.size() && hostPath.at(i) != u'/')
            ++i;
        const QStringView name = hostPath.sliced(start, i - start);
        if (name.isEmpty() || name == u".")
            continue;
        if (name == u"..") {
            // With no "/" in out, lastIndexOf gives -1 and qMax makes it 0, so ".." at the root
            // stays at the root.
            out.truncate(qMax(out.lastIndexOf(u'/'), qsizetype(0)));
            continue;
        }
        out += u'/';
        out += name;
    }
    // Example: "/a/../.." empties out, which then becomes "/"; "/a//b/./c/.." gives "/a/b".
    if (out.isEmpty())
        out = QStringLiteral("/");
    return out;
}

} // namespace WinPath
