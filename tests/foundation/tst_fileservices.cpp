/*
 * Exercises the file services against real temporary folders on the host, reached through the
 * Windows-style paths those services take. A Tree helper owns a temporary directory. It makes
 * folders, files and symbolic links there through host paths, and turns relative names into
 * backslash paths. Each test builds its own Tree, so its folder goes away when the test returns.
 * Drive mappings live in the DriveTable singleton and injected failures in Faults. cleanup resets
 * both after every test function, so a mapping or fault cannot leak into the next test.
 */
#include "foundation/FileServices.h"
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/FileTime.h"
#include "platform/SpecialFolders.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary tree on the host, reached through its Windows form.
class Tree
{
public:
    // m_tmp is declared before m_base, so it is constructed first and its path is ready when
    // m_base is built here; reordering the two member declarations would read an unconstructed
    // directory.
    Tree() : m_base(m_tmp.path() + QLatin1Char('/')) {}
    // An empty rel yields the base folder itself with its trailing slash; for a base /tmp/X,
    // host("a/z.txt") gives /tmp/X/a/z.txt.
    QString host(const QString& rel = QString()) const { return m_base + rel; }
    // The Windows form; folders (rel empty or ending in "/") get their trailing backslash.
    QString win(const QString& rel = QString()) const
    {
        QString w = TestEnvironment::win(m_tmp.path()) + QLatin1Char('\\') + rel;
        w.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return w;
    }
    // QVERIFY in a helper returns only from the helper on failure; the calling test function keeps
    // running.
    void dir(const QString& rel) const { QVERIFY(QDir().mkpath(host(rel))); }
    void file(const QString& rel, const QByteArray& contents = "x") const
    {
        QFile f(host(rel));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The default one-byte content keeps the file non-empty; QFile closes it on destruction.
        f.write(contents);
    }
    void link(const QString& target, const QString& rel) const
    {
        // The target is an absolute host path and need not exist, which is how broken links are
        // made.
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(host(rel)).constData()) == 0);
    }
    bool exists(const QString& rel) const
    {
        struct stat st;
        // lstat, not stat: a link counts as present even when broken, and its own presence is
        // checked rather than its target's.
        return ::lstat(QFile::encodeName(host(rel)).constData(), &st) == 0;
    }

private:
    QTemporaryDir m_tmp;
    QString m_base;
};

QStringList texts(const TMyStringList& list)
{
    return list.texts();
}

} // namespace

class TestFileServices : public QObject
{
    Q_OBJECT

private slots:
    // PrintDateTime output is compared against English weekday and month names, so the default
    // locale is fixed before any test.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup()
    {
        Faults::clear();
        DriveTable::instance().setEntries({});
    }

    // Bare names come back with false and full Windows paths with true. File searches return links
    // to files but never folders or links to folders.
    void enumeration()
    {
        Tree t;
        t.dir("a/b/c");
        t.dir("a/d");
        t.file("x.txt");
        t.file("y.doc");
        t.file("a/z.txt");
        t.link(t.host("a"), "dirlink");
        t.link(t.host("x.txt"), "filelink.txt");

        TMyStringList files(true);
        FindFilesSimple(t.win(), QStringLiteral("*.txt"), files, false);
        QCOMPARE(texts(files), (QStringList{"filelink.txt", "x.txt"}));
        TMyStringList paths(true);
        FindFilesSimple(t.win(), QStringLiteral("*.*"), paths, true);
        QCOMPARE(texts(paths), (QStringList{t.win("filelink.txt"), t.win("x.txt"), t.win("y.doc")}));

        TMyStringList dirs(true);
        FindDirectoriesSimple(t.win(), QStringLiteral("*"), dirs);
        // Only the real folder appears, with its trailing backslash; dirlink is left out.
        QCOMPARE(texts(dirs), QStringList{t.win("a/")});

        // Parents before what lies below them; the link to a folder is not descended.
        TMyStringList tree(false, TMyStringList::dupAccept);
        FindTree(t.win(), tree, true);
        const QStringList found = texts(tree);
        QCOMPARE(found.size(), 5);
        QCOMPARE(found[0], t.win());
        QVERIFY(found.indexOf(t.win("a/")) < found.indexOf(t.win("a/b/")));
        QVERIFY(found.indexOf(t.win("a/b/")) < found.indexOf(t.win("a/b/c/")));
        QVERIFY(found.contains(t.win("a/d/")));

        TMyStringList none(true);
        // A missing folder adds nothing to the list in any of the three searches and raises no
        // failure.
        FindFilesSimple(t.win("missing/"), QStringLiteral("*.*"), none, true);
        FindDirectoriesSimple(t.win("missing/"), QStringLiteral("*"), none);
        FindTree(t.win("missing/"), none, false);
        QVERIFY(none.isEmpty());
    }

