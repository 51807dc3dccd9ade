/*
 * Text-only handling of Windows-form paths: ASCII case folding and prefix comparison, splitting at
 * the last "\", "/" or ":", small in-place edits of backslashes, quotes and dots, normalising
 * (Enhance*) and checking (Verify*) of drives, directories, paths, file and profile names, and
 * scaling sizes by units of 1024. The checks build on one another: VerifyPathWithFileName splits
 * off the folder with ExtractFilePath, VerifyPath splits that into drive and directory with
 * ExtractFileDrive, and each part goes to its own check. The Enhance functions hand any text
 * holding a variable back untouched. The functions here keep no state of their own between calls.
 */
#include "foundation/PathServices.h"

#include "foundation/Variables.h"

#include <QtNumeric>

#include <algorithm>
#include <climits>

namespace {

constexpr QChar Backslash = QLatin1Char('\\');

// Folds only A to Z, by the fixed distance of 32 between the ASCII cases; every other character
// comes back unchanged, so "Ä" stays "Ä".
inline QChar asciiLowerChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : c;
}

inline QChar asciiUpperChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
}

// ":" counts as a delimiter so that a drive-relative "C:name" splits into "C:" and "name".
inline bool isDelimiter(QChar c)
{
    return c == Backslash || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// Index of the last path delimiter, -1 when there is none.
qsizetype lastDelimiter(const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (isDelimiter(s.at(i)))
            return i;
    return -1;
}

// `chars` is a NUL-terminated list of ASCII characters; the result is true at the first character
// of `s` found in it, and false for an empty `s`.
bool containsAnyOf(const QString& s, const char* chars)
{
    for (const QChar c : s)
        for (const char* p = chars; *p; ++p)
            if (c == QLatin1Char(*p))
                return true;
    return false;
}

bool hasWildcard(const QString& s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = asciiUpperChar(c).unicode();
    return u >= u'A' && u <= u'Z';
}

// Ties the header's host limits to the platform's NAME_MAX and PATH_MAX, so a build for a host
// with other limits stops here instead of checking against wrong numbers.
static_assert(HostNameBytes == NAME_MAX && HostPathBytes == PATH_MAX);

// A directory beyond the host's limits cannot be made at all, however valid its characters.
bool fitsHostDirectory(const QString& directory)
{
    // The whole must stay below HostPathBytes, while a single name may reach HostNameBytes
    // exactly: 4095 bytes in all passes and 4096 fails, a name of 255 bytes passes and one of 256
    // fails.
    return directory.toUtf8().size() < HostPathBytes && LongestNameBytes(directory) <= HostNameBytes;
}

bool verifyName(const QString& name, bool allowWildcards)
{
    // "." and ".." name directories themselves, so they are never valid names.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Wildcards are let through before the forbidden test, since "*" and "?" are among the
        // forbidden characters.
        if (allowWildcards && (c == QLatin1Char('*') || c == QLatin1Char('?')))
            continue;
        if (IsForbiddenChar(c))
            return false;
    }
    return true;
}

} // namespace

QString AsciiLower(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = asciiLowerChar(c);
    return r;
}

QString AsciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        c = asciiUpperChar(c);
    return r;
}

// Equal lengths are tested first; then "C:\Dir" and "c:\dIR" match, while non-ASCII letters must
// match exactly.
bool MySameText(const QString& S1, const QString& S2)
{
    if (S1.size() != S2.size())
        return false;
    for (qsizetype i = 0; i < S1.size(); ++i)
        if (asciiLowerChar(S1.at(i)) != asciiLowerChar(S2.at(i)))
            return false;
    return true;
}

// Counts leading characters equal ignoring ASCII case; "\Data\A\" and "\data\B\" give 6.
qsizetype FindCommonBeginning(const QString& s1, const QString& s2)
{
    const qsizetype n = qMin(s1.size(), s2.size());
    qsizetype i = 0;
    while (i < n && asciiLowerChar(s1.at(i)) == asciiLowerChar(s2.at(i)))
        ++i;
    return i;
}

