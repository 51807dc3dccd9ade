/*
 * Tests HostFile, the file handle of the copy pipeline, on real files in a fresh temporary folder
 * for each test. Paths are built as host paths and passed through win() into the backslash form
 * HostFile takes. Results are Windows error codes, with 0 for success. Faults makes the nth call
 * of a chosen operation fail with a given errno. init and cleanup both clear it, so a fault left
 * over from one test never reaches the next.
 */
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/TemporaryMark.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

using TestEnvironment::win;

// The copy pipeline's file handle: reads, writes, temporary files and injected failures.
class TestHostFile : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // host() puts a name under the test's temporary folder, and winOf() gives that same path in
    // the form HostFile's functions take.
    QString host(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QString winOf(const QString& name) const { return win(host(name)); }

private slots:
    void init()
    {
        Faults::clear();
        // The XXXXXX template gives each test its own folder, and deleting it in cleanup removes
        // the folder with every file a test left in it.
        m_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/hf-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        Faults::clear();
        delete m_dir;
    }

    void writeThenReadInBlocks()
    {
        std::vector<char> data(300000);
        // Each byte depends on its position, so a block read back in the wrong place fails the
        // comparison. For example, byte 40 is 283, which truncates to 27.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = char(i * 7 + 3);
        HostFile out;
        QCOMPARE(out.create(winOf(QStringLiteral("big.bin"))), 0u);
        // Two writes of unequal length check that each write continues where the last one ended.
        QCOMPARE(out.write(data.data(), 100000), 0u);
        QCOMPARE(out.write(data.data() + 100000, 200000), 0u);
        QCOMPARE(out.flush(), 0u);
        qint64 size = 0;
        QCOMPARE(out.size(size), 0u);
        QCOMPARE(size, qint64(300000));
        QCOMPARE(out.close(), 0u);
        QVERIFY(!out.isOpen());
        QCOMPARE(out.close(), 0u); // closing twice is harmless

        // Reading through a link reads the target.
        QVERIFY(QFile::link(host(QStringLiteral("big.bin")), host(QStringLiteral("link.bin"))));
        HostFile in;
        QCOMPARE(in.openRead(winOf(QStringLiteral("link.bin"))), 0u);
        // 300000 bytes in 131072-byte blocks is two full reads and then a short read of 37856
        // bytes, which ends the loop.
        std::vector<char> block(131072);
        std::vector<char> back;
        qint64 got = 0;
        do {
            QCOMPARE(in.read(block.data(), qint64(block.size()), got), 0u);
            back.insert(back.end(), block.begin(), block.begin() + got);
        } while (got == qint64(block.size()));
        QVERIFY(back == data);
        // Seek back and read a piece again.
        QCOMPARE(in.seek(299990), 0u);
        QCOMPARE(in.read(block.data(), 100, got), 0u);
        QCOMPARE(got, qint64(10));
        QCOMPARE(in.close(), 0u);

        // A header rewritten in place, as the compressed copy fixes its size.
        HostFile fix;
        // Opening for read and write must not truncate. The size stays 300000, and only bytes 2 to
        // 5 change.
        QCOMPARE(fix.openReadWrite(winOf(QStringLiteral("big.bin"))), 0u);
        QCOMPARE(fix.seek(2), 0u);
        QCOMPARE(fix.write("ABCD", 4), 0u);
        QCOMPARE(fix.close(), 0u);
        QFile check(host(QStringLiteral("big.bin")));
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.size(), qint64(300000));
        QCOMPARE(check.read(6).mid(2), QByteArray("ABCD"));
    }

    void openErrors()
    {
        HostFile f;
        // A missing file and a missing parent folder map to different codes; creating in a missing
        // folder is PathNotFound as well.
        QCOMPARE(f.openRead(winOf(QStringLiteral("missing"))), WinError::FileNotFound);
        QCOMPARE(f.openRead(winOf(QStringLiteral("nodir/missing"))), WinError::PathNotFound);
        QCOMPARE(f.create(winOf(QStringLiteral("nodir/new"))), WinError::PathNotFound);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
        // Opening a folder for reading is AccessDenied, and it leaves no handle open.
        QCOMPARE(f.openRead(winOf(QStringLiteral("folder"))), WinError::AccessDenied);
        QVERIFY(!f.isOpen());
        // The first open call fails with EACCES. It maps to AccessDenied, and no file may be left
        // behind.
        Faults::failNth(Faults::Op::Open, 1, EACCES);
        QCOMPARE(f.create(winOf(QStringLiteral("new"))), WinError::AccessDenied);
        QVERIFY(!QFile::exists(host(QStringLiteral("new"))));
        qint64 got = 0;
        char c;
        // After only failed opens, f has no handle, so a read reports InvalidHandle.
        QCOMPARE(f.read(&c, 1, got), WinError::InvalidHandle);
    }

    // A file opened with the facts a listing gave (no stat at the opening) is "changed" at the
    // end when it was written to since the listing, even to the same size and with its old last
    // write time put back; untouched, it is not, and its times and mode are read at the end.
    void knownFactsStandForTheOpening_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("untouched") << 0;
        QTest::newRow("rewritten, same size, time put back") << 1;
        QTest::newRow("grown") << 2;
        QTest::newRow("touched while open") << 3;
    }
    void knownFactsStandForTheOpening()
    {
        QFETCH(int, change);
        const QString path = host(QStringLiteral("k.txt"));
        const auto write = [&](const QByteArray& data) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
        };
        write("12345");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        FindRecord listed;
        QCOMPARE(FileSystem::getInfo(winOf(QStringLiteral("k.txt")), listed), 0u);
        // The listing's change tag is the baseline. The cases below count as changed only once the
        // tag read now differs from it.
        QVERIFY(listed.changeTag != 0);
        // A change within the clock's tick keeps the change time (no one can see it): the change
        // is made again until the file's change time has moved.
        const auto tagNow = [&] {
            FindRecord now;
            return FileSystem::getInfo(winOf(QStringLiteral("k.txt")), now) == 0 ? now.changeTag : 0u;
        };
        const auto changeUntilSeen = [&](const std::function<void()>& changeOnce) {
            // The bound of 100000 tries keeps the loop finite. If the tag never moves, the
            // comparison below fails instead of the test hanging.
            for (int i = 0; i < 100000 && tagNow() == listed.changeTag; ++i)
                changeOnce();
        };
        if (change == 1) {
            changeUntilSeen([&] {
                write("abcde");
                // The old last-write time is put back after a rewrite to the same size, so neither
                // size nor write time shows the change; only the change tag does.
                QCOMPARE(FileSystem::setTimes(winOf(QStringLiteral("k.txt")), 0, listed.lastWriteTime), 0u);
            });
        } else if (change == 2) {
            changeUntilSeen([&] { write("123456"); });
        }
        HostFile f;
        // The size and tag come from the listing instead of a stat at opening, and
        // knownFactsUsed() confirms that path was taken.
        QCOMPARE(f.openReadKnown(winOf(QStringLiteral("k.txt")), qint64(listed.size), listed.changeTag), 0u);
        QVERIFY(f.knownFactsUsed());
        if (change == 3) {
            changeUntilSeen([&] {
                // A change made after the opening, but before changedSinceOpen(), still counts as
                // changed.
                QCOMPARE(FileSystem::setTimes(winOf(QStringLiteral("k.txt")), 0, listed.lastWriteTime + 10000000), 0u);
            });
        }
        bool changed = false;
        QCOMPARE(f.changedSinceOpen(changed), 0u);
        QCOMPARE(changed, change != 0);
        // 0600 is the owner read and write set above, read from the file at the end.
        QCOMPARE(f.permissions(), 0600u);
        if (change == 0)
            QCOMPARE(f.lastWriteTime(), listed.lastWriteTime);
        QCOMPARE(f.close(), 0u);
    }

    // Holes are looked for only where the blocks fall short of the size, and only in files large
    // enough for them to matter; either way of opening tells the same.
    void holesAreLookedForWhereBlocksFallShort_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("dense");
        QTest::addColumn<bool>("holes");
        QTest::newRow("sparse") << qint64(1024 * 1024) << false << true;
        QTest::newRow("dense") << qint64(1024 * 1024) << true << false;
        // This size is one byte under the threshold, so even a sparse file reports no holes.
        QTest::newRow("sparse but small") << HostFile::HoleLookSize - 1 << false << false;
    }
    void holesAreLookedForWhereBlocksFallShort()
    {
        QFETCH(qint64, size);
        QFETCH(bool, dense);
        QFETCH(bool, holes);
        QFile f(host(QStringLiteral("f")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The dense file writes every byte. The sparse one only grows its size and writes 4 bytes,
        // so its blocks fall short of the size.
        if (dense)
            QVERIFY(f.write(QByteArray(size, 'x')) == size);
        else
            QVERIFY(f.resize(size) && f.write("data") == 4);
        f.close();
        struct stat st;
        // The stat's change time, device and inode build the tag a listing would give, so both
        // ways of opening get the same facts.
        QVERIFY(::stat(QFile::encodeName(f.fileName()).constData(), &st) == 0);
        HostFile read;
        QCOMPARE(read.openRead(winOf(QStringLiteral("f"))), 0u);
        QCOMPARE(read.mayHaveHoles(), holes);
        HostFile known;
        QCOMPARE(known.openReadKnown(winOf(QStringLiteral("f")), size,
                                     HostFile::changeTag(st.st_ctim, st.st_dev, st.st_ino)),
                 0u);
        QCOMPARE(known.mayHaveHoles(), holes);
    }

    void temporaryFiles()
    {
        HostFile a;
        HostFile b;
        QString nameA;
        QString nameB;
        QCOMPARE(a.createTemporary(win(m_dir->path()), nameA), 0u);
        // A trailing separator must work too, and two temporaries in one folder must get different
        // names.
        QCOMPARE(b.createTemporary(win(m_dir->path()) + QLatin1Char('\\'), nameB), 0u);
        QVERIFY(nameA != nameB);
        const QString fileA = nameA.mid(nameA.lastIndexOf(QLatin1Char('\\')) + 1);
        QVERIFY2(fileA.startsWith(QStringLiteral("~dvtmpCpy")), qPrintable(fileA));
        QVERIFY(HostFile::isTemporaryName(fileA));
        // A name of a different form is not taken for a temporary name.
        QVERIFY(!HostFile::isTemporaryName(QStringLiteral("Cpy1234.tmp")));
        QVERIFY(FileSystem::fileExists(nameA));
        // Marked as a temporary file of this program, under its own name and inode, until it
        // is done.
        const QByteArray hostA = QFile::encodeName(a.hostPath());
        struct stat st;
        QCOMPARE(::stat(hostA.constData(), &st), 0);
        char mark[256] = {};
        // Reading at most sizeof mark - 1 bytes keeps the last byte zero, so the mark stays
        // terminated for startsWith.
        QVERIFY(::getxattr(hostA.constData(), TemporaryMark::MarkName, mark, sizeof mark - 1) > 0);
        // The mark begins with the file's own name, a slash, its inode and another slash.
        const QString prefix = fileA + u'/' + QString::number(st.st_ino) + u'/';
        QVERIFY2(QLatin1String(mark).startsWith(prefix), mark);
        a.unmarkTemporary();
        // After unmarking, the attribute is gone, and the file stays open and writable.
        QCOMPARE(::getxattr(hostA.constData(), TemporaryMark::MarkName, mark, sizeof mark), -1);
        QCOMPARE(a.write("x", 1), 0u);
        QCOMPARE(a.close(), 0u);
        QCOMPARE(b.close(), 0u);

        HostFile c;
        QString nameC;
        // A temporary in a missing folder fails with PathNotFound.
        QCOMPARE(c.createTemporary(winOf(QStringLiteral("missing")), nameC), WinError::PathNotFound);
    }

    void injectedWriteAndCloseFailures_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("err");
        QTest::addColumn<uint>("code");
        // nth counts calls of that operation made after failNth, and code is the Windows code
        // expected for the injected errno.
        QTest::newRow("disk full on the third write") << int(Faults::Op::Write) << 3 << ENOSPC << 112u;
        QTest::newRow("quota on the first write") << int(Faults::Op::Write) << 1 << EDQUOT << 1295u;
        QTest::newRow("input/output error on close") << int(Faults::Op::Close) << 1 << EIO << 31u;
        QTest::newRow("input/output error on flush") << int(Faults::Op::Flush) << 1 << EIO << 31u;
        QTest::newRow("read fails") << int(Faults::Op::Read) << 2 << EIO << 31u;
    }
    void injectedWriteAndCloseFailures()
    {
        QFETCH(int, op);
        QFETCH(int, nth);
        QFETCH(int, err);
        QFETCH(uint, code);
        const char block[4096] = {};
        HostFile f;
        QString name;
        QCOMPARE(f.createTemporary(win(m_dir->path()), name), 0u);
        Faults::failNth(Faults::Op(op), nth, err);
        quint32 first = 0;
        int failedAt = 0;
        // Up to five blocks are written, stopping at the first failure. failedAt keeps the number
        // of the write that failed, so a write fault must hit write nth.
        for (int i = 1; i <= 5 && first == 0; ++i) {
            first = f.write(block, sizeof block);
            failedAt = i;
        }
        // A flush or close fault shows only when those calls are reached, because every write
        // succeeds in those rows.
        if (first == 0)
            first = f.flush();
        if (first == 0)
            first = f.close();
        // Only the read row gets here. The 20480 bytes written are read back in 8192-byte pieces,
        // and the second read gets the fault.
        if (first == 0) {
            // The read fault: read the file back.
            HostFile r;
            QCOMPARE(r.openRead(name), 0u);
            char buffer[8192];
            qint64 got = 0;
            for (int i = 0; i < 4 && first == 0; ++i)
                first = r.read(buffer, sizeof buffer, got);
        }
        QCOMPARE(first, code);
        if (Faults::Op(op) == Faults::Op::Write)
            QCOMPARE(failedAt, nth);
        // Either the failed close already left f closed, or the fault is spent and a close now
        // succeeds.
        QVERIFY(!f.isOpen() || f.close() == 0);
    }
};

DORVAN_TEST_MAIN(TestHostFile)
#include "tst_hostfile.moc"