    void isDirectoryEmpty()
    {
        Tree t;
        t.dir("empty");
        t.dir("withfile");
        t.file("withfile/f");
        t.dir("withdir/sub");
        t.dir("withlink");
        t.link(t.host("empty"), "withlink/l");
        QVERIFY(IsDirectoryEmpty(t.win("empty/")));
        QVERIFY(!IsDirectoryEmpty(t.win("withfile/")));
        QVERIFY(!IsDirectoryEmpty(t.win("withdir/")));
        // A link that enumeration leaves out still keeps the folder from being removed.
        QVERIFY(!IsDirectoryEmpty(t.win("withlink/")));
        // A folder that does not exist counts as empty.
        QVERIFY(IsDirectoryEmpty(t.win("missing/")));
    }

    void delTree()
    {
        Tree t;
        t.dir("tree/a/b/c");
        t.dir("tree/d");
        t.file("tree/f");
        t.file("tree/a/b/c/deep");
        t.file("tree/d/g");
        t.dir("outside");
        t.file("outside/keep");
        t.link(t.host("outside"), "tree/a/dirlink");
        t.link(t.host("outside/keep"), "tree/d/filelink");
        t.link(t.host("nowhere"), "tree/broken");
        t.dir("treesub");
        t.file("treesub/sibling");
        // Links inside the tree are removed without being followed, so outside/keep survives
        // although two links point at it, and the broken link goes as well.
        DelTree(t.win("tree/"));
        QVERIFY(!t.exists("tree"));
        QVERIFY(t.exists("outside/keep"));
        // A base without its trailing backslash is the same folder, never a sibling's prefix.
        t.dir("tree/sub");
        // treesub shares the text prefix "tree", so it shows whether matching stops at the
        // folder's boundary.
        DelTree(t.win("tree"));
        QVERIFY(!t.exists("tree"));
        QVERIFY(t.exists("treesub/sibling"));
    }

    void delTreeIgnoresFailures()
    {
        Tree t;
        t.dir("tree/a");
        t.dir("tree/b");
        t.file("tree/a/one");
        t.file("tree/b/two");
        // Only the first removal fails. Which file that is depends on enumeration order, so the
        // checks below accept either one.
        Faults::failNth(Faults::Op::Remove, 1, EACCES);
        DelTree(t.win("tree/"));
        // The file that stayed keeps its folder and the tree's base; the rest is gone.
        const bool aStayed = t.exists("tree/a/one");
        const bool bStayed = t.exists("tree/b/two");
        QVERIFY(aStayed != bStayed);
        QVERIFY(t.exists(aStayed ? "tree/a" : "tree/b"));
        QVERIFY(!t.exists(aStayed ? "tree/b" : "tree/a"));
        QVERIFY(t.exists("tree"));
    }

