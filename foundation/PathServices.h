#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Text-only services for the program's Windows-form paths: normalising and checking what the
// user types as a drive, directory, path, file name or profile name, and joining, splitting and
// comparing path texts. Nothing here touches the file system. Case folding is ASCII only
// ("A" to "Z"), as Windows compares file names; other letters compare as they are.
//
// Forms: a drive is "C:" or "\\COMPUTER\SHARE" (no trailing backslash); a directory is relative
// to its drive and begins and ends with a backslash ("\" is the root; "\dir\*" selects the
// directory with its sub-directories); a path is a drive followed by a directory.

// The longest text that a path check looks at after the drive, and the longest file name.
inline constexpr qsizetype MaxPathChars = 260;

// Normalising user input. An empty text and a text with a variable come back unchanged
// (but `EnhanceDirectory` turns the empty text into the root).
QString EnhanceDrive(const QString& Drive);
QString EnhanceDirectory(const QString& Directory);
QString EnhancePath(const QString& Path);
QString EnhanceFile(const QString& Filen);
QString EnhanceProfile(const QString& Profile);

// The host's limits on a directory, in bytes of UTF-8: each name at most HostNameBytes, the
// whole fewer than HostPathBytes.
inline constexpr qsizetype HostNameBytes = 255;
inline constexpr qsizetype HostPathBytes = 4096;
// The bytes of the longest name of `Directory` (0 for the root).
qsizetype LongestNameBytes(const QString& Directory);

// Checking user input. A text with variables is not a valid path: callers test
// `ContainsVariable` first when they accept one. A directory must also fit the host's limits.
bool VerifyDrive(const QString& Drive);
bool VerifyDirectory(const QString& Directory);
bool VerifyPath(const QString& Path);
bool VerifyPathWithFileName(const QString& PathWithFileName);
bool VerifyFileName(const QString& FileName);
bool VerifyFileNameWithWildcards(const QString& FileNameWithWildcards);
bool VerifyProfile(const QString& Profile);

// Splitting, in the manner of Windows: a path delimiter is "\" or the drive's ":".
QString ExtractFileDrive(const QString& FileName); // "C:" or "\\server\share", else empty
QString ExtractFilePath(const QString& FileName);  // up to and with the last delimiter
QString ExtractFileName(const QString& FileName);  // after the last delimiter
QString ExtractFileExt(const QString& FileName);   // from the last "." of the name, else empty
QString ChangeFileExt(const QString& FileName, const QString& Extension);

// In-place edits; each also returns the text.
QString& UntiltSlashes(QString& s);
QString& EnsureQuotes(QString& s);
QString& EnsureLeadingBackslash(QString& s);
QString& EnsureTrailingBackslash(QString& s);
QString& RemoveLeadingBackslash(QString& s, bool KeepRoot);
QString& RemoveTrailingBackslash(QString& s, bool KeepRoot);
QString& RemoveTrailingDot(QString& s);

// The 1-based position of the last `Token` at or before position `k` (0: the whole text);
// 0 when there is none.
qsizetype RightFindChar(const QString& s, QChar Token, qsizetype k);

QString GetParentDirectory(const QString& Directory);
bool IsSubdirectory(const QString& Subdirectory, const QString& Directory, bool TrueIfIdentical);
void SplitFileExt(const QString& FileExt, QString& Filen, QString& Ext);
qsizetype FindCommonBeginning(const QString& s1, const QString& s2);
bool MySameText(const QString& S1, const QString& S2);

// The nine characters no file name may hold: \ / : * ? " < > |
bool IsForbiddenChar(QChar c);
QString StripForbiddenChars(const QString& s);
// `ReplaceChar` must not be forbidden itself; when it is, the forbidden characters are removed.
QString ReplaceForbiddenChars(const QString& s, QChar ReplaceChar);

// ASCII-only case folding, as the program's comparisons use it.
QString AsciiLower(const QString& s);
QString AsciiUpper(const QString& s);

// `Value` times 1024 to the power `Unitt` (0 bytes, 1 kB, 2 MB, 3 GB, 4 TB; any other unit
// counts as 2). Empty when the product does not fit into 64 bits.
std::optional<qint64> MakeSize(qint64 Value, qint64 Unitt);
