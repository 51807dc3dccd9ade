/*
 * Tests DriveTable, which maps drive letters and \\server\share names to host folders, converts
 * paths in both directions, matches names regardless of case, and builds its entries from
 * Drives.ini and a mount table. All fixture data lives in one temporary folder: a tree for D:, a
 * tree for the share, and a system folder. That folder's mountinfo, by-uuid and by-label links and
 * mount parents replace the real ones through setSystemPaths. Because the table is one
 * process-wide instance, init resets it to an empty mount table, and each test sets its own
 * entries or loads its own settings folder first. cleanup clears injected faults so one test's
 * failing write cannot reach the next.
 */
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/HostPath.h"
#include "platform/NameCache.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/vfs.h>

using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders first. QVERIFY and QCOMPARE return only from this helper, so a
// failure is recorded but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, and comparisons with the expected text then
    // report a mismatch.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets only the drive, host root, volume flag and label; every other field keeps its default.
DriveEntry entry(const QString& drive, const QString& hostRoot, bool volume = false, const QString& label = {})
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = hostRoot;
    e.volume = volume;
    e.label = label;
    return e;
}

// A mountinfo line as the kernel writes it (blanks escaped).
QByteArray mountLine(int id, const QString& mountPoint, const QString& type, const QString& source)
{
    QByteArray mp = QFile::encodeName(mountPoint);
    // Only the blank is escaped, as the octal \040 sequence the mount point field uses.
    mp.replace(" ", "\\040");
    // For example, id 4 gives "4 1 8:4 / <mount point> rw,relatime shared:4 - ext4 <source> rw".
    // The id serves as mount id, device minor and peer group, and the lone dash comes before the
    // type and source.
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + mp +
           " rw,relatime shared:" + QByteArray::number(id) + " - " + type.toUtf8() + ' ' + QFile::encodeName(source) +
           " rw\n";
}

} // namespace

class TestDriveTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_d;   // mapped as D:
    QString m_nas; // mapped as \\NAS\Backup
    QString m_sys; // fake /dev/disk and mountinfo

    // The single shared instance: entries and system paths set in one test stay until the next
    // test replaces them.
    DriveTable& table() { return DriveTable::instance(); }

    // Writes the mount table and points every system lookup at the fixture folder. Device links
    // are looked up under by-uuid and by-label, and mounts under media and mnt count as volume
    // parents.
    void useFakeSystem(const QByteArray& mountInfo)
    {
        writeFile(m_sys + "/mountinfo", mountInfo);
        DriveTable::SystemPaths paths;
        paths.mountInfo = m_sys + "/mountinfo";
        paths.byUuid = m_sys + "/by-uuid";
        paths.byLabel = m_sys + "/by-label";
        paths.volumeParents = {m_sys + "/media", m_sys + "/mnt"};
        paths.gvfs = m_sys + "/gvfs";
        table().setSystemPaths(paths);
    }

    // C: is not given here, yet the toHost rows expect it at the host root.
    void mapTestDrives() { table().setEntries({entry("D:", m_d), entry("\\\\NAS\\Backup", m_nas)}); }

    // Replaces the {D} and {N} markers in expected data with the temporary D: and share folders,
    // whose paths differ on each run.
    QString expand(QString path) const { return path.replace("{D}", m_d).replace("{N}", m_nas); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_d = m_tmp.path() + "/d";
        m_nas = m_tmp.path() + "/nas";
        m_sys = m_tmp.path() + "/sys";
        // Case/x.txt and Case/X.txt differ only in case, which makes them an ambiguous pair for
        // matchCase.
        for (const char* f : {"d/Docs/Report.TXT", "d/Case/x.txt", "d/Case/X.txt", "nas/x"})
            writeFile(m_tmp.path() + '/' + f, "x");
        // Empty files take the place of device nodes for the by-uuid and by-label links to resolve
        // to.
        for (const char* dev : {"sdb1", "sdc1", "sdd1"})
            writeFile(m_sys + "/dev/" + dev, {});
        QDir().mkpath(m_sys + "/by-uuid");
        QDir().mkpath(m_sys + "/by-label");
        // Relative links as under /dev/disk: sdb1 has a UUID and the label BACKUP, sdc1 has a UUID
        // and a label whose blank is written as \x20, and sdd1 has neither.
        QVERIFY(QFile::link("../dev/sdb1", m_sys + "/by-uuid/1111-AAAA"));
        QVERIFY(QFile::link("../dev/sdc1", m_sys + "/by-uuid/2222-BBBB"));
        QVERIFY(QFile::link("../dev/sdb1", m_sys + "/by-label/BACKUP"));
        QVERIFY(QFile::link("../dev/sdc1", m_sys + "/by-label/My\\x20Disk"));
        // Mount points must exist as folders. ram gets a tmpfs mount, and elsewhere lies outside
        // both volume parents.
        for (const char* mp :
             {"media/ann/BACKUP", "media/ann/BACKUP1", "media/ann/My Disk", "media/ann/ram", "mnt/nas", "elsewhere"})
            QDir().mkpath(m_sys + '/' + mp);
    }

    // An empty mount table keeps automatic letters and shares out of every test that does not set
    // its own.
    void init() { useFakeSystem({}); }

    // Clears injected faults so a failure armed in one test cannot fire in the next.
    void cleanup() { Faults::clear(); }

    void toHost_data()
    {
        QTest::addColumn<QString>("winPath");
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<uint>("code");
        QTest::newRow("root of C") << "C:\\"
                                   << "/" << 0u;
        QTest::newRow("file on C") << "C:\\home\\ann\\x.txt"
                                   << "/home/ann/x.txt" << 0u;
        QTest::newRow("drive without folder") << "D:"
                                              << "{D}" << 0u;
        QTest::newRow("lower-case drive") << "d:\\Docs\\"
                                          << "{D}/Docs" << 0u;
        QTest::newRow("dot dot") << "D:\\a\\b\\..\\c"
                                 << "{D}/a/c" << 0u;
        // A .. at the drive root stays at the root, so no path can leave the mapped folder; C:
        // clamps at / the same way.
        QTest::newRow("climbing above the root is clamped") << "D:\\a\\..\\..\\..\\etc\\passwd"
                                                            << "{D}/etc/passwd" << 0u;
        QTest::newRow("climbing above C") << "C:\\..\\etc"
                                          << "/etc" << 0u;
        QTest::newRow("dot components") << "D:\\.\\a\\.\\b\\."
                                        << "{D}/a/b" << 0u;
        // One trailing dot is removed from the last name, so README. names README, and x.. loses
        // only one dot.
        QTest::newRow("trailing dot names the file") << "D:\\dir\\README."
                                                     << "{D}/dir/README" << 0u;
        QTest::newRow("only one trailing dot") << "D:\\x.."
                                               << "{D}/x." << 0u;
        QTest::newRow("doubled backslashes") << "D:\\a\\\\b\\\\"
                                             << "{D}/a/b" << 0u;
        QTest::newRow("forward slashes") << "D:/a/b"
                                         << "{D}/a/b" << 0u;
        // Server and share names match regardless of case, and forward slashes work as separators
        // here too.
        QTest::newRow("share, other case") << "\\\\nas\\BACKUP\\x"
                                           << "{N}/x" << 0u;
        QTest::newRow("share root") << "\\\\NAS\\Backup"
                                    << "{N}" << 0u;
        QTest::newRow("share with forward slashes") << "//NAS/Backup/x"
                                                    << "{N}/x" << 0u;
        // The share root clamps .. just as a drive root does, so Other is looked up inside the
        // share.
        QTest::newRow("share never climbs to a sibling") << "\\\\NAS\\Backup\\..\\Other"
                                                         << "{N}/Other" << 0u;
        // A well-formed but unmapped letter or share gives InvalidDrive. Malformed paths below
        // give InvalidName instead.
        QTest::newRow("unmapped letter") << "Q:\\x"
                                         << "" << WinError::InvalidDrive;
        QTest::newRow("unmapped share") << "\\\\NAS\\Other\\x"
                                        << "" << WinError::InvalidDrive;
        QTest::newRow("empty") << ""
                               << "" << WinError::InvalidName;
        QTest::newRow("no drive") << "\\a\\b"
                                  << "" << WinError::InvalidName;
        QTest::newRow("relative") << "a\\b"
                                  << "" << WinError::InvalidName;
        // D:a is relative to a current folder on D:, which the table does not keep, so it is
        // refused.
        QTest::newRow("drive-relative") << "D:a"
                                        << "" << WinError::InvalidName;
        QTest::newRow("digit for a letter") << "1:\\a"
                                            << "" << WinError::InvalidName;
        QTest::newRow("server without share") << "\\\\NAS"
                                              << "" << WinError::InvalidName;
        QTest::newRow("empty share name") << "\\\\NAS\\\\x"
                                          << "" << WinError::InvalidName;
        QTest::newRow("device namespace") << "\\\\?\\D:\\x"
                                          << "" << WinError::InvalidName;
        QTest::newRow("dot server") << "\\\\.\\Backup\\x"
                                    << "" << WinError::InvalidName;
        // Star and colon pass through into the host name, while a control character or a last name
        // made only of dots is refused.
        QTest::newRow("host name with a star") << "D:\\*.txt"
                                               << "{D}/*.txt" << 0u;
        QTest::newRow("host name with a colon") << "D:\\a:b"
                                                << "{D}/a:b" << 0u;
        QTest::newRow("control character") << QString("D:\\a") + QChar(7) << "" << WinError::InvalidName;
        QTest::newRow("last name of dots") << "D:\\a\\..."
                                           << "" << WinError::InvalidName;
    }
    void toHost()
    {
        QFETCH(QString, winPath);
        QFETCH(QString, hostPath);
        QFETCH(uint, code);
        mapTestDrives();
        // Seeded with text so each failing row also shows that the output is cleared to empty.
        QString result = "stale";
        QCOMPARE(table().toHost(winPath, result), code);
        QCOMPARE(result, expand(hostPath));
    }

    // The host calls convert a path through the host form of its folder when they converted
    // that folder just before: every path gives what the whole conversion gives, whatever came
    // before it, and a new table is used at once.
    void hostCallsConvertAsTheTable()
    {
        // Each entry is looked up right after D:\a\b\name.txt. Entries in that folder can reuse
        // its conversion, and the rest must convert afresh: dot names, separators, drive roots,
        // other drives, shares, a lone surrogate and unmapped names.
        const QStringList paths{"D:\\a\\b\\name.txt",
                                "D:\\a\\b\\other",
                                "D:\\a\\b\\.",
                                "D:\\a\\b\\..",
                                "D:\\a\\b\\x.",
                                "D:\\a\\b\\x..",
                                "D:\\a\\b\\...",
                                "D:\\a\\b\\p/q",
                                QString("D:\\a\\b\\c") + QChar(7),
                                "D:\\a\\b\\",
                                "D:\\a\\b\\\\",
                                "D:\\a\\b\\.\\",
                                "D:\\",
                                "D:\\a\\..\\b\\n",
                                "D:\\n",
                                "d:\\n",
                                "C:\\n",
                                "C:\\",
                                "D:",
                                "D:n",
                                "\\\\NAS\\Backup\\n",
                                "\\\\NAS\\Backup",
                                "\\\\NAS\\n",
                                "\\\\NAS\\Other\\n",
                                "Q:\\n",
                                QString::fromUtf8("D:\\\xc3\xbc\\r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x98\x80.txt"),
                                QString("D:\\a\\") + QChar(0xD800) + "\\n",
                                "D:\\a\\b\\name.txt"};
        // Compares HostPath::encode with the table's full conversion: the error code always, and
        // the UTF-8 bytes only on success.
        const auto check = [this](const QString& path) {
            QString whole = "stale";
            const quint32 code = table().toHost(path, whole);
            QByteArray host = "stale";
            QCOMPARE(HostPath::encode(path, host), code);
            if (code == 0)
                QCOMPARE(host, whole.toUtf8());
        };
        mapTestDrives();
        // Every path runs once after name.txt and once after itself. The second round starts from
        // whatever the first round left converted.
        for (int round = 0; round < 2; ++round) {
            for (const QString& path : paths) {
                check(path);
                check("D:\\a\\b\\name.txt");
                check(path);
            }
        }
        // Remapping D: to the share folder must take effect at once; a conversion reused from
        // before would still give the old folder.
        table().setEntries({entry("D:", m_nas)});
        check("D:\\a\\b\\name.txt");
        QByteArray host;
        QCOMPARE(HostPath::encode("D:\\a\\b\\name.txt", host), 0u);
        QCOMPARE(host, (m_nas + "/a/b/name.txt").toUtf8());
    }

    void toWindows_data()
    {
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<QString>("winPath");
        QTest::newRow("host root") << "/"
                                   << "C:\\";
        QTest::newRow("home") << "/home/ann/x"
                              << "C:\\home\\ann\\x";
        QTest::newRow("drive root") << "{D}"
                                    << "D:\\";
        // The host folder lies under both / and D:'s folder, and the longest matching root wins,
        // so the result is D:\a\b instead of a C: path.
        QTest::newRow("longest root wins") << "{D}/a/b"
                                           << "D:\\a\\b";
        QTest::newRow("share") << "{N}/x"
                               << "\\\\NAS\\Backup\\x";
        // {D}d only shares a prefix with D:'s folder, so it is not under D: and falls back to C:
        // through the host root.
        QTest::newRow("common prefix is not a parent") << "{D}d/x" << TestEnvironment::win(m_tmp.path()) + "\\dd\\x";
        QTest::newRow("unclean path") << "{D}//a/./b/"
                                      << "D:\\a\\b";
        // A relative host path, or one with a backslash inside a name, has no Windows form and
        // gives an empty string.
        QTest::newRow("relative") << "a/b"
                                  << "";
        QTest::newRow("backslash in a name") << "/tmp/a\\b"
                                             << "";
    }
    void toWindows()
    {
        QFETCH(QString, hostPath);
        QFETCH(QString, winPath);
        mapTestDrives();
        QCOMPARE(table().toWindows(expand(hostPath)), winPath);
    }

    void toWindowsOutsideEveryDrive()
    {
        // With C: moved to the D folder nothing covers /, so /etc/passwd has no Windows form while
        // the D folder maps to C:.
        table().setEntries({entry("C:", m_d)});
        QCOMPARE(table().toWindows("/etc/passwd"), QString());
        QCOMPARE(table().toWindows(m_d + "/x"), QString("C:\\x"));
    }

    void roundTrip()
    {
        mapTestDrives();
        // Only paths already in the form toWindows produces: an upper-case letter, the share as
        // configured, and a trailing backslash only on a root.
        const QStringList paths{"C:\\",
                                "C:\\usr\\share\\doc",
                                "D:\\",
                                "D:\\Docs\\Report.TXT",
                                "\\\\NAS\\Backup\\",
                                "\\\\NAS\\Backup\\a b\\c.d"};
        for (const QString& win : paths) {
            QString host;
            QCOMPARE(table().toHost(win, host), WinError::Success);
            QCOMPARE(table().toWindows(host), win);
        }
    }

    void matchCase_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("keepLast");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("result");
        QTest::newRow("case differs") << "{D}/docs/report.txt" << false << true << "{D}/Docs/Report.TXT";
        QTest::newRow("exact") << "{D}/Docs/Report.TXT" << false << true << "{D}/Docs/Report.TXT";
        // With keepLast true, a missing last name keeps its own spelling while the folders above
        // take their on-disk case.
        QTest::newRow("new last name kept") << "{D}/DOCS/New.txt" << true << true << "{D}/Docs/New.txt";
        QTest::newRow("missing last name") << "{D}/DOCS/New.txt" << false << false << "";
        QTest::newRow("missing folder") << "{D}/none/x" << true << false << "";
        // X.txt exists exactly and wins over x.txt. X.TXT matches both twins only regardless of
        // case, so it fails.
        QTest::newRow("exact wins over case twins") << "{D}/case/X.txt" << false << true << "{D}/Case/X.txt";
        QTest::newRow("ambiguous case twins") << "{D}/case/X.TXT" << false << false << "";
        QTest::newRow("drive root") << "{D}" << false << true << "{D}";
        // A file in the middle of a path cannot be entered, so the lookup fails.
        QTest::newRow("file is no folder") << "{D}/docs/report.txt/x" << false << false << "";
    }
    void matchCase()
    {
        QFETCH(QString, path);
        QFETCH(bool, keepLast);
        QFETCH(bool, found);
        QFETCH(QString, result);
        mapTestDrives();
        QString p = expand(path);
        // matchCase rewrites p in place, so p is compared only when a match was found.
        QCOMPARE(table().matchCase(p, keepLast), found);
        if (found)
            QCOMPARE(p, expand(result));
    }

    // The cache must not hide names made, or renamed, after the folder was listed.
    void matchCaseSeesChanges()
    {
        mapTestDrives();
        const QString folder = m_d + "/Changing";
        writeFile(folder + "/first", "x");
        QString p = folder + "/LATE.txt";
        // This lookup lists the folder. late.TXT is written only after that and must still be
        // found.
        QVERIFY(!table().matchCase(p, false));
        writeFile(folder + "/late.TXT", "x");
        p = folder + "/LATE.txt";
        QVERIFY(table().matchCase(p, false));
        QCOMPARE(p, folder + "/late.TXT");

        QVERIFY(QFile::rename(folder + "/late.TXT", folder + "/Late.txt"));
        p = folder + "/LATE.txt";
        QVERIFY(table().matchCase(p, false));
        QCOMPARE(p, folder + "/Late.txt");

        writeFile(folder + "/late.txt", "x");
        p = folder + "/LATE.txt";
        // late.TXT was renamed to Late.txt, and late.txt now exists too, so LATE.txt matches two
        // names.
        QVERIFY(!table().matchCase(p, false)); // now ambiguous
    }

    // A folder in which folder after folder is made is read once where the kernel's change
    // notices are followed: the kept listing takes the names made since, so that a twin in
    // another case made by another program right after the last folder made is still found, a
    // name removed or renamed away is no longer found, and a folder put in the place of the one
    // listed is read again. Without the notices the folder's times tell the same.
    void nameCacheSeesChanges_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("change notices") << true;
        QTest::newRow("folder times") << false;
    }
    void nameCacheSeesChanges()
    {
        QFETCH(bool, follow);
        const QString base = m_d + (follow ? u"/notices"_s : u"/times"_s);
        const QString folder = base + "/Many";
        QVERIFY(QDir().mkpath(folder));
        struct statfs fs;
        QCOMPARE(::statfs(QFile::encodeName(folder).constData(), &fs), 0);
        // Change notices are tested only on the file system types listed here; elsewhere that row
        // is skipped.
        if (follow && fs.f_type != 0xEF53 && fs.f_type != 0x01021994 && fs.f_type != 0x58465342 &&
            fs.f_type != 0x9123683E)
            QSKIP("the test folder is on a file system whose change notices are not followed");
        NameCache cache(follow);
        // Each lookup opens its own Pass. Found gives the name on disk, Missing gives an empty
        // string and Ambiguous gives the text "ambiguous".
        const auto look = [&](const QString& name) {
            NameCache::Pass pass(cache);
            QString actual;
            switch (pass.lookup(folder, name, actual)) {
            case NameCache::Result::Found:
                return actual;
            case NameCache::Result::Missing:
                return QString();
            case NameCache::Result::Ambiguous:
                break;
            }
            return u"ambiguous"_s;
        };
        const int made = 300;
        // Each upper-case lookup runs before its folder is made and must miss. With notices, all
        // 300 folders made are taken into the one listing read.
        for (int i = 0; i < made; ++i) {
            const QString name = u"d%1"_s.arg(i);
            QCOMPARE(look(name.toUpper()), QString());
            QVERIFY(QDir(folder).mkdir(name));
        }
        if (follow)
            QCOMPARE(cache.listingsRead(), 1);
        QCOMPARE(look(u"D7"_s), u"d7"_s);
        // Another program, right after the last folder made.
        QVERIFY(QDir(folder).mkdir(u"X1"_s));
        QCOMPARE(look(u"x1"_s), u"X1"_s);
        QVERIFY(QDir(folder).rename(u"X1"_s, u"y1"_s));
        QCOMPARE(look(u"x1"_s), QString());
        QCOMPARE(look(u"Y1"_s), u"y1"_s);
        QVERIFY(QDir(folder).rmdir(u"y1"_s));
        QCOMPARE(look(u"Y1"_s), QString());
        // A file D7 beside folder d7: an exact spelling picks either one, and d8 is still found
        // from its lower-case name.
        writeFile(folder + u"/D7"_s, "x");
        QCOMPARE(look(u"d7"_s), u"d7"_s);
        QCOMPARE(look(u"D7"_s), u"D7"_s);
        QCOMPARE(look(u"D7"_s.toLower().replace(u'7', u'8')), u"d8"_s);
        QVERIFY(QFile::remove(folder + u"/D7"_s));
        // With D7 removed, the upper-case lookup falls back to the remaining d7.
        QCOMPARE(look(u"D7"_s), u"d7"_s);
        if (follow)
            QCOMPARE(cache.listingsRead(), 1);
        // The folder moved away and another made in its place.
        QVERIFY(QDir(base).rename(u"Many"_s, u"Moved"_s));
        QVERIFY(QDir(base).mkpath(u"Many/Other"_s));
        // The listing of the moved folder must be dropped: d7 went away with it, and the new
        // folder holds only Other.
        QCOMPARE(look(u"d7"_s), QString());
        QCOMPARE(look(u"OTHER"_s), u"Other"_s);
        // Lookups in many other folders leave a large listing in use where it is.
        const QString large = base + u"/Large"_s;
        QVERIFY(QDir().mkpath(large));
        for (int i = 0; i < 5000; ++i)
            QVERIFY(QDir(large).mkdir(u"e%1"_s.arg(i)));
        const qint64 before = cache.listingsRead();
        QString small;
        for (int i = 0; i < 40; ++i) {
            NameCache::Pass pass(cache);
            QString actual;
            QCOMPARE(pass.lookup(large, u"E%1"_s.arg(i), actual), NameCache::Result::Found);
            QCOMPARE(actual, u"e%1"_s.arg(i));
            // A second lookup in each e folder makes 40 more folders that are listed once each.
            QCOMPARE(pass.lookup(large + u"/e%1"_s.arg(i), u"none"_s, actual), NameCache::Result::Missing);
        }
        if (follow)
            QCOMPARE(cache.listingsRead(), before + 41);
    }

    // Names match when their Unicode case folds are equal: a name of plain ASCII letters and one
    // with a letter from elsewhere (the Kelvin sign folds to "k", the long s to "s") find each
    // other; ASCII signs that sit 32 apart from each other ("@" and "`", "[" and "{") do not.
    void matchCaseFoldsAsUnicode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result"); // empty: not found
        QTest::newRow("mixed case") << "mixed"
                                    << "MiXeD";
        QTest::newRow("ascii asks for Kelvin sign") << "KEY" << u"\u212Aey"_s;
        QTest::newRow("Kelvin sign asks for ascii") << u"\u212AIWI"_s << "kiwi";
        QTest::newRow("ascii asks for long s") << "STOP" << u"\u017Ftop"_s;
        QTest::newRow("at sign is no grave accent") << "x`"
                                                    << "";
        QTest::newRow("at sign in another case") << "x@"
                                                 << "X@";
        QTest::newRow("bracket is no brace") << "q{"
                                             << "";
        QTest::newRow("bracket in another case") << "q["
                                                 << "Q[";
        QTest::newRow("accented letter") << u"\u00C9T\u00C9"_s << u"\u00E9t\u00E9"_s;
        QTest::newRow("digits and signs") << "2024-01 (A).txt"
                                          << "2024-01 (a).TXT";
    }
    void matchCaseFoldsAsUnicode()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        mapTestDrives();
        const QString folder = m_d + "/Fold";
        // The same files are written for every row; writeFile truncates, so repeating it is
        // harmless.
        for (const QString& n : {u"MiXeD"_s, u"\u212Aey"_s, u"kiwi"_s, u"\u017Ftop"_s, u"X@"_s, u"Q["_s,
                                 u"\u00E9t\u00E9"_s, u"2024-01 (a).TXT"_s})
            writeFile(folder + '/' + n, "x");
        QString p = folder + '/' + name;
        QCOMPARE(table().matchCase(p, false), !result.isEmpty());
        if (!result.isEmpty())
            QCOMPARE(p, folder + '/' + result);
    }

    void drivesIniLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("drive"); // empty: the line is ignored
        QTest::addColumn<QString>("hostRoot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("volume");
        QTest::newRow("letter") << QByteArray("E: | /srv/data") << "E:"
                                << "/srv/data"
                                << "" << false;
        QTest::newRow("label and volume") << QByteArray("E: | /mnt/backup | Backup Disk | volume") << "E:"
                                          << "/mnt/backup"
                                          << "Backup Disk" << true;
        QTest::newRow("share") << QByteArray("\\\\NAS\\Music | /srv/music") << "\\\\nas\\music"
                               << "/srv/music"
                               << "" << false;
        // Blanks and tabs around fields are trimmed, the letter is upper-cased, doubled and
        // trailing slashes are removed, and an empty label field is accepted.
        QTest::newRow("lower-case letter, blanks, trailing slash") << QByteArray("  e:\t|  /srv//e/  |  ") << "E:"
                                                                   << "/srv/e"
                                                                   << "" << false;
        QTest::newRow("UTF-8 folder and label")
            << QByteArray("E: | /srv/m\xC3\xBCsic | D\xC3\xA9j\xC3\xA0")
            << "E:" << QString::fromUtf8("/srv/m\xC3\xBCsic") << QString::fromUtf8("D\xC3\xA9j\xC3\xA0") << false;
        // Bytes that are not valid UTF-8 are read as Windows-1252, so this line yields the same
        // folder as the UTF-8 row.
        QTest::newRow("Windows-1252 text")
            << QByteArray("E: | /srv/m\xFCsic") << "E:" << QString::fromUtf8("/srv/m\xC3\xBCsic") << "" << false;
        // A C: line replaces the built-in mapping of C: to the host root.
        QTest::newRow("C remapped") << QByteArray("C: | /srv/c") << "C:"
                                    << "/srv/c"
                                    << "" << false;
        QTest::newRow("comment") << QByteArray("# E: | /srv") << ""
                                 << ""
                                 << "" << false;
        QTest::newRow("no host folder") << QByteArray("E:") << ""
                                        << ""
                                        << "" << false;
        // A host folder that is empty, relative or contains .. rejects the whole line.
        QTest::newRow("empty host folder") << QByteArray("E: | | x") << ""
                                           << ""
                                           << "" << false;
        QTest::newRow("relative host folder") << QByteArray("E: | srv/e") << ""
                                              << ""
                                              << "" << false;
        QTest::newRow("dot dot in host folder") << QByteArray("E: | /srv/../etc") << ""
                                                << ""
                                                << "" << false;
        QTest::newRow("digit drive") << QByteArray("1: | /srv") << ""
                                     << ""
                                     << "" << false;
        QTest::newRow("drive with backslash") << QByteArray("E:\\ | /srv") << ""
                                              << ""
                                              << "" << false;
        QTest::newRow("server without share") << QByteArray("\\\\NAS | /srv") << ""
                                              << ""
                                              << "" << false;
        // Only the word volume may stand in the fourth field, and a fifth field rejects the line.
        QTest::newRow("unknown flag") << QByteArray("E: | /srv | | volum") << ""
                                      << ""
                                      << "" << false;
        QTest::newRow("too many fields") << QByteArray("E: | /srv | x | volume | y") << ""
                                         << ""
                                         << "" << false;
        QTest::newRow("separators only") << QByteArray("|||") << ""
                                         << ""
                                         << "" << false;
        // Invalid bytes and an embedded zero are rejected, with no crash.
        QTest::newRow("binary garbage") << QByteArray("\x01\xFF\xFE|\x00|", 6) << ""
                                        << ""
                                        << "" << false;
    }
    void drivesIniLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, drive);
        QFETCH(QString, hostRoot);
        QFETCH(QString, label);
        QFETCH(bool, volume);
        QTemporaryDir settings;
        writeFile(settings.path() + "/Drives.ini", line + '\n');
        table().load(settings.path());
        // A rejected line leaves only the built-in C: at the host root.
        if (drive.isEmpty()) {
            QCOMPARE(table().entries().size(), 1);
            QCOMPARE(table().entries().at(0).hostRoot, QString("/"));
            return;
        }
        const DriveEntry* e = table().find(drive);
        QVERIFY(e);
        QCOMPARE(e->hostRoot, hostRoot);
        QCOMPARE(e->label, label);
        QCOMPARE(e->volume, volume);
        // Entries read from Drives.ini are never marked automatic.
        QVERIFY(!e->automatic);
        // Mapping another letter leaves C: at /.
        if (drive != "C:")
            QCOMPARE(table().find("C:")->hostRoot, QString("/"));
    }

    void drivesIniFile()
    {
        QTemporaryDir settings;
        // A byte order mark, CRLF endings, blank and comment lines are accepted. The later e: line
        // loses to the first E:, and the line without | is dropped, which leaves C:, E: and G:.
        // VOLUME shows that the flag is matched regardless of case.
        writeFile(settings.path() + "/Drives.ini", "\xEF\xBB\xBF# drives\r\n"
                                                   "\r\n"
                                                   "E: | /srv/first\r\n"
                                                   "e: | /srv/second\r\n"
                                                   "F: /srv/no-separator\r\n"
                                                   "G: | /srv/g | | VOLUME\r\n");
        table().load(settings.path());
        QCOMPARE(table().entries().size(), 3);
        QCOMPARE(table().find("E:")->hostRoot, QString("/srv/first"));
        QVERIFY(!table().find("F:"));
        QVERIFY(table().find("g:")->volume);
    }

    void automaticLetters()
    {
        QTemporaryDir settings;
        const QString ini = settings.path() + "/Drives.ini";
        // The broken line has to survive each rewrite of the file unchanged.
        writeFile(ini, "# mine\nD: | /srv/d\nbroken line\n");
        const QString backup = m_sys + "/media/ann/BACKUP";
        const QString myDisk = m_sys + "/media/ann/My Disk";

        // First sight of a disk: the first free letter, remembered by UUID.
        useFakeSystem(mountLine(1, "/", "ext4", m_sys + "/dev/sdd1") +
                      mountLine(2, m_sys + "/media/ann/ram", "tmpfs", "tmpfs") +
                      mountLine(3, m_sys + "/elsewhere", "ext4", m_sys + "/dev/sdc1") +
                      mountLine(4, backup, "ext4", m_sys + "/dev/sdb1") +
                      mountLine(5, m_sys + "/mnt/nas", "cifs", "//nas/backup"));
        table().load(settings.path());
        const DriveEntry* e = table().find("E:");
        QVERIFY(e);
        QCOMPARE(e->hostRoot, backup);
        QVERIFY(e->volume && e->automatic);
        QCOMPARE(e->uuid, QString("1111-AAAA"));
        QCOMPARE(table().find("\\\\NAS\\BACKUP")->hostRoot, m_sys + "/mnt/nas");
        QCOMPARE(table().entries().size(), 4); // C:, D:, E:, the share
        QString text = QString::fromUtf8(readFile(ini));
        QVERIFY(text.startsWith("# mine\nD: | /srv/d\nbroken line\nE: | " + backup));
        QVERIFY(text.contains("uuid=1111-AAAA"));
        // The rewrite leaves no temporary or hidden file beside Drives.ini.
        QCOMPARE(QDir(settings.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Drives.ini"});

        // The disk is gone, another comes: its letter stays reserved.
        useFakeSystem(mountLine(1, myDisk, "exfat", m_sys + "/dev/sdc1"));
        table().load(settings.path());
        QVERIFY(!table().find("E:"));
        QCOMPARE(table().find("F:")->hostRoot, myDisk);

        // Both back, in the other order and one at another folder: each keeps its letter.
        useFakeSystem(mountLine(1, myDisk, "exfat", m_sys + "/dev/sdc1") +
                      mountLine(2, m_sys + "/media/ann/BACKUP1", "ext4", m_sys + "/dev/sdb1"));
        table().load(settings.path());
        QCOMPARE(table().find("E:")->hostRoot, m_sys + "/media/ann/BACKUP1");
        QCOMPARE(table().find("F:")->hostRoot, myDisk);
        text = QString::fromUtf8(readFile(ini));
        QCOMPARE(text.count("uuid="), 2);
        QVERIFY(text.contains("E: | " + m_sys + "/media/ann/BACKUP1 |"));

        // A fresh file remembers the same way when it did not exist before.
        QVERIFY(QFile::remove(ini));
        table().load(settings.path());
        QCOMPARE(table().find("D:")->hostRoot, myDisk);
        QCOMPARE(table().find("E:")->hostRoot, m_sys + "/media/ann/BACKUP1");
        table().load(settings.path());
        QCOMPARE(table().find("D:")->hostRoot, myDisk);
    }

    // Network file systems mounted now become shares; a line of Drives.ini keeps its own mapping.
    void networkMountsBecomeShares()
    {
        QTemporaryDir settings;
        writeFile(settings.path() + "/Drives.ini", "\\\\NAS\\MUSIC | /srv/music\n");
        for (const char* f : {"gvfs/smb-share:server=box,share=photos,user=ann", "gvfs/sftp:host=box", "mnt/a", "mnt/b",
                              "mnt/c", "mnt/d"})
            QDir().mkpath(m_sys + '/' + f);
        // Of these mounts only the sshfs one, named by its server and the last folder of its path,
        // and the smb3 one become shares. The gvfs smb-share folder also becomes a share, and the
        // Drives.ini line comes first.
        useFakeSystem(mountLine(1, m_sys + "/mnt/a", "nfs4", "nas:/volume1/music") +
                      mountLine(2, m_sys + "/mnt/b", "fuse.sshfs", "ann@server:/home/ann") +
                      mountLine(3, m_sys + "/mnt/c", "nfs", "nas:/") +
                      mountLine(4, m_sys + "/mnt/d", "smb3", "//files/public"));
        table().load(settings.path());
        QStringList shares;
        for (const DriveEntry& e : table().entries())
            if (e.drive.startsWith("\\\\"))
                shares << e.drive + " > " + (e.hostRoot.startsWith(m_sys) ? e.hostRoot.mid(m_sys.size()) : e.hostRoot);
        QCOMPARE(shares,
                 QStringList({"\\\\NAS\\MUSIC > /srv/music", "\\\\server\\ann > /mnt/b", "\\\\files\\public > /mnt/d",
                              "\\\\box\\photos > /gvfs/smb-share:server=box,share=photos,user=ann"}));
        QVERIFY(!table().find("\\\\box\\photos")->volume);
        // Removes the gvfs folder so later loads in this fixture find no shares there.
        QVERIFY(QDir(m_sys + "/gvfs").removeRecursively());
    }

    void volumeMappedByTheUserGetsNoSecondLetter()
    {
        QTemporaryDir settings;
        const QString backup = m_sys + "/media/ann/BACKUP";
        // A volume line at the disk's mount folder keeps the disk from getting an automatic
        // letter, which leaves only C: and X:.
        writeFile(settings.path() + "/Drives.ini", ("X: | " + backup + " | | volume\n").toUtf8());
        useFakeSystem(mountLine(1, backup, "ext4", m_sys + "/dev/sdb1"));
        table().load(settings.path());
        QCOMPARE(table().entries().size(), 2);
        QVERIFY(!table().find("D:"));
        QCOMPARE(table().toWindows(backup + "/x"), QString("X:\\x"));
    }

    void failedWriteKeepsDrivesIni()
    {
        QTemporaryDir settings;
        const QString ini = settings.path() + "/Drives.ini";
        const QByteArray before = "D: | /srv/d\n";
        writeFile(ini, before);
        useFakeSystem(mountLine(1, m_sys + "/media/ann/BACKUP", "ext4", m_sys + "/dev/sdb1"));
        // The first write fails with ENOSPC. The expected warning keeps the message from failing
        // the test.
        Faults::failNth(Faults::Op::Write, 1, ENOSPC, true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Drives.ini not written"));
        table().load(settings.path());
        QVERIFY(table().find("E:")); // this session still has the letter
        // The old file stays as it was, and no partial temporary file is left behind.
        QCOMPARE(readFile(ini), before);
        QCOMPARE(QDir(settings.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Drives.ini"});
    }

    void isReady_data()
    {
        QTest::addColumn<QString>("hostRoot");
        QTest::addColumn<bool>("volume");
        QTest::addColumn<bool>("ready");
        // A volume is ready only where its folder is mounted: the D folder is not, while /proc and
        // / are. A plain entry needs only an existing folder.
        QTest::newRow("unmounted volume folder") << "{D}" << true << false;
        QTest::newRow("mounted volume") << "/proc" << true << true;
        QTest::newRow("host root as volume") << "/" << true << true;
        QTest::newRow("plain folder") << "{D}" << false << true;
        QTest::newRow("missing folder") << "{D}/missing" << false << false;
        QTest::newRow("file for a folder") << "{D}/Docs/Report.TXT" << false << false;
    }
    void isReady()
    {
        QFETCH(QString, hostRoot);
        QFETCH(bool, volume);
        QFETCH(bool, ready);
        table().setEntries({entry("R:", expand(hostRoot), volume)});
        // The letter is accepted in lower case, and an unmapped letter is never ready.
        QCOMPARE(table().isReady("r:"), ready);
        QVERIFY(!table().isReady("S:"));
    }

    void labels()
    {
        useFakeSystem(mountLine(1, m_sys + "/media/ann/BACKUP", "ext4", m_sys + "/dev/sdb1") +
                      mountLine(2, m_sys + "/media/ann/My Disk", "ext4", m_sys + "/dev/sdc1") +
                      mountLine(3, m_sys + "/elsewhere", "ext4", m_sys + "/dev/sdd1"));
        // E: and F: read labels from the by-label links of their devices, with \x20 read as a
        // blank. G: keeps its given label over BACKUP, sdd1 behind H: has no label link, and I: is
        // no mount.
        table().setEntries({entry("E:", m_sys + "/media/ann/BACKUP", true),
                            entry("F:", m_sys + "/media/ann/My Disk", true),
                            entry("G:", m_sys + "/media/ann/BACKUP", true, "Given"),
                            entry("H:", m_sys + "/elsewhere", true), entry("I:", m_d)});
        QCOMPARE(table().label("E:"), QString("BACKUP"));
        QCOMPARE(table().label("f:"), QString("My Disk"));
        QCOMPARE(table().label("G:"), QString("Given"));
        QCOMPARE(table().label("H:"), QString()); // a device without label
        QCOMPARE(table().label("I:"), QString()); // not a mount
        QCOMPARE(table().label("Q:"), QString());
    }
};

DORVAN_TEST_MAIN(TestDriveTable)
#include "tst_drivetable.moc"