    // Every row names something DelTree must leave untouched; the refusing test checks that
    // nothing under the mapped drive or behind the link was removed.
    void delTreeRefuses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("a link to a folder") << "R:\\link\\";
        QTest::newRow("the drive's root") << "R:\\";
        // The detour resolves to the root, so the check must apply after ".." is resolved.
        QTest::newRow("the drive's root by a detour") << "R:\\sub\\..\\";
        QTest::newRow("the drive's root without backslash") << "R:";
        QTest::newRow("a file") << "R:\\sub\\file";
    }
    void delTreeRefuses()
    {
        QFETCH(QString, base);
        Tree t;
        t.dir("drive/sub");
        t.file("drive/sub/file");
        t.dir("target");
        t.file("target/keep");
        t.link(t.host("target"), "drive/link");
        DriveEntry r;
        r.drive = QStringLiteral("R:");
        r.hostRoot = t.host("drive");
        // R: maps onto the host folder "drive", so the rows' Windows paths land inside this Tree.
        DriveTable::instance().setEntries({r});
        DelTree(base);
        QVERIFY(t.exists("drive/sub/file"));
        QVERIFY(t.exists("drive/link"));
        QVERIFY(t.exists("target/keep"));
    }

    void stampsAndSizes()
    {
        Tree t;
        t.file("five", "12345");
        t.dir("folder");
        const quint64 utc = FileTime::fromUnix(1709640000); // 2024-03-05 12:00:00 UTC
        const timespec times[2] = {FileTime::toTimespec(utc), FileTime::toTimespec(utc)};
        // Both the access and modification times get the same value; flag 0 follows links, which
        // is harmless here since "five" is a plain file.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(t.host("five")).constData(), times, 0) == 0);

        QCOMPARE(GetFileSize(t.win("five")), qint64(5));
        // A folder gets a fixed value, distinct from NoFileSize, which marks a missing path.
        QCOMPARE(GetFileSize(t.win("folder")), qint64(-4294967296LL));
        QCOMPARE(GetFileSize(t.win("missing")), NoFileSize);

        // A nonzero start shows that each call overwrites the stamp.
        quint64 stamp = 1;
        GetFileStamp(t.win("five"), stamp);
        // The stamp is reported in local time, not UTC.
        QCOMPARE(stamp, FileTime::toLocal(utc));
        GetFileStamp(t.win("folder"), stamp);
        QCOMPARE(stamp, quint64(0));

        qint64 size = 0;
        QVERIFY(GetFileStampAndSize(t.win("five"), stamp, size));
        QCOMPARE(stamp, FileTime::toLocal(utc));
        QCOMPARE(size, qint64(5));
        // A folder makes the combined call fail, and it still resets both outputs.
        QVERIFY(!GetFileStampAndSize(t.win("folder"), stamp, size));
        QCOMPARE(stamp, quint64(0));
        QCOMPARE(size, NoFileSize);

        QCOMPARE(FileTimeToDateTime(utc, false), 45356.5);
        // With true the UTC value is converted to local time before the conversion; with false it
        // is taken as it is.
        QCOMPARE(FileTimeToDateTime(utc, true), FileTime::toDelphi(FileTime::toLocal(utc)));
        const QString printed = PrintDateTime(45356.5);
        // Only the prefix is compared, so whatever follows the minutes may vary.
        QVERIFY2(printed.startsWith(QStringLiteral("on Tuesday, March 5, 2024 at 12:00")), qPrintable(printed));
    }

    void diskState_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<qint64>("free"); // -2, -1, or 1 for "some bytes"
        QTest::addColumn<quint32>("code");
        QTest::newRow("mapped folder") << "R:" << qint64(1) << quint32(0);
        QTest::newRow("the root drive") << "C:" << qint64(1) << quint32(0);
        QTest::newRow("drive in lower case") << "r:" << qint64(1) << quint32(0);
        QTest::newRow("unmapped drive") << "Q:" << qint64(-2) << WinError::InvalidDrive;
        QTest::newRow("unmapped share") << "\\\\NAS\\NONE" << qint64(-2) << WinError::InvalidDrive;
        QTest::newRow("volume that is not mounted") << "V:" << qint64(-2) << WinError::NotReady;
        QTest::newRow("folder that is gone") << "G:" << qint64(-2) << WinError::NotReady;
    }
    void diskState()
    {
        QFETCH(QString, drive);
        QFETCH(qint64, free);
        QFETCH(quint32, code);
        Tree t;
        t.dir("r");
        t.dir("v");
        // V differs from R only in its fourth field, yet answers NotReady although its folder
        // exists; G points at "gone", which is never created.
        DriveEntry r{QStringLiteral("R:"), t.host("r"), {}, false, false, {}};
        DriveEntry v{QStringLiteral("V:"), t.host("v"), {}, true, false, {}};
        DriveEntry g{QStringLiteral("G:"), t.host("gone"), {}, false, false, {}};
        DriveTable::instance().setEntries({r, v, g});
        // The sentinel proves that every call writes the code, including 0 on success.
        quint32 rc = 12345;
        const qint64 bytes = MyGetDiskFreeSpace(drive, rc);
        QCOMPARE(rc, code);
        if (free == 1)
            QVERIFY(bytes > 0);
        else
            QCOMPARE(bytes, free);
        rc = 12345;
        // IsDiskAlive is true exactly when free space is reported, and it sets the same code.
        QCOMPARE(IsDiskAlive(drive, rc), free == 1);
        QCOMPARE(rc, code);
    }

    void temporaryFolder()
    {
        // ThisTempDir must still be empty here, so no earlier step may initialise the temporary
        // path.
        QVERIFY(ThisTempDir.isEmpty());
        QCOMPARE(MyGetTempPathInit(), quint32(0));
        QVERIFY(ThisTempParentDir.endsWith(QStringLiteral("\\DorvanTemp\\")));
        QVERIFY(ThisTempDir.startsWith(ThisTempParentDir));
        QVERIFY(ThisTempDir.endsWith(QLatin1Char('\\')));
        // The run's folder sits exactly one level below the parent.
        QCOMPARE(ThisTempDir.count(QLatin1Char('\\')), ThisTempParentDir.count(QLatin1Char('\\')) + 1);
        QString host;
        QCOMPARE(DriveTable::instance().toHost(ThisTempDir, host), quint32(0));
        QVERIFY(host.startsWith(SpecialFolders::hostPath(SpecialFolders::Folder::Temp)));
        QVERIFY(QFileInfo(host).isDir());
        // Neither group nor others may read the folder.
        QCOMPARE(QFileInfo(host).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        // A run ends: the folder goes with its contents, the parent stays.
        QVERIFY(QDir().mkpath(host + QStringLiteral("/restored/sub")));
        QFile f(host + QStringLiteral("/restored/sub/file"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DelTree(MyGetTempPath(false));
        QVERIFY(!QFileInfo::exists(host));
        QVERIFY(QFileInfo(QFileInfo(host).path()).isDir());
        const QString first = ThisTempDir;
        // Without true the remembered path comes back but the folder is not recreated.
        QCOMPARE(MyGetTempPath(false), first);
        QVERIFY(!QFileInfo::exists(host));
        // The next caller that needs it gets the same folder back.
        QCOMPARE(MyGetTempPath(true), first);
        QVERIFY(QFileInfo(host).isDir());
        // No Tree owns this folder, so the test removes it itself.
        DelTree(ThisTempDir);
    }
};

DORVAN_TEST_MAIN(TestFileServices)
#include "tst_fileservices.moc"