// A pure text test: the parent should end with its backslash, so "\Data\" matches "\Data\Sub\" but
// not "\Database\".
bool IsSubdirectory(const QString& Subdirectory, const QString& Directory, bool TrueIfIdentical)
{
    if (MySameText(Subdirectory, Directory))
        return TrueIfIdentical;
    // An empty directory is no parent: it would make every text its subdirectory.
    return !Directory.isEmpty() && Subdirectory.size() > Directory.size() &&
           FindCommonBeginning(Subdirectory, Directory) == Directory.size();
}

// --- splitting ----------------------------------------------------------------------------

QString ExtractFileDrive(const QString& FileName)
{
    // The drive-letter form: "C:\x" and "C:x" both give "C:".
    if (FileName.size() >= 2 && FileName.at(1) == QLatin1Char(':'))
        return FileName.left(2);
    // The UNC form: in "\\srv\sh\d" the server ends at index 5 and the share at index 8, giving
    // "\\srv\sh"; without those backslashes the whole text counts as the drive.
    if (FileName.size() >= 2 && FileName.at(0) == Backslash && FileName.at(1) == Backslash) {
        const qsizetype server = FileName.indexOf(Backslash, 2);
        if (server < 0)
            return FileName;
        const qsizetype share = FileName.indexOf(Backslash, server + 1);
        return share < 0 ? FileName : FileName.left(share);
    }
    // Relative texts and texts starting with a single backslash have no drive.
    return {};
}

QString ExtractFilePath(const QString& FileName)
{
    // With no delimiter lastDelimiter gives -1 and left(0) the empty text; "C:\a\b.txt" gives
    // "C:\a\", "C:b" gives "C:".
    return FileName.left(lastDelimiter(FileName) + 1);
}

QString ExtractFileName(const QString& FileName)
{
    return FileName.mid(lastDelimiter(FileName) + 1);
}

QString ExtractFileExt(const QString& FileName)
{
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // The dot must lie after the last delimiter, so "C:\dir.x\file" has no extension; "a.tar.gz"
    // gives ".gz".
    return dot > lastDelimiter(FileName) ? FileName.mid(dot) : QString();
}

QString ChangeFileExt(const QString& FileName, const QString& Extension)
{
    // Extension should include its dot: "x.txt" with ".dvp" gives "x.dvp", and "x" gives "x.dvp".
    return FileName.left(FileName.size() - ExtractFileExt(FileName).size()) + Extension;
}

void SplitFileExt(const QString& FileExt, QString& Filen, QString& Ext)
{
    // "report.txt" gives Filen "report" and Ext ".txt"; without an extension Filen is the whole
    // text and Ext is empty.
    Ext = ExtractFileExt(FileExt);
    Filen = FileExt.left(FileExt.size() - Ext.size());
}

// --- in-place edits -------------------------------------------------------------------------

QString& UntiltSlashes(QString& s)
{
    s.replace(QLatin1Char('/'), Backslash);
    return s;
}

// Adds only the quote that is missing: "abc" gains both, a text already opening with a quote gains
// just the closing one.
QString& EnsureQuotes(QString& s)
{
    if (s.isEmpty())
        return s;
    if (!s.startsWith(QLatin1Char('"')))
        s.prepend(QLatin1Char('"'));
    if (!s.endsWith(QLatin1Char('"')))
        s.append(QLatin1Char('"'));
    return s;
}

QString& EnsureLeadingBackslash(QString& s)
{
    if (!s.isEmpty() && !s.startsWith(Backslash))
        s.prepend(Backslash);
    return s;
}

QString& EnsureTrailingBackslash(QString& s)
{
    if (!s.isEmpty() && !s.endsWith(Backslash))
        s.append(Backslash);
    return s;
}

// With KeepRoot a result holding no backslash gets one appended, so "\" stays "\" and "\dir"
// becomes "dir\".
QString& RemoveLeadingBackslash(QString& s, bool KeepRoot)
{
    if (s.startsWith(Backslash))
        s.remove(0, 1);
    if (KeepRoot && !s.contains(Backslash))
        s.append(Backslash);
    return s;
}

// "\dir\" becomes "\dir", while with KeepRoot the root "\" and "C:\" keep their backslash.
QString& RemoveTrailingBackslash(QString& s, bool KeepRoot)
{
    if (s.endsWith(Backslash))
        s.chop(1);
    if (KeepRoot && !s.contains(Backslash))
        s.append(Backslash);
    return s;
}

