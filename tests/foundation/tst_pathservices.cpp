/*
 * Data-driven Qt tests fix the behaviour of the path helpers. Each _data slot builds a table of
 * named rows, and the slot of the same name fetches those columns and compares what the helper
 * returns. The Enhance rows also pass the result through the matching Verify helper, so one row
 * states both the normalised text and whether that text is accepted. Together the rows set the
 * shared conventions: backslash separators, directories bounded by backslashes, ASCII-only case
 * folding, %variables% passed through untouched, and length limits checked at their exact edges.
 */
#include "foundation/PathServices.h"

#include "support/TestEnvironment.h"

class TestPathServices : public QObject
{
    Q_OBJECT

    static QString bs(const char* text) { return QString::fromUtf8(text); }

private slots:
    // EnhanceDrive upper-cases ASCII letters and adds a colon to a lone letter. For a share it
    // adds the two leading backslashes and drops a trailing one. When the input cannot be made
    // into a drive, the result fails VerifyDrive, as the third column records.
    void enhanceDrive_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("valid");
        // A lone letter gains a colon and a capital: c becomes C:.
        QTest::newRow("typed letter") << "c"
                                      << "C:" << true;
        QTest::newRow("letter with colon") << "d:"
                                           << "D:" << true;
        // A share typed without its leading pair, such as server\share, gains both backslashes and
        // is upper-cased to \\SERVER\SHARE.
        QTest::newRow("share without backslashes") << "server\\share"
                                                   << "\\\\SERVER\\SHARE" << true;
        QTest::newRow("share with trailing backslash") << "server\\share\\"
                                                       << "\\\\SERVER\\SHARE" << true;
        QTest::newRow("share with one leading backslash") << "\\nas\\b"
                                                          << "\\\\NAS\\B" << true;
        // A server with no share part is upper-cased but still fails VerifyDrive.
        QTest::newRow("server alone") << "\\\\server"
                                      << "\\\\SERVER" << false;
        QTest::newRow("drive root becomes a bad share") << "C:\\"
                                                        << "\\\\C:" << false;
        QTest::newRow("digit is no drive letter") << "1"
                                                  << "1" << false;
        // Only ASCII letters change case: ä passes through unchanged while n, r and x become
        // capitals.
        QTest::newRow("non-ASCII letters keep their case") << "\\\\när\\x"
                                                           << "\\\\NäR\\X" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
        // Text in percent signs comes back unchanged and does not verify as a drive, so a drive
        // still holding a variable is refused.
        QTest::newRow("variable left alone") << "%removable_drive_1%"
                                             << "%removable_drive_1%" << false;
    }
    void enhanceDrive()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, valid);
        // The first check compares the normalised string, and the second checks whether that
        // normalised string verifies, so a change to either helper can break a row.
        QCOMPARE(EnhanceDrive(input), expected);
        QCOMPARE(VerifyDrive(EnhanceDrive(input)), valid);
    }

    // VerifyDrive accepts either a letter and a colon, in either case, or \\server\share with
    // exactly two leading backslashes. The share form must have no trailing backslash and none of
    // the wildcard, bar or slash characters.
    void verifyDrive_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower-case letter") << "c:" << true;
        QTest::newRow("letter without colon") << "C" << false;
        QTest::newRow("three characters") << "C:\\" << false;
        // \\A\B is the shortest share accepted, with one character each for server and share.
        QTest::newRow("shortest share") << "\\\\A\\B" << true;
        QTest::newRow("share ending in backslash") << "\\\\A\\B\\" << false;
        QTest::newRow("three backslashes") << "\\\\\\A\\B" << false;
        QTest::newRow("wildcard") << "\\\\A*\\B" << false;
        QTest::newRow("vertical bar") << "\\\\A\\B|" << false;
        QTest::newRow("slash") << "\\\\A/B\\C" << false;
        QTest::newRow("no leading backslashes") << "AB\\CD" << false;
        // The share's backslash must lie among the characters 3 to 262.
        QTest::newRow("share backslash at 262") << "\\\\" + QString(259, u'a') + "\\b" << true;
        // Two leading backslashes plus 260 letters put the share's backslash at character 263, one
        // past the range. The row above, with 259 letters, puts it at 262 and passes.
        QTest::newRow("share backslash at 263") << "\\\\" + QString(260, u'a') + "\\b" << false;
    }
    void verifyDrive()
    {
        QFETCH(QString, drive);
        QFETCH(bool, valid);
        QCOMPARE(VerifyDrive(drive), valid);
    }

    // EnhanceDirectory turns slashes into backslashes, collapses runs of backslashes and ensures a
    // leading and a trailing backslash, so empty input becomes the root \. A name holding a
    // wildcard gets no trailing backslash and then fails VerifyDirectory, as does text with a
    // variable.
    void enhanceDirectory_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("valid");
        QTest::newRow("slashes") << "dir/sub"
                                 << "\\dir\\sub\\" << true;
        QTest::newRow("doubled backslashes") << "\\\\dir\\\\"
                                             << "\\dir\\" << true;
        // Four backslashes between a and b collapse to one separator, and both ends gain one, so
        // the result is \a\b\.
        QTest::newRow("run of backslashes") << "a\\\\\\\\b"
                                            << "\\a\\b\\" << true;
        QTest::newRow("empty is the root") << ""
                                           << "\\" << true;
        // A trailing \* is a selection, not a directory. It keeps its form without a trailing
        // backslash, so VerifyDirectory refuses it.
        QTest::newRow("selection with subdirectories") << "\\dir\\*"
                                                       << "\\dir\\*" << false;
        QTest::newRow("selection gets its leading backslash") << "dir\\*"
                                                              << "\\dir\\*" << false;
        QTest::newRow("wildcard gets no trailing backslash") << "a?b"
                                                             << "\\a?b" << false;
        QTest::newRow("variable left alone") << "%MYDOCS_DIRECTORY%x"
                                             << "%MYDOCS_DIRECTORY%x" << false;
    }
    void enhanceDirectory()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, valid);
        QCOMPARE(EnhanceDirectory(input), expected);
        // Verifying the enhanced text ties the two helpers together: if Enhance left off a
        // trailing backslash, rows marked valid would turn false here.
        QCOMPARE(VerifyDirectory(EnhanceDirectory(input)), valid);
    }

    // VerifyDirectory needs a leading and a trailing backslash, no empty name between two
    // backslashes and none of the forbidden characters. Each name must fit in 255 UTF-8 bytes;
    // spaces and dots inside names are allowed.
    void verifyDirectory_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("valid");
        QTest::newRow("root") << "\\" << true;
        QTest::newRow("nested") << "\\a b\\c.d\\" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no leading backslash") << "dir\\" << false;
        QTest::newRow("no trailing backslash") << "\\dir" << false;
        QTest::newRow("doubled backslash") << "\\a\\\\b\\" << false;
        QTest::newRow("colon") << "\\a:b\\" << false;
        QTest::newRow("less-than") << "\\a<b\\" << false;
        // The host takes 255 bytes per name in UTF-8: "ä" takes two.
        QTest::newRow("name of 255 bytes") << QStringLiteral("\\a\\%1\\").arg(QString(255, u'x')) << true;
        QTest::newRow("name of 256 bytes") << QStringLiteral("\\a\\%1\\b\\").arg(QString(256, u'x')) << false;
        // 127 copies of ä take 254 bytes, and the x makes exactly 255, so the row passes. The next
        // row's 128 copies take 256 bytes and fail, though they are only 128 characters.
        QTest::newRow("127 two-byte letters") << QStringLiteral("\\%1x\\").arg(QString(127, u'\u00e4')) << true;
        QTest::newRow("128 two-byte letters") << QStringLiteral("\\%1\\").arg(QString(128, u'\u00e4')) << false;
        // Twenty names of 250 bytes, each preceded by a backslash, plus the final one come to 20 ×
        // 251 + 1 = 5,021 bytes. Every name fits, so only the limit on the whole path can refuse
        // it.
        QTest::newRow("path beyond the host's limit")
            << QStringLiteral("\\%1").repeated(20).arg(QString(250, u'x')) + u'\\' << false;
    }
    void verifyDirectory()
    {
        QFETCH(QString, directory);
        QFETCH(bool, valid);
        QCOMPARE(VerifyDirectory(directory), valid);
    }

    // One table covers three helpers, picked by the routine column. EnhancePath adds a trailing
    // backslash unless the path is empty or holds a wildcard or variable. EnhanceFile keeps the
    // last name, lowers the extension's ASCII letters and adds a dot when there is no extension.
    // EnhanceProfile keeps the last name and replaces its last extension with .dvp.
    void enhancePathFileProfile_data()
    {
        QTest::addColumn<int>("routine"); // 0 EnhancePath, 1 EnhanceFile, 2 EnhanceProfile
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path gets its backslash") << 0 << "C:\\a"
                                                 << "C:\\a\\";
        QTest::newRow("path keeps its backslash") << 0 << "C:\\a\\"
                                                  << "C:\\a\\";
        QTest::newRow("path with wildcard") << 0 << "C:\\a\\*.txt"
                                            << "C:\\a\\*.txt";
        QTest::newRow("empty path") << 0 << ""
                                    << "";
        QTest::newRow("path with variable") << 0 << "%X%\\a"
                                            << "%X%\\a";
        QTest::newRow("file drops folder, lowers extension") << 1 << "C:\\Docs\\Report.DOC"
                                                             << "Report.doc";
        // Only the text after the last dot counts as the extension, so in A.B.TXT only TXT is
        // lowered and A.B keeps its case.
        QTest::newRow("file name keeps its case") << 1 << "A.B.TXT"
                                                  << "A.B.txt";
        // A slash also counts as a separator, so x/ is dropped along with its folder.
        QTest::newRow("file with slashes") << 1 << "x/Y.Z"
                                           << "Y.z";
        // A name without a dot gains a trailing dot (readme becomes readme.), but a lone * does
        // not.
        QTest::newRow("file without extension") << 1 << "readme"
                                                << "readme.";
        QTest::newRow("lone star") << 1 << "*"
                                   << "*";
        // B is lowered but Ä is not: the extension is lowered for ASCII letters only.
        QTest::newRow("ASCII-only lowering") << 1 << "a.ÄB"
                                             << "a.Äb";
        QTest::newRow("file with variable") << 1 << "%DAY%.TXT"
                                            << "%DAY%.TXT";
        QTest::newRow("profile") << 2 << "D:\\x\\Backup.txt"
                                 << "Backup.dvp";
        QTest::newRow("profile without extension") << 2 << "name"
                                                   << "name.dvp";
        // Only the last extension is replaced, so a.b.c becomes a.b.dvp. An empty profile stays
        // empty and does not become .dvp.
        QTest::newRow("profile with dots") << 2 << "a.b.c"
                                           << "a.b.dvp";
        QTest::newRow("empty profile") << 2 << ""
                                       << "";
    }
    void enhancePathFileProfile()
    {
        QFETCH(int, routine);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The nested conditional maps routine 0, 1 or 2 to a helper; any other number falls
        // through to EnhanceProfile.
        const QString result = routine == 0   ? EnhancePath(input)
                               : routine == 1 ? EnhanceFile(input)
                                              : EnhanceProfile(input);
        QCOMPARE(result, expected);
    }

    // VerifyPath wants a drive or a share followed by a directory ending in a backslash. A bare
    // drive, a directory with no drive and a host-style path with slashes are refused.
    void verifyPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("directory without drive") << "\\dir\\" << false;
        QTest::newRow("drive root") << "C:\\" << true;
        QTest::newRow("drive alone") << "C:" << false;
        QTest::newRow("no trailing backslash") << "C:\\dir" << false;
        QTest::newRow("share") << "\\\\srv\\share\\d\\" << true;
        QTest::newRow("share root") << "\\\\srv\\share\\" << true;
        QTest::newRow("host path") << "/home/x/" << false;
        // Only the 260 characters after the drive are looked at (in names the host can take).
        const QString first = QStringLiteral("C:\\") + QString(128, u'a') + QStringLiteral("\\");
        // After C: the first part adds 1 + 128 + 1 characters and this row adds 129 + 1, exactly
        // 260 with a backslash last. The next row's 130 b's make 261 and fail.
        QTest::newRow("260 after the drive") << first + QString(129, u'b') + "\\" << true;
        QTest::newRow("261 after the drive") << first + QString(130, u'b') + "\\" << false;
        QTest::newRow("cut at a backslash") << first + QString(129, u'b') + "\\c\\" << true;
    }
    void verifyPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(VerifyPath(path), valid);
    }

    // VerifyPathWithFileName needs a drive or share with a backslash right after the drive. The
    // last name must be a plain file name with no wildcard, colon or dot-dot. A host path passes
    // only after conversion to drive form.
    void verifyPathWithFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("host path in Windows form") << "C:\\home\\x\\p.dvp" << true;
        QTest::newRow("host path as it is") << "/home/x/p.dvp" << false;
        QTest::newRow("file in drive root") << "C:\\p.dvp" << true;
        QTest::newRow("share") << "\\\\srv\\share\\f.txt" << true;
        QTest::newRow("drive-relative") << "C:p.dvp" << false;
        QTest::newRow("no file name") << "C:\\dir\\" << false;
        QTest::newRow("dot-dot name") << "C:\\a\\.." << false;
        QTest::newRow("colon in name") << "C:\\a\\b:c" << false;
        QTest::newRow("relative") << "dir\\x.dvp" << false;
        QTest::newRow("bare name") << "x.dvp" << false;
        QTest::newRow("wildcard in name") << "C:\\a\\*.dvp" << false;
        QTest::newRow("name of 260") << "C:\\a\\" + QString(260, u'n') << true;
        QTest::newRow("long folder") << "C:\\" + QString(259, u'a') + "\\x.dvp" << false;
    }
    void verifyPathWithFileName()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(VerifyPathWithFileName(path), valid);
    }

    // Each name goes through three helpers. VerifyFileName refuses empty names, . and .., colons,
    // backslashes, quotes and wildcards. In these rows VerifyFileNameWithWildcards differs only in
    // letting * and ? through. VerifyProfile also needs the dvp extension, in any case.
    void verifyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("wildcards");
        QTest::addColumn<bool>("profile");
        QTest::newRow("ordinary") << "a b.txt" << true << true << false;
        QTest::newRow("empty") << "" << false << false << false;
        QTest::newRow("dot") << "." << false << false << false;
        QTest::newRow("dot-dot") << ".." << false << false << false;
        // Three dots form an ordinary name; only one or two dots on their own are refused.
        QTest::newRow("three dots") << "..." << true << true << false;
        QTest::newRow("colon") << "a:b" << false << false << false;
        QTest::newRow("star dot star") << "*.*" << false << true << false;
        QTest::newRow("question mark") << "a?.txt" << false << true << false;
        QTest::newRow("backslash") << "a\\b" << false << false << false;
        QTest::newRow("quote") << "a\"b" << false << false << false;
        QTest::newRow("profile") << "Backup.dvp" << true << true << true;
        QTest::newRow("profile upper-case") << "BACKUP.DVP" << true << true << true;
        // The extension must be dvp exactly, so x.dvb passes as a file name but not as a profile.
        QTest::newRow("batch file") << "x.dvb" << true << true << false;
        // A profile given with a drive and folder fails all three checks, because the colon and
        // backslash are not allowed in a name.
        QTest::newRow("profile with folder") << "C:\\x.dvp" << false << false << false;
    }
    void verifyNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QFETCH(bool, wildcards);
        QFETCH(bool, profile);
        QCOMPARE(VerifyFileName(name), plain);
        QCOMPARE(VerifyFileNameWithWildcards(name), wildcards);
        QCOMPARE(VerifyProfile(name), profile);
    }

    void getParentDirectory_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("parent");
        QTest::newRow("root") << "\\"
                              << "";
        QTest::newRow("drive root") << "C:\\"
                                    << "C:\\";
        QTest::newRow("nested") << "C:\\a\\b\\"
                                << "C:\\a\\";
        QTest::newRow("first level") << "C:\\a\\"
                                     << "C:\\";
        // Without a trailing backslash the last name still counts, so C:\a goes up to C:\.
        QTest::newRow("no trailing backslash") << "C:\\a"
                                               << "C:\\";
        QTest::newRow("relative first level") << "\\a\\"
                                              << "\\";
        QTest::newRow("relative nested") << "\\a\\b\\"
                                         << "\\a\\";
        // One level below a share, the parent is the share itself with its trailing backslash.
        QTest::newRow("share") << "\\\\srv\\share\\d\\"
                               << "\\\\srv\\share\\";
    }
    void getParentDirectory()
    {
        QFETCH(QString, directory);
        QFETCH(QString, parent);
        QCOMPARE(GetParentDirectory(directory), parent);
    }

    void isSubdirectory_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("trueIfIdentical");
        QTest::addColumn<bool>("expected");
        QTest::newRow("inside, other case") << "C:\\A\\B\\"
                                            << "c:\\a\\" << false << true;
        QTest::newRow("identical, asked true") << "C:\\A\\"
                                               << "c:\\a\\" << true << true;
        QTest::newRow("identical, asked false") << "C:\\A\\"
                                                << "c:\\a\\" << false << false;
        QTest::newRow("sibling with common prefix") << "C:\\ab\\"
                                                    << "C:\\a\\" << false << false;
        QTest::newRow("parent of directory") << "C:\\a\\"
                                             << "C:\\a\\b\\" << true << false;
        // Ä and ä differ only in non-ASCII case, so the two directories count as different.
        QTest::newRow("non-ASCII does not fold") << "C:\\Ä\\x\\"
                                                 << "C:\\ä\\" << false << false;
        QTest::newRow("empty directory") << "C:\\x\\"
                                         << "" << true << false;
    }
    void isSubdirectory()
    {
        QFETCH(QString, sub);
        QFETCH(QString, dir);
        QFETCH(bool, trueIfIdentical);
        QFETCH(bool, expected);
        QCOMPARE(IsSubdirectory(sub, dir, trueIfIdentical), expected);
    }

    // SplitFileExt splits at the last dot of the last name. The extension keeps its dot, a dot
    // only in a folder gives no extension, and a leading dot makes the whole name the extension.
    void splitFileExt_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("filen");
        QTest::addColumn<QString>("ext");
        QTest::newRow("path with extension") << "C:\\a\\b.txt"
                                             << "C:\\a\\b"
                                             << ".txt";
        QTest::newRow("dot in folder only") << "C:\\a.d\\b"
                                            << "C:\\a.d\\b"
                                            << "";
        QTest::newRow("trailing dot") << "b."
                                      << "b"
                                      << ".";
        QTest::newRow("dot file") << ".profile"
                                  << ""
                                  << ".profile";
        QTest::newRow("two extensions") << "a.tar.gz"
                                        << "a.tar"
                                        << ".gz";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitFileExt()
    {
        QFETCH(QString, input);
        QFETCH(QString, filen);
        QFETCH(QString, ext);
        // SplitFileExt fills f and e as output parameters, and both halves are compared.
        QString f, e;
        SplitFileExt(input, f, e);
        QCOMPARE(f, filen);
        QCOMPARE(e, ext);
    }

    void comparisons()
    {
        QVERIFY(MySameText("ABC", "abc"));
        QVERIFY(!MySameText("Ä", "ä"));
        QVERIFY(!MySameText("a", "ab"));
        QCOMPARE(FindCommonBeginning("\\Data\\A\\", "\\data\\B\\"), 6);
        QCOMPARE(FindCommonBeginning("abc", "ABC"), 3);
        QCOMPARE(FindCommonBeginning("", "x"), 0);
        QCOMPARE(FindCommonBeginning("Äx", "äx"), 0);
    }

    // s is reset before most cases, because UntiltSlashes is shown below to change its argument in
    // place as well as return it.
    void backslashesAndQuotes()
    {
        QString s = "C:\\";
        QCOMPARE(RemoveTrailingBackslash(s, true), bs("C:\\"));
        s = "C:\\";
        QCOMPARE(RemoveTrailingBackslash(s, false), bs("C:"));
        s = "C:\\a\\";
        QCOMPARE(RemoveTrailingBackslash(s, true), bs("C:\\a"));
        s = "\\a";
        QCOMPARE(RemoveLeadingBackslash(s, true), bs("a\\"));
        s = "\\a\\b";
        QCOMPARE(RemoveLeadingBackslash(s, true), bs("a\\b"));
        s = "";
        // On an empty string neither Ensure helper adds a backslash; both return empty.
        QCOMPARE(EnsureTrailingBackslash(s), QString());
        QCOMPARE(EnsureLeadingBackslash(s), QString());
        s = "a";
        QCOMPARE(EnsureLeadingBackslash(EnsureTrailingBackslash(s)), bs("\\a\\"));
        s = "a/b/c";
        QCOMPARE(UntiltSlashes(s), bs("a\\b\\c"));
        QCOMPARE(s, bs("a\\b\\c"));
        s = "README.";
        QCOMPARE(RemoveTrailingDot(s), bs("README"));
        s = "a b";
        QCOMPARE(EnsureQuotes(s), bs("\"a b\""));
        // A string with only an opening quote gains just the closing one. An empty string gets no
        // quotes at all.
        s = "\"a";
        QCOMPARE(EnsureQuotes(s), bs("\"a\""));
        s = "";
        QCOMPARE(EnsureQuotes(s), QString());
    }

    // RightFindChar returns 1-based positions, with 0 for none; in a\b\c the backslashes are at 2
    // and 4. A start of 0, or past the end like 99, searches the whole string. Start 3 searches
    // backwards from position 3 and finds 2, and start 1 finds nothing.
    void rightFindChar()
    {
        const QString s = "a\\b\\c";
        QCOMPARE(RightFindChar(s, u'\\', 0), 4);
        QCOMPARE(RightFindChar(s, u'\\', 3), 2);
        QCOMPARE(RightFindChar(s, u'\\', 4), 4);
        QCOMPARE(RightFindChar(s, u'\\', 1), 0);
        QCOMPARE(RightFindChar(s, u'\\', 99), 4);
        QCOMPARE(RightFindChar(s, u'x', 0), 0);
    }

    // StripForbiddenChars deletes backslash, colon, wildcards, quote, angle brackets, bar and
    // slash. ReplaceForbiddenChars puts the given character in their place, but a forbidden
    // replacement such as * removes them instead.
    void forbiddenChars()
    {
        QCOMPARE(StripForbiddenChars("C:\\a*b?\"<>|/c"), bs("Cabc"));
        QCOMPARE(ReplaceForbiddenChars("C:\\Data\\Sub\\a.txt", u'_'), bs("C__Data_Sub_a.txt"));
        QCOMPARE(ReplaceForbiddenChars("a:b", u'*'), bs("ab"));
    }

    // MakeSize multiplies the value by 1024 to the power of the unit, from 0 for bytes up to 4.
    // Any other unit, negative ones included, counts as megabytes: 5 with unit 9 gives 5 ×
    // 1,048,576 = 5,242,880.
    void makeSize_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("unit");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("bytes") << qint64(7) << qint64(0) << true << qint64(7);
        QTest::newRow("kilobytes") << qint64(3) << qint64(1) << true << qint64(3072);
        QTest::newRow("terabytes") << qint64(1) << qint64(4) << true << qint64(1099511627776);
        QTest::newRow("unknown unit counts as MB") << qint64(5) << qint64(9) << true << qint64(5242880);
        QTest::newRow("negative unit counts as MB") << qint64(1) << qint64(-1) << true << qint64(1048576);
        // 8,388,607 is 2^23 − 1, and multiplied by 2^40 it gives 2^63 − 2^40, the largest terabyte
        // count a qint64 holds. 8,388,608 would reach 2^63, so the overflow row expects an empty
        // optional.
        QTest::newRow("largest that fits") << qint64(8388607) << qint64(4) << true << qint64(9223370937343148032);
        QTest::newRow("overflow") << qint64(8388608) << qint64(4) << false << qint64(0);
    }
    void makeSize()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, unit);
        QFETCH(bool, fits);
        QFETCH(qint64, bytes);
        const std::optional<qint64> size = MakeSize(value, unit);
        QCOMPARE(size.has_value(), fits);
        // The byte count is read only when the optional holds a value, since dereferencing an
        // empty optional is undefined.
        if (fits)
            QCOMPARE(*size, bytes);
    }
};

DORVAN_TEST_MAIN(TestPathServices)
#include "tst_pathservices.moc"
