#include "engine/ByteStream.h"
#include "engine/CopyAhead.h"
#include "engine/CopyPipeline.h"
#include "engine/RunDriver.h"
#include "engine/RunExecution.h"

#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/NameClaim.h"
#include "platform/TempFolder.h"
#include "platform/TemporaryMark.h"
#include "platform/WinError.h"
#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The copy path under hostile conditions, on real temporary trees: sources that change while
// they are copied, temporary copies left by killed runs, the modes of copies and folders, and
// a temporary folder replaced by a link.

namespace {

const QDateTime Old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime New = Old.addDays(1);
const QDateTime Newer = Old.addDays(2);

// Two pieces of the copy loop: a change after the first read tears the copy.
const qint64 TwoPieces = CopyBlockSize + CopyBlockSize / 2;

QByteArray filled(char c, qint64 size)
{
    return QByteArray(size, c);
}

QByteArray contents(const QString& hostPath)
{
    return SyncTree::contents(hostPath);
}

quint32 modeOf(const QString& hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return 0xFFFF;
    return st.st_mode & 07777;
}

// A temporary file of the copy pipeline in a host folder, left as a killed copy leaves it.
QString leftover(const QString& hostFolder)
{
    HostFile file;
    QString winPath;
    if (file.createTemporary(TestEnvironment::win(hostFolder), winPath) != 0 || file.write("partial", 7) != 0 ||
        file.close() != 0)
        return {};
    return hostFolder + u'/' + winPath.mid(winPath.lastIndexOf(u'\\') + 1);
}

// The claim of `name` in a host folder, left with its note as a rename through a claim leaves
// them when its process is ended between the two (file systems without a rename that refuses
// to replace nor hard links rename that way): the note's name, empty where none was left.
QString leftClaim(const QString& hostFolder, const QString& name)
{
    const QString from = hostFolder + QStringLiteral("/../claimed-") + name;
    SyncTree::makeFile(from, Old, "moved");
    const QByteArray fromPath = QFile::encodeName(from);
    const QByteArray toPath = QFile::encodeName(hostFolder + u'/' + name);
    const pid_t child = ::fork();
    if (child == 0) {
        Faults::runBeforeNth(Faults::Op::Close, 1, [] { ::_exit(0); });
        (void)FileSystem::detail::renameByClaim(fromPath.constData(), toPath.constData());
        ::_exit(1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QStringList notes = QDir(hostFolder).entryList(QDir::Files | QDir::Hidden);
    notes.removeIf([](const QString& n) { return !NameClaim::isNoteName(n); });
    return notes.size() == 1 ? notes.first() : QString();
}

// Copies a file with its contents, mode, time and extended attributes, as `cp -a` or a backup
// tool that keeps attributes does.
bool copyWithAttributes(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    char names[1024];
    const ssize_t length = ::llistxattr(source.constData(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[512];
        const ssize_t n = ::lgetxattr(source.constData(), names + at, value, sizeof value);
        if (n < 0 || ::lsetxattr(target.constData(), names + at, value, static_cast<size_t>(n), 0) != 0)
            return false;
    }
    QFile copy(to);
    return copy.open(QIODevice::ReadWrite) &&
           copy.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
}

// The copy pipeline's temporary files in a folder.
QStringList temporariesIn(const QString& hostFolder)
{
    QStringList names = QDir(hostFolder).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& name) { return !HostFile::isTemporaryName(name); });
    return names;
}

// Whether the file system of a host folder makes files without a name.
bool unnamedFilesIn(const QString& hostFolder)
{
    HostFile probe;
    return probe.createUnnamed(TestEnvironment::win(hostFolder)) == 0;
}

// The scripted seam, with a hook where the copy window opens (the copy loop begins).
class CopyUi final : public ScriptedUi
{
public:
    void openCopyWindow(cWorkMode mode, bool visible) override
    {
        ScriptedUi::openCopyWindow(mode, visible);
        if (mode == wmCopy && onCopy)
            onCopy();
    }
    std::function<void()> onCopy;
};

// Rewrites a source between the first and the second read of its copy: with `always`, before
// every read from the second on, each time with other contents of the same size.
void changeBetweenReads(const QString& hostPath, qint64 size, const QDateTime& time, bool always)
{
    auto turn = std::make_shared<std::atomic<int>>(0);
    Faults::runBeforeNth(
        Faults::Op::Read, 2,
        [=] { SyncTree::makeFile(hostPath, time, filled(static_cast<char>('B' + (*turn)++ % 20), size)); }, always);
}

// Holds a file open and locked, as a running copy holds its temporary file.
class HeldFile
{
public:
    explicit HeldFile(const QString& hostPath)
        : m_fd(::open(QFile::encodeName(hostPath).constData(), O_RDWR | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

class TestCopySafety : public QObject
{
    Q_OBJECT

    static cResultType runProfile() { return CallUpdate(255, ctManually, false); }

private slots:
    void initTestCase()
    {
        // A umask that shows in every mode below; read once by the copy pipeline.
        ::umask(027);
        SetRunPause([](qint32) {});
    }
    void init()
    {
        fStop = fInterruption = false;
        Faults::clear();
        CopyAhead::setEnabled(true);
    }
    void cleanup()
    {
        Faults::clear();
        CopyAhead::setEnabled(true);
    }

    // A source rewritten between two reads of its copy: the torn copy is discarded and made
    // again; a source that keeps changing is an error of the run and leaves the old copy, so the
    // next run still finds the pair different. Copies never carry a time their contents do not
    // belong to. Through the copy loop (two pieces, copied in kernel or compressed) and through
    // the small files copied ahead on the workers.
    void tornCopies_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("sameTime"); // the rewrite keeps the last write time
        QTest::newRow("loop, changed once") << TwoPieces << false << false << false << false;
        QTest::newRow("loop, changed once, time kept") << TwoPieces << false << false << false << true;
        QTest::newRow("loop, compressed, changed once") << TwoPieces << false << true << false << false;
        QTest::newRow("loop, always changing") << TwoPieces << false << false << true << false;
        QTest::newRow("ahead, changed once") << qint64(100000) << true << false << false << false;
        QTest::newRow("ahead, always changing") << qint64(100000) << true << false << true << false;
    }
    void tornCopies()
    {
        QFETCH(qint64, size);
        QFETCH(bool, ahead);
        QFETCH(bool, compressed);
        QFETCH(bool, always);
        QFETCH(bool, sameTime);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        const QString src = tree.src() + QStringLiteral("/big.dat");
        const QString dest = tree.dest() + QStringLiteral("/big.dat");
        SyncTree::makeFile(src, New, filled('A', size));
        // A compressed backup's size is read from its header: none is there before.
        if (!compressed)
            SyncTree::makeFile(dest, Old, "the old copy");
        tree.setUpBackupProfile();
        Parameters.DirZlib = compressed;
        Parameters.Problem4Message = false;
        CopyUi ui;
        const QDateTime changedTime = sameTime ? New : Newer;
        ui.onCopy = [&] { changeBetweenReads(src, size, changedTime, always); };

        if (!always) {
            QCOMPARE(runProfile(), rtOK);
            QCOMPARE(cForward, 1);
            QCOMPARE(cError, 0);
            QString plain = dest;
            if (compressed) {
                plain = tree.path() + QStringLiteral("/restored");
                qint64 n = 0;
                QCOMPARE(MyCopyFile(TestEnvironment::win(dest), TestEnvironment::win(plain), n, 2, 0, {}, 0, false,
                                    false, false),
                         0u);
            }
            QCOMPARE(contents(plain), contents(src));
            QCOMPARE(QFileInfo(dest).lastModified(), changedTime);
            QVERIFY(contents(src) != filled('A', size));
        } else {
            QCOMPARE(runProfile(), rtError);
            QCOMPARE(cForward, 0);
            QCOMPARE(cError, 1);
            QCOMPARE(contents(dest), compressed ? QByteArray("<missing>") : QByteArray("the old copy"));
            if (!compressed)
                QCOMPARE(QFileInfo(dest).lastModified(), Old);
            const QString log = tree.readLog();
            QVERIFY2(log.contains(QStringLiteral("The file changed while it was being copied")), qPrintable(log));
            // The next run, with the source at rest, still finds the pair to copy.
            Faults::clear();
            ui.onCopy = nullptr;
            QCOMPARE(runProfile(), rtOK);
            QCOMPARE(cForward, 1);
            QCOMPARE(contents(dest), contents(src));
        }
        QCOMPARE(temporariesIn(tree.dest()), QStringList());
    }

    // The pipeline itself: the second change fails the copy with its own code and text, and
    // the target keeps its old contents and time.
    void tornCopyFailsAfterOneRetry()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        const QString dest = dir.filePath(QStringLiteral("dest"));
        SyncTree::makeFile(src, New, filled('A', TwoPieces));
        SyncTree::makeFile(dest, Old, "old");
        int changes = 0;
        Faults::runBeforeNth(
            Faults::Op::Read, 2,
            [&] { SyncTree::makeFile(src, Newer, filled(static_cast<char>('B' + changes++), TwoPieces)); }, true);
        qint64 size = TwoPieces;
        CopyFinish finish;
        QCOMPARE(MyCopyFile(TestEnvironment::win(src), TestEnvironment::win(dest), size, 0, 0, {}, 0, true, false,
                            false, &finish),
                 StreamFailed);
        Faults::clear();
        QVERIFY(changes >= 2);
        QVERIFY(DirErrorMessage.contains(QStringLiteral("changed while it was being copied")));
        QCOMPARE(contents(dest), QByteArray("old"));
        QCOMPARE(QFileInfo(dest).lastModified(), Old);
        QCOMPARE(finish.StampCode, 1u);
        QCOMPARE(temporariesIn(dir.path()), QStringList());
    }

    // A copy to a target that was missing takes the name without replacing anything: when a
    // file of that name has appeared meanwhile, it stays as it is and the copy fails with
    // FileExists; no temporary file is left. The same with a file system without files without a
    // name (the copy then goes through a named temporary file, renamed only to a free name), and
    // for a copy made ahead.
    void newTargetIsNeverReplaced_data()
    {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("unnamed") << true << false;
        QTest::newRow("unnamed, ahead") << true << true;
        QTest::newRow("named") << false << false;
        QTest::newRow("named, ahead") << false << true;
    }
    void newTargetIsNeverReplaced()
    {
        QFETCH(bool, unnamed);
        QFETCH(bool, ahead);
        SyncTree tree;
        if (!unnamed)
            Faults::failNth(Faults::Op::Unnamed, 1, EOPNOTSUPP, true);
        else if (!unnamedFilesIn(tree.dest()))
            QSKIP("the file system of the test folder makes no files without a name");
        const QString src = tree.src() + QStringLiteral("/a.txt");
        const QString dest = tree.dest() + QStringLiteral("/a.txt");
        SyncTree::makeFile(src, New, "new contents");
        const QString from = TestEnvironment::win(src);
        const QString to = TestEnvironment::win(dest);

        // Nothing there: the copy takes the name, with the source's time.
        CopyFinish finish;
        finish.NewTarget = true;
        qint64 size = 12;
        quint32 rc = 1;
        if (ahead) {
            StagedCopy staged;
            staged.ExpectedSize = size;
            staged.Finish = finish;
            StageCopy(from, to, false, staged);
            QCOMPARE(staged.Code, 0u);
            QVERIFY(QFileInfo::exists(dest) == false);
            QCOMPARE(staged.TempPath.isEmpty(), unnamed);
            rc = CommitCopy(staged, to, false, false);
        } else {
            rc = MyCopyFile(from, to, size, 0, 0, {}, 0, false, false, false, &finish);
        }
        QCOMPARE(rc, 0u);
        QCOMPARE(contents(dest), QByteArray("new contents"));
        QCOMPARE(QFileInfo(dest).lastModified(), New);
        QCOMPARE(temporariesIn(tree.dest()), QStringList());

        // A file of the name appeared after the run looked.
        SyncTree::makeFile(dest, Old, "appeared meanwhile");
        size = 12;
        if (ahead) {
            StagedCopy staged;
            staged.ExpectedSize = size;
            staged.Finish = finish;
            StageCopy(from, to, false, staged);
            QCOMPARE(staged.Code, 0u);
            rc = CommitCopy(staged, to, false, false);
        } else {
            rc = MyCopyFile(from, to, size, 0, 0, {}, 0, false, false, false, &finish);
        }
        QCOMPARE(rc, WinError::FileExists);
        QCOMPARE(contents(dest), QByteArray("appeared meanwhile"));
        QCOMPARE(QFileInfo(dest).lastModified(), Old);
        QCOMPARE(temporariesIn(tree.dest()), QStringList());
    }

    // While a copy of a new file is written it has no name where the file system allows that
    // (nothing to see, nothing left by a kill); else its temporary file is private (0600) and
    // locked, so a cleaning run leaves it alone. The finished copy gets the source's mode limited
    // by the umask, as cp without -p gives it, and a folder made for it likewise.
    void modesOfCopiesAndFolders_data()
    {
        QTest::addColumn<quint32>("fileMode");
        QTest::addColumn<quint32>("folderMode");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("private file, private folder") << 0600u << 0700u << false << true << true;
        QTest::newRow("private file, ahead") << 0600u << 0700u << true << false << true;
        QTest::newRow("open file and folder") << 0755u << 0777u << false << false << true;
        QTest::newRow("read-only file, ahead") << 0444u << 0750u << true << true << true;
        QTest::newRow("named: private file, private folder") << 0600u << 0700u << false << true << false;
        QTest::newRow("named: private file, ahead") << 0600u << 0700u << true << false << false;
        QTest::newRow("named: read-only file, ahead") << 0444u << 0750u << true << true << false;
    }
    void modesOfCopiesAndFolders()
    {
        QFETCH(quint32, fileMode);
        QFETCH(quint32, folderMode);
        QFETCH(bool, ahead);
        QFETCH(bool, safe);
        QFETCH(bool, unnamed);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        // A file system without files without a name, as far as the copies can tell.
        if (!unnamed)
            Faults::failNth(Faults::Op::Unnamed, 1, EOPNOTSUPP, true);
        else if (!unnamedFilesIn(tree.dest()))
            QSKIP("the file system of the test folder makes no files without a name");
        const QString src = tree.src() + QStringLiteral("/inner/f.txt");
        SyncTree::makeFile(src, Old, "private");
        QCOMPARE(::chmod(QFile::encodeName(src).constData(), fileMode), 0);
        QCOMPARE(::chmod(QFile::encodeName(tree.src() + QStringLiteral("/inner")).constData(), folderMode), 0);
        tree.setUpBackupProfile();
        Parameters.SafeCopy = safe;
        Parameters.CreateDestDirs = true;
        CopyUi ui;
        QStringList seen;
        ui.onCopy = [&] {
            Faults::runBeforeNth(Faults::Op::Read, 1, [&] {
                const QString folder = tree.dest() + QStringLiteral("/inner");
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                    if (!HostFile::isTemporaryName(name)) {
                        seen << name;
                        continue;
                    }
                    seen << QStringLiteral("%1 %2")
                                .arg(modeOf(folder + u'/' + name), 0, 8)
                                .arg(HostFile::removeStaleTemporary(folder, name));
                }
            });
        };
        QCOMPARE(runProfile(), rtOK);
        Faults::clear();
        QCOMPARE(cForward, 1);
        QCOMPARE(seen, unnamed ? QStringList() : QStringList{QStringLiteral("600 %1").arg(WinError::SharingViolation)});
        QCOMPARE(modeOf(tree.dest() + QStringLiteral("/inner/f.txt")), fileMode & ~027u);
        QCOMPARE(modeOf(tree.dest() + QStringLiteral("/inner")), folderMode & ~027u);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/inner/f.txt")), QByteArray("private"));
    }

    // Temporary copies left by a killed run go from the folders the run writes to, unless a
    // copy still holds them, and each removal is logged. A user's file of the same form (one
    // that merely begins like it, or one named exactly like it but not made by a copy) is backed
    // up as any file and never removed; the source of a backup is not touched. Where the file
    // system keeps no user attributes, a name with a valid check stands for the mark.
    void staleTemporaryCopies_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("marks");
        QTest::newRow("backup") << false << true;
        QTest::newRow("synchronisation") << true << true;
        QTest::newRow("synchronisation without user attributes") << true << false;
    }
    void staleTemporaryCopies()
    {
        QFETCH(bool, sync);
        QFETCH(bool, marks);
        SyncTree tree;
        QStringList userFiles = {QStringLiteral("~dvtmpCpy_notes.txt"),       QStringLiteral("~dvtmp_notes.txt"),
                                 QStringLiteral("~dvtmpCpyabcd1234.tmp.txt"), QStringLiteral("~dvtmpCpyABCD1234.tmp"),
                                 QStringLiteral("~dvtmpCpyabc123.tmp"),       QStringLiteral("~dvtmpCpyabcd1234.tmp")};
        if (marks) // named like a copy's temporary file, check and all, but made by the user
            userFiles.append(QStringLiteral("~dvtmpCpy") + TemporaryMark::taggedRandom() + QStringLiteral(".tmp"));
        for (const QString& name : userFiles)
            SyncTree::makeFile(tree.src() + u'/' + name, Old, name.toUtf8());
        SyncTree::makeFile(tree.src() + QStringLiteral("/sub/a.txt"), Old, "a");
        QVERIFY(QDir().mkpath(tree.dest() + QStringLiteral("/sub")));
        if (!marks)
            Faults::failNth(Faults::Op::Mark, 1, ENOTSUP, true);
        const QString inSource = leftover(tree.src());
        const QStringList killed = {leftover(tree.dest()), leftover(tree.dest() + QStringLiteral("/sub"))};
        const QString heldPath = leftover(tree.dest());
        QVERIFY(!inSource.isEmpty() && !killed.contains(QString()) && !heldPath.isEmpty());
        HeldFile held(heldPath);
        QVERIFY(held.isHeld());
        tree.setUpBackupProfile();
        Parameters.TouchSrc = sync;
        ScriptedUi ui;
        QCOMPARE(runProfile(), rtOK);
        Faults::clear();
        QCOMPARE(cForward, userFiles.size() + 1);
        for (const QString& name : userFiles) {
            QCOMPARE(contents(tree.src() + u'/' + name), name.toUtf8());
            QCOMPARE(contents(tree.dest() + u'/' + name), name.toUtf8());
        }
        QStringList left = temporariesIn(tree.dest()) + temporariesIn(tree.dest() + QStringLiteral("/sub"));
        left.removeAll(QFileInfo(heldPath).fileName());
        QVERIFY2(left.size() == userFiles.size() - 6, qPrintable(left.join(u' ')));
        QVERIFY(QFileInfo::exists(heldPath));
        QCOMPARE(QFileInfo::exists(inSource), !sync);
        QVERIFY(!QFileInfo::exists(tree.dest() + u'/' + QFileInfo(inSource).fileName()));
        const QString log = tree.readLog();
        QStringList removed = killed;
        if (sync)
            removed.append(inSource);
        for (const QString& path : removed) {
            QVERIFY(!QFileInfo::exists(path));
            QString shown = path.startsWith(tree.src()) ? QStringLiteral("S:") + path.mid(tree.src().size())
                                                        : QStringLiteral("D:") + path.mid(tree.dest().size());
            shown.replace(u'/', u'\\');
            const QRegularExpression line(QStringLiteral("Leftover temporary file removed: +") +
                                              QRegularExpression::escape(shown) + QStringLiteral("\\s*$"),
                                          QRegularExpression::MultilineOption);
            QVERIFY2(log.contains(line), qPrintable(log));
        }
        QCOMPARE(log.count(QStringLiteral("Leftover temporary file removed:")), removed.size());
    }

    // A claim left by a killed rename that the run cannot remove (a disk gone read-only) is a
    // file the run could not delete: the log says so with the reason, as an error of the run,
    // and the claim keeps its note, so a later run that can write there removes both.
    void leftClaimNotRemoved()
    {
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "a");
        const QString note = leftClaim(tree.dest(), QStringLiteral("z.txt"));
        QVERIFY(!note.isEmpty());
        tree.setUpBackupProfile();
        Faults::failNth(Faults::Op::Remove, 1, EROFS);
        {
            ScriptedUi ui;
            QCOMPARE(runProfile(), rtError);
        }
        Faults::clear();
        QCOMPARE(cError, 1);
        QCOMPARE(cForward, 1);
        QCOMPARE(contents(tree.dest() + QStringLiteral("/z.txt")), QByteArray());
        QVERIFY(QFileInfo::exists(tree.dest() + u'/' + note));
        const QString log = tree.readLog();
        const QRegularExpression lines(
            QStringLiteral("ERROR deleting: +") + QRegularExpression::escape(QStringLiteral("D:\\z.txt")) +
            QStringLiteral("\\s*\\n +! ") + QRegularExpression::escape(GetErrorMessage(WinError::fromErrno(EROFS))));
        QVERIFY2(log.contains(lines), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Leftover temporary file removed:")), qPrintable(log));

        ScriptedUi ui;
        QCOMPARE(runProfile(), rtOK);
        QCOMPARE(QDir(tree.dest()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(tree.readLog().count(QStringLiteral("Leftover temporary file removed:")), 2);
    }

    // A copy of a leftover, mark and all (a backup tool that keeps extended attributes made it,
    // here in both trees), is the user's file: backed up, kept, never removed as a leftover. The
    // program's own leftovers beside it still go.
    void copiedLeftoverIsOrdinary_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("mirror backup") << false;
        QTest::newRow("synchronisation") << true;
    }
    void copiedLeftoverIsOrdinary()
    {
        QFETCH(bool, sync);
        SyncTree tree;
        const QString elsewhere = tree.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir().mkpath(tree.src() + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(tree.dest() + QStringLiteral("/sub")));
        const QString inBoth = QFileInfo(leftover(elsewhere)).fileName();
        const QString inSource = QFileInfo(leftover(elsewhere)).fileName();
        QVERIFY(!inBoth.isEmpty() && !inSource.isEmpty());
        char mark[256];
        if (::getxattr(QFile::encodeName(elsewhere + u'/' + inBoth).constData(), TemporaryMark::MarkName, mark,
                       sizeof mark) < 0)
            QSKIP("the file system of the test folder keeps no user attributes");
        QVERIFY(copyWithAttributes(elsewhere + u'/' + inBoth, tree.src() + u'/' + inBoth));
        QVERIFY(copyWithAttributes(elsewhere + u'/' + inBoth, tree.dest() + u'/' + inBoth));
        QVERIFY(copyWithAttributes(elsewhere + u'/' + inSource, tree.src() + QStringLiteral("/sub/") + inSource));
        QStringList own = {leftover(tree.dest()), leftover(tree.dest() + QStringLiteral("/sub"))};
        if (sync)
            own.append(leftover(tree.src() + QStringLiteral("/sub")));
        QVERIFY(!own.contains(QString()));
        tree.setUpBackupProfile();
        Parameters.OrphanModeD1 = omForward;
        Parameters.OrphanModeD2 = omDelete;
        Parameters.TouchSrc = sync;
        ScriptedUi ui;
        QCOMPARE(runProfile(), rtOK);
        QCOMPARE(cError, 0);
        QCOMPARE(cForward, 1);
        QCOMPARE(cDelete, 0);
        for (const QString& path :
             {tree.src() + u'/' + inBoth, tree.dest() + u'/' + inBoth, tree.src() + QStringLiteral("/sub/") + inSource,
              tree.dest() + QStringLiteral("/sub/") + inSource})
            QVERIFY2(contents(path) == "partial", qPrintable(path));
        for (const QString& path : std::as_const(own))
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(tree.readLog().count(QStringLiteral("Leftover temporary file removed:")), own.size());
    }

    // The recogniser takes only the exact form.
    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("made by a copy") << "~dvtmpCpya1b2c0bp.tmp" << true;
        QTest::newRow("check does not match") << "~dvtmpCpyabcd1234.tmp" << false;
        QTest::newRow("prefix only") << "~dvtmp_notes.txt" << false;
        QTest::newRow("copy prefix only") << "~dvtmpCpy_notes.txt" << false;
        QTest::newRow("upper case") << "~dvtmpCpyA1B2C3D4.tmp" << false;
        QTest::newRow("too short") << "~dvtmpCpya1b2c3d.tmp" << false;
        QTest::newRow("too long") << "~dvtmpCpya1b2c3d4e.tmp" << false;
        QTest::newRow("other ending") << "~dvtmpCpya1b2c3d4.tmp.bak" << false;
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(HostFile::isTemporaryName(name), temporary);
    }

    // A link where the program's temporary folder goes: refused, and said once, clearly, when
    // compressed copies are to be verified, not once per file.
    void temporaryFolderReplacedByALink()
    {
        SyncTree tree;
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt"})
            SyncTree::makeFile(tree.src() + u'/' + QString::fromLatin1(name), Old, name);
        const QString parent = TempFolder::parentHostPath();
        QDir(parent).removeRecursively();
        QFile::remove(parent);
        QVERIFY(QDir().mkpath(tree.path() + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(tree.path() + QStringLiteral("/elsewhere"), parent));
        tree.setUpBackupProfile();
        Parameters.DirZlib = true;
        Parameters.Verify = true;
        Parameters.Problem4Message = false;
        ScriptedUi ui;
        const cResultType result = runProfile();
        QFile::remove(parent);
        QCOMPARE(result, rtError);
        QCOMPARE(cForward, 3);
        QCOMPARE(cError, 1);
        QCOMPARE(cVerify, 0);
        const QString log = tree.readLog();
        QCOMPARE(log.count(QStringLiteral("temporary folder")), 1);
        QVERIFY2(!log.contains(QStringLiteral("Error 3 ")), qPrintable(log));
        QCOMPARE(QDir(tree.path() + QStringLiteral("/elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // Copy failures of a profile without safe copy are not worded as the safe copy's stages.
    void failuresWithoutSafeCopy_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<bool>("safe");
        QTest::newRow("temporary file") << int(Faults::Op::Open) << false << false;
        QTest::newRow("rename") << int(Faults::Op::Rename) << false << false;
        QTest::newRow("rename, ahead") << int(Faults::Op::Rename) << true << false;
        QTest::newRow("rename, safe") << int(Faults::Op::Rename) << false << true;
    }
    void failuresWithoutSafeCopy()
    {
        QFETCH(int, op);
        QFETCH(bool, ahead);
        QFETCH(bool, safe);
        CopyAhead::setEnabled(ahead);
        SyncTree tree;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), Old, "alpha");
        tree.setUpBackupProfile();
        Parameters.SafeCopy = safe;
        Parameters.Problem4Message = false;
        CopyUi ui;
        ui.onCopy = [op] { Faults::failNth(static_cast<Faults::Op>(op), 1, EACCES, true); };
        QCOMPARE(runProfile(), rtError);
        const QString log = tree.readLog();
        QVERIFY2(log.contains(QStringLiteral("Error 5")), qPrintable(log));
        QCOMPARE(log.contains(QStringLiteral("Copy safely")), safe);
    }
};

DORVAN_TEST_MAIN(TestCopySafety)
#include "tst_copysafety.moc"
