#pragma once

#include <QString>
#include <QStringView>

// Lexical work on Windows path texts and clean host paths: no file-system access, no
// allocation beyond the result. The drive table builds its translations from these.
namespace WinPath {

// Windows takes "/" as a separator wherever it takes "\".
inline bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// The characters no Windows file or folder name may hold, separators aside: ':', '*', '?',
// '"', '<', '>', '|' and the control characters.
bool isForbiddenInName(QChar c);

// The length of the drive prefix that `path` begins with: 2 for "C:", the length of
// "\\server\share" for a share (either separator), 0 when there is none or it is malformed
// (no server or share name, a forbidden character, the "\\?\" and "\\.\" device forms).
qsizetype driveLength(QStringView path);

// Whether `drive` is a whole drive string as stored: "X:" (a letter A to Z in either case) or
// "\\server\share" written with backslashes.
bool isDrive(QStringView drive);

// Appends the components of `rest` (what follows the drive prefix) to `out` as "/name" each:
// empty and "." components are skipped, ".." removes the last appended component but never
// cuts `out` below `floor`, and one trailing "." of the last component is dropped. Returns
// false when a component holds a forbidden character or the last one is nothing but dots.
bool appendComponents(QString& out, qsizetype floor, QStringView rest);

// Whether `hostPath` is absolute and clean: no empty, "." or ".." component, no trailing "/"
// (except the root "/" itself).
bool isCleanHostPath(QStringView hostPath);
// The clean form of an absolute host path: doubled and trailing "/" and "." components
// dropped, ".." resolved without climbing above "/". Empty for a relative path.
QString cleanHostPath(QStringView hostPath);

// Whether `hostPath` is `root` or lies below it (both clean; the root "/" covers every path).
inline bool isUnder(QStringView hostPath, QStringView root)
{
    if (root.size() == 1)
        return root.at(0) == u'/' && hostPath.startsWith(u'/');
    return hostPath.startsWith(root) && (hostPath.size() == root.size() || hostPath.at(root.size()) == u'/');
}

} // namespace WinPath
