#include "engine/CopyAhead.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"

#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "platform/DriveTable.h"
#include "platform/FileTime.h"
#include "platform/MountInfo.h"
#include "platform/ProgramInfo.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Whole runs on temporary trees mapped as "S:" and "D:" where what a side holds cannot be taken
// at face value: names that differ only in case, drives mapped into one another, folders
// replaced by links or special files, and folders beyond the host's path limit. Nothing may be
// written over or deleted on a guess, and whatever a run leaves alone is an error of the run.

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime LastRunTime = Old.addDays(1);
const QDateTime Changed = Old.addDays(2);

QByteArray contents(const QString& hostPath)
{
    return SyncTree::contents(hostPath);
}

// The names in a host folder, sorted.
QStringList namesIn(const QString& hostFolder)
{
    return QDir(hostFolder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

// A mirror backup: every file only in the destination is deleted.
void setUpMirror(const SyncTree& tree)
{
    tree.setUpBackupProfile();
    Parameters.OrphanModeD1 = omForward;
    Parameters.OrphanModeD2 = omDelete;
}

// A synchronisation that decides one-sided files by the snapshot of the last run.
void setUpSync(const SyncTree& tree)
{
    tree.setUpBackupProfile();
    cParameters& p = Parameters;
    p.TouchSrc = p.TouchDest = true;
    p.OrphanModeB = omLookup;
    p.CreateSrcDirs = p.CreateDestDirs = true;
}

void mapDrives(const QString& src, const QString& dest)
{
    DriveEntry s, d;
    s.drive = QStringLiteral("S:");
    s.hostRoot = src;
    d.drive = QStringLiteral("D:");
    d.hostRoot = dest;
    DriveTable::instance().setEntries({s, d});
}

void makeLink(const QString& target, const QString& link)
{
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
             qPrintable(link));
}

// Mounts made by a test, taken away again when it ends.
class Mounts
{
public:
    Mounts() = default;
    ~Mounts()
    {
        for (auto it = m_points.crbegin(); it != m_points.crend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;

    // A bind mount of `from` on `point`, or with `type` a new file system of that type.
    bool add(const QString& from, const QString& point, const char* type)
    {
        const QByteArray target = QFile::encodeName(point);
        const int rc =
            type ? ::mount(type, target.constData(), type, 0, nullptr)
                 : ::mount(QFile::encodeName(from).constData(), target.constData(), nullptr, MS_BIND, nullptr);
        if (rc != 0)
            return false;
        m_points.append(target);
        return true;
    }

private:
    QList<QByteArray> m_points;
};

// A chain of folders below `root` whose path passes the host's limit, with a file at its end.
// The chain is made one level at a time through open folders, as no whole path reaches it.
class DeepChain
{
public:
    // `levels` folders of 200 characters each.
    DeepChain(const QString& root, int levels, const QByteArray& fileContents) : m_root(root), m_levels(levels)
    {
        int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        for (int i = 0; i < m_levels; ++i) {
            const QByteArray name = level(i);
            QVERIFY(::mkdirat(fd, name.constData(), 0755) == 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            QVERIFY(next >= 0);
            fd = next;
        }
        const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
        QVERIFY(file >= 0);
        QCOMPARE(::write(file, fileContents.constData(), static_cast<size_t>(fileContents.size())),
                 static_cast<ssize_t>(fileContents.size()));
        ::close(file);
        ::close(fd);
        m_made = true;
    }
    // Moves the lower half of the chain up to the root, so that ordinary calls can remove it.
    ~DeepChain()
    {
        if (!m_made)
            return;
        int fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < m_levels / 2 && fd >= 0; ++i) {
            const int next = ::openat(fd, level(i).constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        if (fd >= 0) {
            const int root = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY);
            (void)::renameat(fd, level(m_levels / 2).constData(), root, "lower-half");
            ::close(root);
            ::close(fd);
        }
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    static QByteArray level(int i) { return QByteArray(200, 'a' + static_cast<char>(i % 26)); }
    // The file at the end of the chain: whether it is there and holds `expected`.
    bool holds(const QByteArray& expected) const
    {
        int fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < m_levels && fd >= 0; ++i) {
            const int next = ::openat(fd, level(i).constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        if (fd < 0)
            return false;
        const int file = ::openat(fd, "deep.txt", O_RDONLY);
        ::close(fd);
        if (file < 0)
            return false;
        QByteArray bytes(256, '\0');
        const ssize_t n = ::read(file, bytes.data(), static_cast<size_t>(bytes.size()));
        ::close(file);
        return n >= 0 && bytes.left(n) == expected;
    }

private:
    QString m_root;
    int m_levels;
    bool m_made = false;
};

} // namespace

class TestScanSafety : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fStop = false;
        ProgramInfo::setParametersOverride({});
        SetRunPause([](qint32) {});
    }
    void cleanup()
    {
        ProgramInfo::clearParametersOverride();
        SetRunPause(nullptr);
    }

    // A newer source file whose backup is spelled differently only in case replaces the backup
    // under the backup's name instead of landing beside it; folders alike.
    void caseOnlyDifferenceReplacesUnderExistingName()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/Report.TXT"), Changed, "new report");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/report.txt"), Old, "old report");
        SyncTree::makeFile(tree.src() + QStringLiteral("/Docs/a.txt"), Changed, "new a");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/docs/a.txt"), Old, "old a");
        setUpMirror(tree);
        Parameters.Verify = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cVerify, 2);
        QCOMPARE(namesIn(tree.dest()), QStringList({"docs", "report.txt"}));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/report.txt")), QByteArray("new report"));
        QCOMPARE(namesIn(tree.dest() + QStringLiteral("/docs")), QStringList({"a.txt"}));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/docs/a.txt")), QByteArray("new a"));
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("D:\\report.txt")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("ERROR")));

        // A synchronisation afterwards finds the pairs equal and copies nothing back.
        Parameters.TouchSrc = true;
        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward + cBackward, 0);
        QCOMPARE(namesIn(tree.src()), QStringList({"Docs", "Report.TXT"}));
    }

    // Twins this host allows ("a.txt" and "A.txt") meet one of their names on the other side:
    // the same spelling pairs, the other twin is an error and is neither written over nor
    // deleted, whichever side holds the twins. Folders alike.
    void twinsAreNeverWrittenOverOrDeleted_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("synchronisation, twins in the source") << true;
        QTest::newRow("mirror backup, twins in the destination") << false;
    }
    void twinsAreNeverWrittenOverOrDeleted()
    {
        QFETCH(bool, sync);
        SyncTree tree;
        const QString twins = sync ? tree.src() : tree.dest();
        const QString single = sync ? tree.dest() : tree.src();
        SyncTree::makeFile(twins + QStringLiteral("/a.txt"), Old, "lower");
        SyncTree::makeFile(twins + QStringLiteral("/A.txt"), Old, "upper");
        SyncTree::makeFile(single + QStringLiteral("/a.txt"), Changed, "edited");
        SyncTree::makeFile(twins + QStringLiteral("/docs/x.txt"), Old, "x");
        SyncTree::makeFile(twins + QStringLiteral("/Docs/y.txt"), Old, "y");
        SyncTree::makeFile(single + QStringLiteral("/docs/x.txt"), Old, "x");
        if (sync)
            setUpSync(tree);
        else
            setUpMirror(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 2);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(twins + QStringLiteral("/a.txt")), QByteArray("edited"));
        QCOMPARE(contents(twins + QStringLiteral("/A.txt")), QByteArray("upper"));
        QCOMPARE(namesIn(single), QStringList({"a.txt", "docs"}));
        QCOMPARE(namesIn(twins + QStringLiteral("/Docs")), QStringList({"y.txt"}));
        QCOMPARE(namesIn(single + QStringLiteral("/docs")), QStringList({"x.txt"}));
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("A.txt\" is left out: Its name differs only in upper and lower case")),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("Docs\\\" is left out")));
    }

    // Twins whose name the other side does not hold at all are copied as any files are.
    void twinsWithoutNamesakeAreCopied()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "lower");
        SyncTree::makeFile(tree.src() + QStringLiteral("/A.txt"), Old, "upper");
        setUpMirror(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("lower"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/A.txt")), QByteArray("upper"));
        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward + cDelete, 0);
    }

    // Twins on both sides, made alike (so listed alike), pair by their spelling.
    void twinsOnBothSidesPairBySpelling()
    {
        SyncTree tree;
        for (const QString& side : {tree.src(), tree.dest()}) {
            const bool src = side == tree.src();
            SyncTree::makeFile(side + QStringLiteral("/a.txt"), Old, "lower");
            SyncTree::makeFile(side + QStringLiteral("/A.txt"), src ? Changed : Old, src ? "upper, edited" : "upper!");
        }
        setUpMirror(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/a.txt")), QByteArray("lower"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/A.txt")), QByteArray("upper, edited"));
    }

    // Two drives can map to nested host folders: a destination inside the searched source (or
    // the source inside the destination), by the drive table or through a link, stops the run
    // before anything is scanned, unless the search leaves the inner folder out.
    void nestedDrivesOverlap_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("destination drive inside the source") << "destInside" << true;
        QTest::newRow("source drive inside the destination") << "srcInside" << true;
        QTest::newRow("destination drive through a link") << "link" << true;
        QTest::newRow("destination drive a bind mount of a source folder") << "bind" << true;
        QTest::newRow("destination drive a real bind mount of a source folder") << "realBind" << true;
        QTest::newRow("destination drive a real bind mount of a file system mounted in the source")
            << "realNested" << true;
        QTest::newRow("source drive a real bind mount of a destination folder") << "realBindSource" << true;
        QTest::newRow("inner folder excluded from the search") << "excluded" << false;
        QTest::newRow("side by side") << "apart" << false;
    }
    void nestedDrivesOverlap()
    {
        QFETCH(QString, layout);
        QFETCH(bool, overlap);
        SyncTree tree;
        const QString inner = tree.src() + QStringLiteral("/backup");
        SyncTree::makeFile(tree.src() + QStringLiteral("/keep.txt"), Old, "keep");
        SyncTree::makeFile(inner + QStringLiteral("/old.txt"), Old, "old");
        setUpMirror(tree);
        if (layout == u"destInside" || layout == u"excluded") {
            mapDrives(tree.src(), inner);
        } else if (layout == u"srcInside") {
            mapDrives(inner, tree.src());
        } else if (layout == u"link") {
            makeLink(inner, tree.path() + QStringLiteral("/backup-link"));
            mapDrives(tree.src(), tree.path() + QStringLiteral("/backup-link"));
        }
        const DriveTable::SystemPaths savedPaths = DriveTable::instance().systemPaths();
        if (layout == u"bind") {
            // The mounts say that "bind" shows the source's folder "backup" (a bind mount made
            // by root; the paths differ, the folder is one).
            const QString bind = tree.path() + QStringLiteral("/bind");
            QVERIFY(QDir().mkpath(bind));
            const QByteArray root = QFile::encodeName(MountInfo::canonical(inner));
            const QByteArray point = QFile::encodeName(MountInfo::canonical(bind));
            QFile mounts(tree.path() + QStringLiteral("/mountinfo"));
            QVERIFY(mounts.open(QIODevice::WriteOnly));
            mounts.write("21 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 21 8:1 " + root + " " + point +
                         " rw - ext4 /dev/sda1 rw\n");
            mounts.close();
            DriveTable::SystemPaths paths = savedPaths;
            paths.mountInfo = mounts.fileName();
            DriveTable::instance().setSystemPaths(paths);
            mapDrives(tree.src(), bind);
        }
        // Real mounts, where this process may make them (root outside a container's limits).
        Mounts mounts;
        if (layout.startsWith(u"real")) {
            const QString bind = tree.path() + QStringLiteral("/bind");
            QVERIFY(QDir().mkpath(bind));
            if (layout == u"realNested") {
                if (!mounts.add(QString(), inner, "tmpfs"))
                    QSKIP("mounting is not allowed here");
                SyncTree::makeFile(inner + QStringLiteral("/old.txt"), Old, "old");
            }
            if (!mounts.add(inner, bind, nullptr))
                QSKIP("mounting is not allowed here");
            if (layout == u"realBindSource")
                mapDrives(bind, tree.src());
            else
                mapDrives(tree.src(), bind);
        }
        if (layout == u"excluded")
            Parameters.ExcludeDirectories.add(QStringLiteral("\\backup\\*"));
        ScriptedUi ui;
        const cResultType result = CallUpdate(255, ctManually, false);
        DriveTable::instance().setSystemPaths(savedPaths);
        const QString log = tree.readLog();
        QCOMPARE(log.contains(QStringLiteral("ERROR: Source and destination overlap")), overlap);
        QCOMPARE(contents(tree.src() + QStringLiteral("/keep.txt")), QByteArray("keep"));
        if (overlap) {
            QCOMPARE(result, rtError);
            QCOMPARE(cDirsSearched, 0);
            QCOMPARE(namesIn(inner), QStringList({"old.txt"}));
        } else {
            QCOMPARE(result, rtOK);
            // The mirror does its work in the destination, and only there.
            QCOMPARE(cForward, layout == u"excluded" ? 1 : 2);
        }
    }

    // A folder swapped for a link to a folder outside both trees after the scan (while the
    // preview is shown): nothing there is read, written, replaced or deleted, and every pair
    // below it is an error of the run.
    void folderSwappedForLinkAfterScan_data()
    {
        QTest::addColumn<bool>("destinationSide");
        QTest::newRow("destination folder") << true;
        QTest::newRow("source folder") << false;
    }
    void folderSwappedForLinkAfterScan()
    {
        QFETCH(bool, destinationSide);
        SyncTree tree;
        const QString outside = tree.path() + QStringLiteral("/outside");
        SyncTree::makeFile(tree.src() + QStringLiteral("/z/changed.txt"), Changed, "new");
        SyncTree::makeFile(tree.src() + QStringLiteral("/z/new.txt"), Changed, "new file");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/z/changed.txt"), Old, "old");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/z/orphan.txt"), Old, "orphan");
        QVERIFY(QDir().mkpath(tree.dest() + QStringLiteral("/z/empty")));
        SyncTree::makeFile(outside + QStringLiteral("/changed.txt"), Old, "private");
        SyncTree::makeFile(outside + QStringLiteral("/new.txt"), Old, "private");
        SyncTree::makeFile(outside + QStringLiteral("/orphan.txt"), Old, "private");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/empty")));
        QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0700) == 0);
        setUpMirror(tree);
        Parameters.ShowPreview = true;
        Parameters.DeleteEmptyDestDirs = true;
        const QString swapped = (destinationSide ? tree.dest() : tree.src()) + QStringLiteral("/z");
        ScriptedUi ui;
        ui.answerPreview(true, [&] {
            QVERIFY(QDir().rename(swapped, swapped + QStringLiteral("-moved")));
            makeLink(outside, swapped);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QVERIFY(cError > 0);
        QCOMPARE(namesIn(outside), QStringList({"changed.txt", "empty", "new.txt", "orphan.txt"}));
        for (const char* name : {"/changed.txt", "/new.txt", "/orphan.txt"})
            QCOMPARE(contents(outside + QLatin1String(name)), QByteArray("private"));
        const QString log = tree.readLog();
        QVERIFY2(!log.contains(QStringLiteral("File deleted: D:\\z\\orphan.txt")), qPrintable(log));
        if (destinationSide) {
            QCOMPARE(contents(tree.dest() + QStringLiteral("/z-moved/changed.txt")), QByteArray("old"));
        } else {
            // Nothing of the private folder reached the backup.
            QCOMPARE(contents(tree.dest() + QStringLiteral("/z/changed.txt")), QByteArray("old"));
            QCOMPARE(contents(tree.dest() + QStringLiteral("/z/new.txt")), QByteArray("<missing>"));
        }
    }

    // A search or destination folder below its drive's root moved away after the scan and a
    // link spelled like it but for case put in its place: the host layer's case-insensitive
    // match finds the link, and the run must not follow it there either.
    void caseTwinLinkedAfterScan_data()
    {
        QTest::addColumn<bool>("destinationSide");
        QTest::newRow("destination folder") << true;
        QTest::newRow("source folder") << false;
    }
    void caseTwinLinkedAfterScan()
    {
        QFETCH(bool, destinationSide);
        SyncTree tree;
        const QString outside = tree.path() + QStringLiteral("/outside");
        SyncTree::makeFile(tree.src() + QStringLiteral("/data/a.txt"), Changed, "new");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/backup/orphan.txt"), Old, "orphan");
        SyncTree::makeFile(outside + QStringLiteral("/a.txt"), Old, "private");
        SyncTree::makeFile(outside + QStringLiteral("/orphan.txt"), Old, "private");
        setUpMirror(tree);
        Parameters.SearchDirectories.clear();
        Parameters.SearchDirectories.add(QStringLiteral("\\data\\*"));
        Parameters.DestDirectory = QStringLiteral("\\backup\\");
        Parameters.ShowPreview = true;
        const QString folder =
            destinationSide ? tree.dest() + QStringLiteral("/backup") : tree.src() + QStringLiteral("/data");
        const QString twin =
            destinationSide ? tree.dest() + QStringLiteral("/BACKUP") : tree.src() + QStringLiteral("/DATA");
        ScriptedUi ui;
        ui.answerPreview(true, [&] {
            QVERIFY(QDir().rename(folder, folder + QStringLiteral("-moved")));
            makeLink(outside, twin);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete, destinationSide ? 0 : 1); // the real backup's orphan goes
        QCOMPARE(namesIn(outside), QStringList({"a.txt", "orphan.txt"}));
        QCOMPARE(contents(outside + QStringLiteral("/a.txt")), QByteArray("private"));
        QCOMPARE(contents(outside + QStringLiteral("/orphan.txt")), QByteArray("private"));
        // Nothing of the private folder reached the backup.
        QCOMPARE(contents(tree.dest() + QStringLiteral("/backup/a.txt")), QByteArray("<missing>"));
    }

    // While the preview is shown, the source's folder is moved away and another one moved in,
    // holding files of the same names, sizes and times: they are not the files the scan listed,
    // so a restore and a synchronisation neither replace nor delete them, and each such pair is
    // an error of the run.
    void folderMovedInWithLookalikeFiles_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("restore") << false;
        QTest::newRow("synchronisation") << true;
    }
    void folderMovedInWithLookalikeFiles()
    {
        QFETCH(bool, sync);
        SyncTree tree;
        const QString sub = tree.src() + QStringLiteral("/sub");
        const QString other = tree.path() + QStringLiteral("/other");
        SyncTree::makeFile(sub + QStringLiteral("/old.txt"), Old, "old 1");
        SyncTree::makeFile(sub + QStringLiteral("/gone.txt"), Old, "gone 1");
        ScriptedUi ui;
        if (sync) {
            // The first run copies both files; then the destination's old.txt is edited and its
            // gone.txt deleted, which the next run carries to the source.
            setUpSync(tree);
            QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
            Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(LastRunTime));
            QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/sub/gone.txt")));
        } else {
            setUpMirror(tree);
            Parameters.TouchSrc = true;
            Parameters.TouchDest = false;
            Parameters.OrphanModeS2 = omDelete;
        }
        SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/old.txt"), Changed, "newer");
        SyncTree::makeFile(other + QStringLiteral("/old.txt"), Old, "old 2");
        SyncTree::makeFile(other + QStringLiteral("/gone.txt"), Old, "gone 2");
        Parameters.ShowPreview = true;
        ui.clear();
        ui.answerPreview(true, [&] {
            QVERIFY(QDir().rename(sub, sub + QStringLiteral("-moved")));
            QVERIFY(QDir().rename(other, sub));
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        // The synchronisation's snapshot leaves out the folder moved in, an error of its own.
        QCOMPARE(cError, sync ? 3 : 2);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cBackward, 0);
        QCOMPARE(contents(sub + QStringLiteral("/old.txt")), QByteArray("old 2"));
        QCOMPARE(contents(sub + QStringLiteral("/gone.txt")), QByteArray("gone 2"));
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("The target changed since it was listed, so it was not replaced")),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("The file changed since it was listed, so it was not deleted.")));
    }

    // The run clears the read-only attribute of a target it may change before replacing it,
    // which moves the target's change time: the run's own change is no change since the
    // listing, in the loop's turn and for a copy made ahead alike.
    void readOnlyTargetIsReplacedWhereAllowed_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::newRow("copied in the loop's turn") << false;
        QTest::newRow("copied ahead") << true;
    }
    void readOnlyTargetIsReplacedWhereAllowed()
    {
        QFETCH(bool, ahead);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/r.txt"), Changed, "newer");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/r.txt"), Old, "older");
        QVERIFY(QFile::setPermissions(tree.dest() + QStringLiteral("/r.txt"), QFile::ReadOwner));
        setUpMirror(tree);
        Parameters.Attributes = 1; // read-only files may be changed
        ScriptedUi ui;
        const cResultType result = CallUpdate(255, ctManually, false);
        CopyAhead::setEnabled(true);
        QCOMPARE(result, rtOK);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/r.txt")), QByteArray("newer"));
    }

    // Just before the snapshot's rescan, the destination's folder "sub" is replaced by another
    // folder holding the same names and two more, or by a link to it. The snapshot must not
    // describe that folder: it is an error of the run, the snapshot leaves the folder out, and
    // the next run (the real folder back, the user's own X.txt added to the source, older than
    // the last run) deletes nothing.
    void folderReplacedBeforeTheRescan_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("another folder") << false;
        QTest::newRow("a link to another folder") << true;
    }
    void folderReplacedBeforeTheRescan()
    {
        QFETCH(bool, link);
        SyncTree tree;
        const QString sub = tree.dest() + QStringLiteral("/sub");
        const QString other = tree.path() + QStringLiteral("/other");
        for (const char* name : {"a.txt", "b.txt"})
            SyncTree::makeFile(tree.src() + QStringLiteral("/sub/") + QLatin1String(name), Old, name);
        for (const char* name : {"a.txt", "b.txt", "X.txt", "Y.txt"})
            SyncTree::makeFile(other + u'/' + QLatin1String(name), Old, name);
        setUpSync(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cForward, 2);
        Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(LastRunTime));

        // A file to copy: a run that finds nothing to do keeps the snapshot it read.
        SyncTree::makeFile(tree.src() + QStringLiteral("/c.txt"), Changed, "c");
        ui.clear();
        ui.atStep(QStringLiteral("Writing snapshot"), [&] {
            QVERIFY(QDir().rename(sub, sub + QStringLiteral("-real")));
            if (link)
                makeLink(other, sub);
            else
                QVERIFY(QDir().rename(other, sub));
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("ERROR: \"D:\\sub\\\" is left out of the snapshot: ")), qPrintable(log));
        QVERIFY(!contents(tree.path() + QStringLiteral("/Job.dvp.lst")).contains("X.txt"));

        if (link)
            QVERIFY(QFile::remove(sub));
        else
            QVERIFY(QDir().rename(sub, other));
        QVERIFY(QDir().rename(sub + QStringLiteral("-real"), sub));
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/X.txt"), Old, "mine");
        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(contents(tree.src() + QStringLiteral("/sub/X.txt")), QByteArray("mine"));
        QCOMPARE(contents(sub + QStringLiteral("/X.txt")), QByteArray("mine"));
    }

    // A source file replaced after the scan by a FIFO or by a link to a device: reading it
    // would wait for a writer or never end. The pair is an error; the run goes on and ends.
    void specialFileSwappedInAfterScan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device") << "device";
    }
    void specialFileSwappedInAfterScan()
    {
        QFETCH(QString, kind);
        SyncTree tree;
        const QString swapped = tree.src() + QStringLiteral("/a.txt");
        SyncTree::makeFile(swapped, Changed, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), Changed, "b");
        setUpMirror(tree);
        Parameters.ShowPreview = true;
        ScriptedUi ui;
        ui.answerPreview(true, [&] {
            QVERIFY(QFile::remove(swapped));
            if (kind == u"fifo")
                QVERIFY(::mkfifo(QFile::encodeName(swapped).constData(), 0644) == 0);
            else
                makeLink(QStringLiteral("/dev/zero"), swapped);
        });
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/b.txt")), QByteArray("b"));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/a.txt")));
        QVERIFY(tree.readLog().contains(QStringLiteral("ERROR copying:")));
    }

    // The profile's destination folder is a link to a folder elsewhere when the run starts
    // (made by someone who may write on the destination drive): the run follows no link below
    // the drive's root, so it neither writes nor deletes there.
    void destinationFolderIsALinkAtStart()
    {
        SyncTree tree;
        const QString outside = tree.path() + QStringLiteral("/outside");
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Changed, "a");
        SyncTree::makeFile(outside + QStringLiteral("/private.txt"), Old, "private");
        makeLink(outside, tree.dest() + QStringLiteral("/backup"));
        setUpMirror(tree);
        Parameters.DestDirectory = QStringLiteral("\\backup\\");
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete, 0);
        QCOMPARE(namesIn(outside), QStringList({"private.txt"}));
        QCOMPARE(contents(outside + QStringLiteral("/private.txt")), QByteArray("private"));
    }

    // A folder of one side replaced by a link to a folder, a link loop, a dangling link or a
    // FIFO: the scan leaves that entry out, logs it as an error, and the folder or file of the
    // same name on the other side is neither deleted nor copied as one-sided.
    void leftOutEntryKeepsItsNamesake_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a folder") << "folderLink";
        QTest::newRow("link loop") << "loop";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a folder the profile excludes") << "excludedLink";
    }
    void leftOutEntryKeepsItsNamesake()
    {
        QFETCH(QString, kind);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/b.txt"), Old, "b");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/sub/deeper/c.txt"), Old, "c");
        SyncTree::makeFile(tree.path() + QStringLiteral("/elsewhere/e.txt"), Old, "e");
        const QString sub = tree.src() + QStringLiteral("/sub");
        if (kind == u"folderLink" || kind == u"excludedLink")
            makeLink(tree.path() + QStringLiteral("/elsewhere"), sub);
        else if (kind == u"loop")
            makeLink(sub, sub);
        else if (kind == u"dangling")
            makeLink(tree.path() + QStringLiteral("/gone"), sub);
        else
            QVERIFY(::mkfifo(QFile::encodeName(sub).constData(), 0644) == 0);
        setUpMirror(tree);
        // An entry the user excluded is left alone without a word.
        const bool excluded = kind == u"excludedLink";
        if (excluded)
            Parameters.ExcludeDirectories.add(QStringLiteral("\\sub\\*"));
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), excluded ? rtOK : rtError);
        QCOMPARE(cError, excluded ? 0 : 1);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/sub/b.txt")), QByteArray("b"));
        QCOMPARE(contents(tree.dest() + QStringLiteral("/sub/deeper/c.txt")), QByteArray("c"));
        QVERIFY(!QFile::exists(tree.dest() + QStringLiteral("/sub/e.txt")));
        const QString log = tree.readLog();
        if (excluded) {
            QVERIFY(!log.contains(QStringLiteral("ERROR")));
            return;
        }
        // Named by its Windows path, like every path of the log.
        QVERIFY2(log.contains(QStringLiteral("ERROR: \"S:\\sub\" is left out: ")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("The entry of the same name on the other side is left as it is.")));
    }

    // A name that Windows cannot carry for the dots or spaces at its end is left out; Windows
    // would name that entry without them, so the entry of that name on the other side (in any
    // case) is neither deleted nor copied as one-sided. Folders alike.
    void leftOutNameKeepsItsWindowsNamesake_data()
    {
        QTest::addColumn<QString>("leftOut");
        QTest::addColumn<QString>("namesake");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file with a trailing dot") << "tdot."
                                                  << "tdot" << false;
        QTest::newRow("file with a trailing space, in another case") << "TDot "
                                                                     << "tdot" << false;
        QTest::newRow("folder with trailing dots") << "sub.."
                                                   << "sub" << true;
    }
    void leftOutNameKeepsItsWindowsNamesake()
    {
        QFETCH(QString, leftOut);
        QFETCH(QString, namesake);
        QFETCH(bool, folder);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        const QString inside = folder ? QStringLiteral("/b.txt") : QString();
        SyncTree::makeFile(tree.src() + u'/' + leftOut + inside, Old, "left out");
        SyncTree::makeFile(tree.dest() + u'/' + namesake + inside, Old, "backup");
        setUpMirror(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + u'/' + namesake + inside), QByteArray("backup"));
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("ERROR: \"S:\\%1\" is left out: ").arg(leftOut)), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("The entry of the same name on the other side is left as it is.")));
    }

    // A synchronisation with the snapshot: the destination's folder became a link to a moved
    // folder, or a dangling one. The source's files that the snapshot lists for it are kept.
    void destinationFolderBecameLinkInSync_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to the moved folder") << false;
        QTest::newRow("dangling link") << true;
    }
    void destinationFolderBecameLinkInSync()
    {
        QFETCH(bool, dangling);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/b.txt"), Old, "b");
        setUpSync(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/sub/b.txt")), QByteArray("b"));
        Parameters.LastRun = FileTime::toLocal(FileTime::fromDateTime(LastRunTime));

        const QString moved = tree.path() + QStringLiteral("/moved");
        QVERIFY(QDir().rename(tree.dest() + QStringLiteral("/sub"), moved));
        makeLink(dangling ? tree.path() + QStringLiteral("/gone") : moved, tree.dest() + QStringLiteral("/sub"));
        ui.clear();
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cDelete, 0);
        QCOMPARE(cError, 1);
        QCOMPARE(contents(tree.src() + QStringLiteral("/sub/b.txt")), QByteArray("b"));
        QCOMPARE(contents(moved + QStringLiteral("/b.txt")), QByteArray("b"));
        QVERIFY(tree.readLog().contains(QStringLiteral("sub\" is left out: ")));
    }

    // A source folder whose path is beyond the host's limit cannot be listed: what it holds is
    // neither copied nor silently passed over; the run ends with an error that names it.
    void folderBeyondPathLimit()
    {
        SyncTree tree;
        int levels = 1;
        while (tree.src().size() + 201 * levels < 4096)
            ++levels;
        const DeepChain chain(tree.src(), levels, "deep");
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        setUpMirror(tree);
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtError);
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 1);
        QVERIFY(chain.holds("deep"));
        const QString log = tree.readLog();
        QVERIFY2(log.contains(
                     QStringLiteral("\\%1\\\" is left out: ").arg(QString::fromLatin1(DeepChain::level(levels - 1)))),
                 qPrintable(log));
    }

    // The desktop's recycle bin lies inside a tree that holds the user's data folder (or the top
    // of a file system). It is no part of the tree: a mirror that recycles what it deletes finds
    // the bin it filled on its next run and leaves it as it is, instead of recycling the bin into
    // itself and losing where each file came from.
    void recycleBinIsNoPartOfTheTree()
    {
        SyncTree tree;
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        const QString data = tree.dest() + QStringLiteral("/share");
        QVERIFY(QDir().mkpath(data));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        SyncTree::makeFile(tree.dest() + QStringLiteral("/old.txt"), Old, "old");
        setUpMirror(tree);
        Parameters.Recycle = true;
        ScriptedUi ui;
        QCOMPARE(CallUpdate(255, ctManually, false), rtOK);
        QCOMPARE(cDelete, 1);
        const QString bin = data + QStringLiteral("/Trash");
        QCOMPARE(namesIn(bin + QStringLiteral("/files")), QStringList({"old.txt"}));
        QCOMPARE(namesIn(bin + QStringLiteral("/info")), QStringList({"old.txt.trashinfo"}));

        ui.clear();
        const cResultType second = CallUpdate(255, ctManually, false);
        qputenv("XDG_DATA_HOME", savedData);
        QCOMPARE(second, rtOK);
        QCOMPARE(cDelete, 0);
        QCOMPARE(namesIn(bin + QStringLiteral("/files")), QStringList({"old.txt"}));
        QCOMPARE(namesIn(bin + QStringLiteral("/info")), QStringList({"old.txt.trashinfo"}));
        QCOMPARE(contents(bin + QStringLiteral("/files/old.txt")), QByteArray("old"));
    }
};

DORVAN_TEST_MAIN(TestScanSafety)
#include "tst_scansafety.moc"