QString& RemoveTrailingDot(QString& s)
{
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Out-of-range k means the whole text; for "\a\b" with k 0 the scan checks "b" at position 4, then
// finds "\" and returns 3.
qsizetype RightFindChar(const QString& s, QChar Token, qsizetype k)
{
    qsizetype i = (k <= 0 || k > s.size()) ? s.size() : k;
    for (; i >= 1; --i)
        if (s.at(i - 1) == Token)
            return i;
    return 0;
}

// "\a\b\" trims to "\a\b", the last backslash is at position 3, giving "\a\"; "\a\" gives the
// root, and the root itself has no parent.
QString GetParentDirectory(const QString& Directory)
{
    if (Directory == QLatin1String("\\"))
        return {};
    QString d = Directory;
    RemoveTrailingBackslash(d, true);
    const qsizetype last = RightFindChar(d, Backslash, 0);
    // No backslash at all yields empty; one only at position 1 means the parent is the root.
    if (last == 0)
        return {};
    if (last == 1)
        return QStringLiteral("\\");
    return d.left(last - 1) + Backslash;
}

// --- forbidden characters -------------------------------------------------------------------

bool IsForbiddenChar(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

QString StripForbiddenChars(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s)
        if (!IsForbiddenChar(c))
            r.append(c);
    return r;
}

QString ReplaceForbiddenChars(const QString& s, QChar ReplaceChar)
{
    // A forbidden ReplaceChar would leave the text as bad as before, so the characters are dropped
    // instead; "a:b" with "_" gives "a_b".
    if (IsForbiddenChar(ReplaceChar))
        return StripForbiddenChars(s);
    QString r = s;
    for (QChar& c : r)
        if (IsForbiddenChar(c))
            c = ReplaceChar;
    return r;
}

// --- normalising ----------------------------------------------------------------------------

QString EnhanceDrive(const QString& Drive)
{
    if (Drive.isEmpty() || ContainsVariable(Drive))
        return Drive;
    QString d = Drive;
    // A lone letter becomes a drive: "c" turns into "C:".
    if (d.size() == 1 && isAsciiLetter(d.at(0)))
        d.append(QLatin1Char(':'));
    // Anything longer than "C:" is taken as UNC: "srv\sh\" gains two leading backslashes and loses
    // the trailing one, and after upper-casing reads "\\SRV\SH".
    if (d.size() > 2) {
        if (d.at(0) != Backslash)
            d.prepend(Backslash);
        if (d.at(1) != Backslash)
            d.prepend(Backslash);
        if (d.endsWith(Backslash))
            d.chop(1);
    }
    return AsciiUpper(d);
}

QString EnhanceDirectory(const QString& Directory)
{
    // The empty directory stands for the root.
    if (Directory.isEmpty())
        return QStringLiteral("\\");
    if (ContainsVariable(Directory))
        return Directory;
    QString d = Directory;
    UntiltSlashes(d);
    if (!d.startsWith(Backslash))
        d.prepend(Backslash);
    // The wildcard form "\dir\*" keeps its star last instead of gaining a backslash.
    if (!hasWildcard(d) && !d.endsWith(Backslash))
        d.append(Backslash);
    // One pass collapses every run of backslashes, which repeating the pair replacement would.
    QString r;
    r.reserve(d.size());
    // A backslash is copied only when the result does not already end in one: "\dir\\\sub\"
    // becomes "\dir\sub\".
    for (const QChar c : d)
        if (c != Backslash || !r.endsWith(Backslash))
            r.append(c);
    return r;
}

QString EnhancePath(const QString& Path)
{
    if (Path.isEmpty() || ContainsVariable(Path))
        return Path;
    // Unlike EnhanceDirectory, slashes are not turned into backslashes here.
    if (!hasWildcard(Path) && !Path.endsWith(Backslash))
        return Path + Backslash;
    return Path;
}

QString EnhanceFile(const QString& Filen)
{
    if (Filen.isEmpty() || ContainsVariable(Filen))
        return Filen;
    // Any folder part is dropped and only the extension is lower-cased: "C:\x\Photo.JPG" gives
    // "Photo.jpg".
    const QString name = ExtractFileName(Filen);
    const QString ext = ExtractFileExt(name);
    QString r = name.left(name.size() - ext.size()) + AsciiLower(ext);
    // A name without extension or wildcard gets a trailing dot: "README" gives "README.".
    if (!r.contains(QLatin1Char('.')) && !hasWildcard(r))
        r.append(QLatin1Char('.'));
    return r;
}

QString EnhanceProfile(const QString& Profile)
{
    if (Profile.isEmpty() || ContainsVariable(Profile))
        return Profile;
    // Folder and old extension give way to ".dvp": "C:\p\Daily.txt" becomes "Daily.dvp".
    return ChangeFileExt(ExtractFileName(Profile), QStringLiteral(".dvp"));
}

// --- checking -------------------------------------------------------------------------------

bool VerifyDrive(const QString& Drive)
{
    const QString d = AsciiUpper(Drive);
    // ":" is not in this list because "C:" needs it.
    if (containsAnyOf(d, "/*?\"<|>"))
        return false;
    if (d.size() == 2)
        return isAsciiLetter(d.at(0)) && d.at(1) == QLatin1Char(':');
    // The shortest UNC drive, "\\a\b", has five characters.
    if (d.size() < 5)
        return false;
    if (!d.startsWith(QLatin1String("\\\\")) || d.endsWith(Backslash) || d.contains(QLatin1String("\\\\\\")))
        return false;
    // The share part: a further backslash among the characters 3 to 262.
    const qsizetype share = d.indexOf(Backslash, 2);
    // In "\\srv\sh" the share backslash is at index 5.
    return share >= 2 && share < 2 + MaxPathChars;
}

qsizetype LongestNameBytes(const QString& Directory)
{
    qsizetype longest = 0;
    // SkipEmptyParts makes the root give 0; in "\Docs\Überblick\" the longest name is 10 bytes, as
    // "Ü" takes two in UTF-8.
    for (const QStringView name : QStringView(Directory).split(Backslash, Qt::SkipEmptyParts))
        longest = std::max(longest, name.toUtf8().size());
    return longest;
}

bool VerifyDirectory(const QString& Directory)
{
    // Unlike a drive, a directory may hold no ":"; the host limits come last, as they encode the
    // text in UTF-8.
    return !Directory.isEmpty() && !containsAnyOf(Directory, "/:*?\"<|>") && Directory.startsWith(Backslash) &&
           Directory.endsWith(Backslash) && !Directory.contains(QLatin1String("\\\\")) && fitsHostDirectory(Directory);
}

bool VerifyPath(const QString& Path)
{
    // "C:\data\" splits into "C:" and "\data\"; a text without drive fails, since VerifyDrive
    // rejects the empty text.
    const QString drive = ExtractFileDrive(Path);
    return VerifyDrive(drive) && VerifyDirectory(Path.mid(drive.size(), MaxPathChars));
}

bool VerifyPathWithFileName(const QString& PathWithFileName)
{
    // "C:\data\x.txt" splits into the folder "C:\data\" and the name "x.txt".
    const QString folder = ExtractFilePath(PathWithFileName);
    return VerifyPath(folder) && VerifyFileName(PathWithFileName.mid(folder.size(), MaxPathChars));
}

bool VerifyFileName(const QString& FileName)
{
    return verifyName(FileName, false);
}

bool VerifyFileNameWithWildcards(const QString& FileNameWithWildcards)
{
    return verifyName(FileNameWithWildcards, true);
}

bool VerifyProfile(const QString& Profile)
{
    // The extension is compared ignoring case, so "Daily.DVP" passes; a name with a folder fails,
    // as "\" is forbidden in file names.
    return AsciiLower(ExtractFileExt(Profile)) == QLatin1String(".dvp") && VerifyFileName(Profile);
}

// --- sizes ----------------------------------------------------------------------------------

std::optional<qint64> MakeSize(qint64 Value, qint64 Unitt)
{
    // Units outside 0 to 4 count as 2, so MakeSize(3, 9) equals MakeSize(3, 2), 3145728.
    if (Unitt < 0 || Unitt > 4)
        Unitt = 2;
    qint64 result = Value;
    for (qint64 i = 0; i < Unitt; ++i)
        if (qMulOverflow(result, qint64(1024), &result))
            return std::nullopt;
    return result;
}
