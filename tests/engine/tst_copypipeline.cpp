/*
 * Drives MyCopyFile, the copier that writes zlib-compressed and AES-encrypted backups (modes 1)
 * and restores them (modes 2), along with its helpers for the zlib header, file comparison, backup
 * size lookup, the decryption check and temporary restores. Each test gets a fresh temporary
 * directory and names files both by host path and by the Windows-style path the engine takes. init
 * also resets the global stop and interruption flags and the fault injector. Formats are checked
 * with independent readers: zlib's uncompress2 and a separately keyed cipher. Failure tests inject
 * errno values through Faults and check the returned Windows-style code, that the old target is
 * untouched and that no temporary file remains.
 */
#include "engine/AES.h"
#include "engine/CopyPipeline.h"
#include "engine/ZlibStreams.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// Thirty-two bytes, the length a 256-bit key needs; wrongKeySize passes only its first 8.
const QByteArray Key32 = QByteArray("0123456789abcdefghijklmnopqrstuv");

// Half random, half repetitive, so compression does something and does not shrink it to nothing.
QByteArray sample(qint64 size, quint32 seed = 7)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    // Stretches of 4096 bytes alternate: even stretches repeat a seven-letter cycle, and odd ones
    // come from a generator seeded with seed. The same size and seed therefore always give the
    // same bytes.
    for (qint64 i = 0; i < size; ++i)
        data[i] = (i / 4096) % 2 ? static_cast<char>(gen.bounded(256)) : static_cast<char>('a' + i % 7);
    return data;
}

// zlib's own one-shot reader: the stream must end exactly at the end of the data.
bool independentInflate(const QByteArray& stream, qint64 expected, QByteArray& out)
{
    // The buffer holds exactly the expected size, so output longer than expected fails with
    // Z_BUF_ERROR. An expectation of zero still gets one byte, so the buffer is never empty.
    out.resize(expected ? expected : 1);
    uLongf destLen = static_cast<uLongf>(out.size());
    uLong srcLen = static_cast<uLong>(stream.size());
    // uncompress2 overwrites srcLen with the bytes it consumed and destLen with the bytes it
    // produced.
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &destLen,
                               reinterpret_cast<const Bytef*>(stream.constData()), &srcLen);
    out.resize(static_cast<qsizetype>(destLen));
    // Requiring that all input was consumed is what rejects a valid stream followed by extra
    // bytes.
    return rc == Z_OK && srcLen == static_cast<uLong>(stream.size());
}

QByteArray aes(const QByteArray& in, bool encrypt)
{
    // A fresh cipher for each call, keyed with Key32 at 256 bits, so every call starts from the
    // same state.
    TAES cipher;
    cipher.Init(Key32.constData(), 256);
    // The output is exactly as long as the input. Tests that compare an encrypted copy with
    // aes(plain, true) therefore also require the copy to keep the file's length.
    QByteArray out(in.size(), Qt::Uninitialized);
    if (encrypt)
        cipher.Encrypt(in.constData(), out.data(), in.size());
    else
        cipher.Decrypt(in.constData(), out.data(), in.size());
    return out;
}

class Recorder : public CopyProgress
{
public:
    void ShowProgress(qint64 TotalWritten, qint64 LastWritten) override
    {
        // Each call is kept as the pair (TotalWritten, LastWritten).
        calls.append({TotalWritten, LastWritten});
        // Once interruptAfter calls have arrived, the global fInterruption is raised, which
        // progressAndInterruption expects to end the copy with CopyStopped. A value of zero never
        // interrupts.
        if (interruptAfter > 0 && calls.size() >= interruptAfter)
            fInterruption = true;
    }
    QList<QPair<qint64, qint64>> calls;
    int interruptAfter = 0;
};

} // namespace

class TestCopyPipeline : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so each test starts with an empty directory.
    QTemporaryDir* m_dir = nullptr;
    QString host(const QString& name) const { return m_dir->filePath(name); }
    // The same file as a Windows-style path, the form MyCopyFile and the other engine calls take.
    QString win(const QString& name) const { return TestEnvironment::win(host(name)); }
    // Files left under names that HostFile recognises as temporaries; an empty list means every
    // stage cleaned up after itself.
    QStringList temporaries() const
    {
        QStringList names;
        for (const QString& n : QDir(m_dir->path()).entryList(QDir::Files))
            if (HostFile::isTemporaryName(n))
                names << n;
        return names;
    }

private slots:
    void init()
    {
        // Created below TestEnvironment::home(), with a random suffix in place of XXXXXX.
        m_dir = new QTemporaryDir(TestEnvironment::home() + QStringLiteral("/copy-XXXXXX"));
        QVERIFY(m_dir->isValid());
        // A stop or interruption left over from an earlier test would make every copy return
        // CopyStopped.
        fStop = fInterruption = false;
        Faults::clear();
        Parameters.Recycle = false;
    }
    void cleanup()
    {
        Faults::clear();
        // The Recorder lives on one test's stack, so the copier's pointer to it is cleared before
        // the next test runs.
        SetCopyProgress(nullptr);
        delete m_dir;
        m_dir = nullptr;
    }

    void zlibHeader_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("bytes");
        // Each row pairs a size with its exact header, ZlibHeaderSize bytes (ten in these rows):
        // zero, the largest 32-bit value, and 5 GiB, which needs more than 32 bits. The check runs
        // both ways, and the written header must carry the signature.
        QTest::newRow("0") << qint64(0) << QByteArray::fromHex("5a4c0000000000000000");
        QTest::newRow("2^32-1") << qint64(0xFFFFFFFFLL) << QByteArray::fromHex("5a4c00000000ffffffff");
        QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << QByteArray::fromHex("5a4c0100000000000040");
    }
    void zlibHeader()
    {
        QFETCH(qint64, size);
        QFETCH(QByteArray, bytes);
        char header[ZlibHeaderSize];
        WriteZlibHeader(header, size);
        QCOMPARE(QByteArray(header, ZlibHeaderSize), bytes);
        QCOMPARE(ReadZlibHeaderSize(bytes.constData()), size);
        QVERIFY(HasZlibSignature(header));
    }

    // Every mode forward and back, on sizes around the cipher's block and the copy's piece.
    void modes_data()
    {
        QTest::addColumn<int>("zip");
        QTest::addColumn<int>("crypt");
        QTest::addColumn<qint64>("size");
        const QList<QPair<int, int>> modes{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // Sizes 0, 1, 17 and three pieces plus five, for each of the four mode pairs: 16 rows in
        // all.
        for (const auto& m : modes)
            for (qint64 size : {qint64(0), qint64(1), qint64(17), CopyBlockSize * 3 + 5})
                QTest::addRow("zip %d crypt %d size %lld", m.first, m.second, static_cast<long long>(size))
                    << m.first << m.second << size;
    }
    void modes()
    {
        QFETCH(int, zip);
        QFETCH(int, crypt);
        QFETCH(qint64, size);
        const QByteArray plain = sample(size);
        TestEnvironment::writeFile(host("src"), plain);
        // An existing target shows that the copy replaces a file that is already there.
        TestEnvironment::writeFile(host("backup"), "old backup");
        qint64 n = size;
        // Modes 1 write a backup. Success returns 0, and n keeps the source size.
        QCOMPARE(MyCopyFile(win("src"), win("backup"), n, zip, crypt, Key32, 256, false, false, true), 0u);
        QCOMPARE(n, size);
        const QByteArray backup = TestEnvironment::readFile(host("backup"));

        // The format, read by independent code: zlib's own reader and the cipher in one piece.
        if (zip == 1) {
            // Compressed output starts with the header for the plain size, exactly as
            // WriteZlibHeader builds it.
            QCOMPARE(backup.left(ZlibHeaderSize), [&] {
                char h[ZlibHeaderSize];
                WriteZlibHeader(h, size);
                return QByteArray(h, ZlibHeaderSize);
            }());
            QByteArray stream = backup.mid(ZlibHeaderSize);
            // With both modes on, only the part after the header is encrypted, so it is decrypted
            // before being inflated.
            if (crypt == 1)
                stream = aes(stream, false);
            QByteArray inflated;
            QVERIFY(independentInflate(stream, size, inflated));
            QCOMPARE(inflated, plain);
        } else if (crypt == 1) {
            QCOMPARE(backup, aes(plain, true));
        } else {
            QCOMPARE(backup, plain);
        }

        TestEnvironment::writeFile(host("restored"), "old contents");
        // n starts at -1, so the check below proves that the restore sets it to the restored size.
        n = -1;
        // Modes 2 undo whichever of compression and encryption the backup used; a plain side stays
        // 0.
        QCOMPARE(
            MyCopyFile(win("backup"), win("restored"), n, zip ? 2 : 0, crypt ? 2 : 0, Key32, 256, true, false, false),
            0u);
        QCOMPARE(n, size);
        QVERIFY(TestEnvironment::readFile(host("restored")) == plain);
        QVERIFY(temporaries().isEmpty());
    }

    // A source with holes: a plain copy keeps them, in the kernel's copy and by hand (across file
    // systems), whether a hole begins the file, ends it or lies between data; compressed and
    // encrypted copies hold every byte, as before.
    void sparseSources_data()
    {
        QTest::addColumn<int>("zip");
        QTest::addColumn<int>("crypt");
        QTest::addColumn<QString>("folder"); // where the copy goes; empty: beside the source
        QTest::addColumn<bool>("data");      // false: the file is one hole
        QTest::newRow("plain") << 0 << 0 << QString() << true;
        QTest::newRow("plain, only a hole") << 0 << 0 << QString() << false;
        QTest::newRow("plain to another file system") << 0 << 0 << QStringLiteral("/dev/shm") << true;
        QTest::newRow("compressed") << 1 << 0 << QString() << true;
        QTest::newRow("encrypted") << 0 << 1 << QString() << true;
    }
    void sparseSources()
    {
        QFETCH(int, zip);
        QFETCH(int, crypt);
        QFETCH(QString, folder);
        QFETCH(bool, data);
        std::unique_ptr<QTemporaryDir> other;
        QString target = host("copy");
        if (!folder.isEmpty()) {
            // Two paths with different st_dev lie on different file systems; without such a second
            // place, the row is skipped.
            struct stat here, there;
            if (::stat(QFile::encodeName(folder).constData(), &there) != 0 ||
                ::stat(QFile::encodeName(m_dir->path()).constData(), &here) != 0 || here.st_dev == there.st_dev)
                QSKIP("no second file system to copy to");
            other = std::make_unique<QTemporaryDir>(folder + QStringLiteral("/copy-XXXXXX"));
            QVERIFY(other->isValid());
            target = other->filePath(QStringLiteral("copy"));
        }
        // 40 MiB and 17 bytes with 12 KiB of data: a hole first, data across a piece's border,
        // and a hole at the end.
        constexpr qint64 MiB = 1024 * 1024;
        const qint64 size = 40 * MiB + 17;
        const QByteArray piece = sample(4096);
        {
            QFile f(host("src"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size));
            // Three 4 KiB writes of sample data. The last one begins 8 MiB and 17 bytes before the
            // end, so the file still ends in a hole. When data is false, nothing is written and
            // the file is one single hole.
            for (const qint64 at : {3 * MiB - 2048, 17 * MiB + 5, size - 17 - 8 * MiB})
                QVERIFY(!data || (f.seek(at) && f.write(piece) == piece.size()));
        }
        const auto allocated = [](const QString& path) {
            struct stat st;
            // st_blocks counts 512-byte units, so this is the space the file really occupies; the
            // result is -1 if stat fails.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
        };
        // The source must occupy less than 1 MiB of its 40 MiB; otherwise the file system fills in
        // holes and the test would prove nothing.
        QVERIFY2(allocated(host("src")) < MiB, "the file system keeps no holes");
        const QByteArray plain = TestEnvironment::readFile(host("src"));

        qint64 n = size;
        QCOMPARE(MyCopyFile(win("src"), TestEnvironment::win(target), n, zip, crypt, Key32, 256, false, false, true),
                 0u);
        QCOMPARE(n, size);
        const QByteArray copy = TestEnvironment::readFile(target);
        if (zip == 0 && crypt == 0) {
            QVERIFY(copy == plain);
            // A copy that wrote the holes as zeros would occupy about 40 MiB, so staying under 1
            // MiB means the holes survived.
            QVERIFY2(allocated(target) < MiB, qPrintable(QString::number(allocated(target))));
        } else if (crypt == 1) {
            // Encrypted output covers every byte, including the zeros read from holes, so it
            // equals the cipher applied to the full plain contents.
            QVERIFY(copy == aes(plain, true));
        } else {
            QByteArray inflated;
            QVERIFY(independentInflate(copy.mid(ZlibHeaderSize), size, inflated));
            QVERIFY(inflated == plain);
        }
    }

    void unknownModeCopiesPlainly()
    {
        TestEnvironment::writeFile(host("src"), "abc");
        qint64 n = 3;
        // Compression mode 1 paired with decryption mode 2 yields a byte-for-byte copy.
        QCOMPARE(MyCopyFile(win("src"), win("dst"), n, 1, 2, Key32, 256, false, false, false), 0u);
        QCOMPARE(TestEnvironment::readFile(host("dst")), QByteArray("abc"));
    }

    void fixSizeWritesBytesRead()
    {
        TestEnvironment::writeFile(host("src"), sample(1000));
        qint64 n = 10; // the size the scan saw; the file has grown since
        // With the final argument set and compression on, n is updated to the 1000 bytes actually
        // read. The header carries 1000, not the 10 that was passed in.
        QCOMPARE(MyCopyFile(win("src"), win("z"), n, 1, 0, {}, 0, false, false, true), 0u);
        QCOMPARE(n, 1000);
        QCOMPARE(ReadZlibHeaderSize(TestEnvironment::readFile(host("z")).constData()), 1000);
    }

    // Damaged backups are refused and leave the old file as it was.
    void badBackups_data()
    {
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<quint32>("code");
        char h[ZlibHeaderSize];
        WriteZlibHeader(h, 3);
        const QByteArray header(h, ZlibHeaderSize);
        // compress2 at level 9 turns the three bytes "abc" into one complete zlib stream. 64 bytes
        // is room enough, and len becomes the stream's real length.
        const QByteArray stream = [] {
            QByteArray out(64, Qt::Uninitialized);
            uLongf len = static_cast<uLongf>(out.size());
            compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>("abc"), 3, 9);
            out.resize(static_cast<qsizetype>(len));
            return out;
        }();
        // Each row departs from a valid backup of "abc" in one way; the expected code is 0 only
        // where the restore must succeed.
        QTest::newRow("trailing byte") << header + stream + 'x' << DecompressionFailed;
        QTest::newRow("truncated stream") << header + stream.left(stream.size() - 1) << DecompressionFailed;
        QTest::newRow("not zlib") << header + QByteArray("plain text") << DecompressionFailed;
        // The two signature bytes are replaced, yet the restore still succeeds, so the signature
        // is not required when restoring.
        QTest::newRow("no signature, valid stream") << QByteArray("XX") + header.mid(2) + stream << 0u;
        // The stream holds three bytes while the header promises four, and the mismatch fails the
        // restore.
        QTest::newRow("header says 4") << QByteArray::fromHex("5a4c0000000000000004") + stream << DecompressionFailed;
        // Four bytes are fewer than a header, which is reported as StreamFailed rather than as a
        // decompression failure.
        QTest::newRow("shorter than the header") << QByteArray("ZL12") << StreamFailed;
    }
    void badBackups()
    {
        QFETCH(QByteArray, backup);
        QFETCH(quint32, code);
        TestEnvironment::writeFile(host("backup"), backup);
        TestEnvironment::writeFile(host("target"), "precious");
        qint64 n = 0;
        // Cleared so that a message left by an earlier call cannot satisfy the check below.
        DirErrorMessage.clear();
        QCOMPARE(MyCopyFile(win("backup"), win("target"), n, 2, 0, {}, 0, false, false, false), code);
        // On success the target holds the decompressed "abc"; on failure it keeps "precious".
        QCOMPARE(TestEnvironment::readFile(host("target")), code ? QByteArray("precious") : QByteArray("abc"));
        if (code)
            QVERIFY(!DirErrorMessage.isEmpty());
        QVERIFY(temporaries().isEmpty());
    }

    void emptyFileFormats()
    {
        TestEnvironment::writeFile(host("empty"), {});
        qint64 n = 0;
        QCOMPARE(MyCopyFile(win("empty"), win("z"), n, 1, 0, {}, 0, false, false, true), 0u);
        const QByteArray z = TestEnvironment::readFile(host("z"));
        // Even for zero bytes, the compressed form is a header with size zero followed by a
        // complete zlib stream that inflates to nothing.
        QCOMPARE(z.left(ZlibHeaderSize), QByteArray::fromHex("5a4c0000000000000000"));
        QByteArray out;
        QVERIFY(independentInflate(z.mid(ZlibHeaderSize), 0, out));
        QVERIFY(out.isEmpty());
        // Encrypting an empty file gives an empty file.
        QCOMPARE(MyCopyFile(win("empty"), win("e"), n, 0, 1, Key32, 256, false, false, false), 0u);
        QCOMPARE(TestEnvironment::readFile(host("e")), QByteArray());
    }

    // A failure at any stage: the right code, the old target intact, no temporary file left.
    void faults_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("zip");
        QTest::addColumn<int>("crypt");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<quint32>("code");
        using O = Faults::Op;
        // Faults::failNth makes the nth call of op fail with err. The expected codes map EACCES to
        // AccessDenied, EIO to GenFailure and ENOSPC to DiskFull.
        const auto row = [](const char* name, O op, int nth, int err, int zip, int crypt, bool safe, quint32 code) {
            QTest::newRow(name) << static_cast<int>(op) << nth << err << zip << crypt << safe << code;
        };
        row("temporary file", O::Open, 1, EACCES, 0, 0, false, WinError::AccessDenied);
        // In safe mode, a failed temporary file adds 0x4000 to the code and a failed rename adds
        // 0x8000, so the stage can be told apart. The source open is the second open, after the
        // temporary file, and carries no such bit.
        row("temporary file, safe", O::Open, 1, EACCES, 0, 0, true, 0x4000 + WinError::AccessDenied);
        row("source open", O::Open, 2, EACCES, 0, 0, true, WinError::AccessDenied);
        row("first read", O::Read, 1, EIO, 0, 0, false, WinError::GenFailure);
        row("second read", O::Read, 2, EIO, 1, 1, true, WinError::GenFailure);
        row("first write", O::Write, 1, ENOSPC, 0, 0, false, WinError::DiskFull);
        row("write, encrypted", O::Write, 1, ENOSPC, 0, 1, false, WinError::DiskFull);
        // With compression, the header is the first write, so failing write 1 hits it.
        row("header write", O::Write, 1, ENOSPC, 1, 0, false, WinError::DiskFull);
        // A small file compresses into nothing until the end: the compressor's finish writes it.
        row("compressor finish", O::Write, 2, ENOSPC, 1, 0, true, WinError::DiskFull);
        row("flush, safe", O::Flush, 1, EIO, 0, 0, true, WinError::GenFailure);
        row("close of the target", O::Close, 2, EIO, 1, 1, false, WinError::GenFailure);
        row("rename", O::Rename, 1, EACCES, 0, 0, false, WinError::AccessDenied);
        row("rename, safe", O::Rename, 1, EACCES, 0, 0, true, 0x8000 + WinError::AccessDenied);
    }
    void faults()
    {
        QFETCH(int, op);
        QFETCH(int, nth);
        QFETCH(int, err);
        QFETCH(int, zip);
        QFETCH(int, crypt);
        QFETCH(bool, safe);
        QFETCH(quint32, code);
        // Small for the finish stage; large enough for a second read everywhere else.
        const QByteArray plain =
            sample(op == static_cast<int>(Faults::Op::Write) && nth == 2 ? 100 : 2 * CopyBlockSize);
        TestEnvironment::writeFile(host("src"), plain);
        TestEnvironment::writeFile(host("target"), "the old backup");
        Faults::failNth(static_cast<Faults::Op>(op), nth, err);
        qint64 n = plain.size();
        QCOMPARE(MyCopyFile(win("src"), win("target"), n, zip, crypt, Key32, 256, safe, false, true), code);
        Faults::clear();
        // Whatever stage failed, the target keeps its old contents and no temporary file remains.
        QCOMPARE(TestEnvironment::readFile(host("target")), QByteArray("the old backup"));
        QCOMPARE(temporaries(), QStringList());
    }

    // Without the encryptor's last bytes a file would be cut short: its finish is checked too.
    void encryptorFinishFails()
    {
        TestEnvironment::writeFile(host("src"), sample(17));
        TestEnvironment::writeFile(host("target"), "old");
        Faults::failNth(Faults::Op::Write, 2, ENOSPC);
        qint64 n = 17;
        // The failed second write comes back as DiskFull, and the target keeps "old".
        QCOMPARE(MyCopyFile(win("src"), win("target"), n, 0, 1, Key32, 256, false, false, false), WinError::DiskFull);
        QCOMPARE(TestEnvironment::readFile(host("target")), QByteArray("old"));
        QVERIFY(temporaries().isEmpty());
    }

    void missingFolder()
    {
        TestEnvironment::writeFile(host("src"), "abc");
        qint64 n = 3;
        // With the eighth argument true, the failure carries the 0x4000 bit that the faults rows
        // use for a failed temporary file; with it false, plain PathNotFound comes back. Neither
        // call creates the folder.
        QCOMPARE(MyCopyFile(win("src"), win("nowhere/x"), n, 0, 0, {}, 0, true, false, false), 0x40A1u);
        QCOMPARE(MyCopyFile(win("src"), win("nowhere/x"), n, 0, 0, {}, 0, false, false, false), WinError::PathNotFound);
        QVERIFY(!QFileInfo::exists(host("nowhere")));
    }

    void missingSourceKeepsTarget()
    {
        TestEnvironment::writeFile(host("target"), "keep");
        qint64 n = 0;
        // A missing source is reported before the target is touched, so "keep" survives and no
        // temporary is made.
        QCOMPARE(MyCopyFile(win("nosuch"), win("target"), n, 0, 0, {}, 0, false, false, false), WinError::FileNotFound);
        QCOMPARE(TestEnvironment::readFile(host("target")), QByteArray("keep"));
        QVERIFY(temporaries().isEmpty());
    }

    void wrongKeySize()
    {
        TestEnvironment::writeFile(host("src"), "abc");
        qint64 n = 3;
        // An 8-byte key does not fit 256 bits. The call returns StreamFailed with an explicit
        // message and creates no target at all.
        QCOMPARE(MyCopyFile(win("src"), win("t"), n, 0, 1, Key32.left(8), 256, false, false, false), StreamFailed);
        QCOMPARE(DirErrorMessage, QStringLiteral("Invalid key size"));
        QVERIFY(!QFileInfo::exists(host("t")));
    }

    void progressAndInterruption()
    {
        const QByteArray plain = sample(3 * CopyBlockSize + 10);
        TestEnvironment::writeFile(host("src"), plain);
        Recorder rec;
        SetCopyProgress(&rec);
        qint64 n = 0;
        QCOMPARE(MyCopyFile(win("src"), win("t"), n, 0, 0, {}, 0, false, true, false), 0u);
        // 3 * CopyBlockSize + 10 bytes arrive in four pieces. Each call gets the running total and
        // the size of the piece just written, from (CopyBlockSize, CopyBlockSize) up to (total,
        // 10).
        QCOMPARE(rec.calls.size(), 4);
        QCOMPARE(rec.calls.first(), qMakePair(CopyBlockSize, CopyBlockSize));
        QCOMPARE(rec.calls.last(), qMakePair(qint64(plain.size()), qint64(10)));

        TestEnvironment::writeFile(host("t"), "old");
        rec.calls.clear();
        rec.interruptAfter = 1;
        // An interruption after the first progress call, here with compression, encryption and the
        // eighth flag on, returns CopyStopped. The old target stays, and the temporary is removed.
        QCOMPARE(MyCopyFile(win("src"), win("t"), n, 1, 1, Key32, 256, true, true, true), CopyStopped);
        QCOMPARE(TestEnvironment::readFile(host("t")), QByteArray("old"));
        QVERIFY(temporaries().isEmpty());
        fInterruption = false;
        // fStop set before the call also returns CopyStopped, with no Recorder interruption
        // involved.
        fStop = true;
        rec.interruptAfter = 0;
        QCOMPARE(MyCopyFile(win("src"), win("t"), n, 0, 0, {}, 0, false, false, false), CopyStopped);
        fStop = false;
    }

    void recycleKeepsOldVersion()
    {
        TestEnvironment::writeFile(host("src"), "new");
        TestEnvironment::writeFile(host("target"), "old");
        // With Recycle on, the replaced target goes to the desktop trash instead of being deleted;
        // the test looks for it under XDG_DATA_HOME/Trash/files.
        Parameters.Recycle = true;
        qint64 n = 3;
        QCOMPARE(MyCopyFile(win("src"), win("target"), n, 0, 0, {}, 0, true, false, false), 0u);
        Parameters.Recycle = false;
        QCOMPARE(TestEnvironment::readFile(host("target")), QByteArray("new"));
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
        bool found = false;
        for (const QString& name : QDir(trash).entryList(QDir::Files))
            found = found || TestEnvironment::readFile(trash + u'/' + name) == "old";
        QVERIFY(found);
    }

    void compare_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<qint64>("size");
        // Three chunks and three bytes; the flipped byte sits at 2 * ChunkSize + 1, inside the
        // third chunk.
        const QByteArray big = sample(3 * ChunkSize + 3);
        QByteArray changed = big;
        changed[2 * ChunkSize + 1] = static_cast<char>(~changed[2 * ChunkSize + 1]);
        QTest::newRow("identical") << big << big << 0u << qint64(big.size());
        QTest::newRow("both empty") << QByteArray() << QByteArray() << 0u << qint64(0);
        QTest::newRow("shorter copy") << big << big.left(ChunkSize + 5) << CompareSizeDiffers << qint64(ChunkSize + 5);
        // n reports how far the comparison read. For the change in the third chunk, that is the
        // end of that chunk, 3 * ChunkSize. For the shorter copy, it is that file's size,
        // ChunkSize + 5.
        QTest::newRow("contents differ") << big << changed << CompareContentsDiffer << qint64(3 * ChunkSize);
    }
    void compare()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(quint32, code);
        QFETCH(qint64, size);
        TestEnvironment::writeFile(host("a"), first);
        TestEnvironment::writeFile(host("b"), second);
        // Starting at -1, so the check on n proves that CompareFilePair sets it.
        qint64 n = -1;
        QCOMPARE(CompareFilePair(win("a"), win("b"), n, false), code);
        QCOMPARE(n, size);
    }

    void compareErrors()
    {
        TestEnvironment::writeFile(host("a"), "x");
        qint64 n = 0;
        // A missing second file gives FileNotFound, and a file compared with itself is equal.
        QCOMPARE(CompareFilePair(win("a"), win("missing"), n, false), WinError::FileNotFound);
        QCOMPARE(CompareFilePair(win("a"), win("a"), n, false), 0u);
        // A stop requested before the call is reported as CopyStopped.
        fStop = true;
        QCOMPARE(CompareFilePair(win("a"), win("a"), n, false), CopyStopped);
        fStop = false;
    }

    void zlibSize()
    {
        ScriptedUi ui;
        // ScriptedUi records each question GetZlibSize asks and returns the scripted answer;
        // Problem3Message is switched on for these lookups.
        Parameters.Problem3Message = true;
        TestEnvironment::writeFile(host("src"), sample(5000));
        qint64 n = 5000;
        QCOMPARE(MyCopyFile(win("src"), win("z"), n, 1, 0, {}, 0, false, false, true), 0u);
        // A good backup's size comes from its header, and no question is asked.
        QCOMPARE(GetZlibSize(win("z")), 5000);
        QVERIFY(ui.requests().isEmpty());

        cError = 0;
        TestEnvironment::writeFile(host("plain"), "not a backup at all");
        // A file without the header's signature gives -1 and a DIRNOZLIBMARKER question; answering
        // No raises fStop.
        ui.answer(UserInterface::No);
        QCOMPARE(GetZlibSize(win("plain")), -1);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().last().key, QStringLiteral("DIRNOZLIBMARKER"));
        QVERIFY(fStop);
        // A Yes goes on with the run: it clears the stop, also one asked for before.
        TestEnvironment::writeFile(host("short"), "ZL12");
        ui.answer(UserInterface::Yes);
        QCOMPARE(GetZlibSize(win("short")), -1);
        QCOMPARE(ui.requests().last().key, QStringLiteral("DIRZLIBFAILED"));
        QVERIFY(!fStop);
        // cError counts both failed lookups made since it was reset to 0.
        QCOMPARE(cError, 2);
    }

    void decryptingCopyNeedsCheckValue()
    {
        cParameters p;
        p.DirAes = true;
        // Mode 1 encrypts and needs no check value. Mode 2 decrypts with DirAes on and is refused
        // until DirAesHash is given.
        QCOMPARE(CheckDecryptingCopy(p, 1), 0u);
        QCOMPARE(CheckDecryptingCopy(p, 2), StreamFailed);
        QVERIFY(DirErrorMessage.contains(QStringLiteral("check value")));
        p.DirAesHash = 0x0123456789ABCDEFLL;
        QCOMPARE(CheckDecryptingCopy(p, 2), 0u);
    }

    void makeTempFile()
    {
        ScriptedUi ui;
        cParameters p;
        QVERIFY(MyGetTempPathInit() == 0);
        const QString drive = TestEnvironment::win(m_dir->path()); // the folder as drive
        // Both outputs start with values the call must overwrite: true and 99.
        bool canceled = true;
        quint32 ec = 99;
        QString result;
        qint64 size = 0;
        TestEnvironment::writeFile(host("plain.txt"), "plain");
        // The file is plain and p has neither DirZlib nor DirAes set, so the result is the file's
        // own path on the drive.
        DirectoryMakeTempFile(drive, QStringLiteral("\\"), QStringLiteral("plain"), QStringLiteral(".txt"), size, p,
                              true, canceled, ec, result);
        QCOMPARE(ec, 0u);
        QVERIFY(!canceled);
        QCOMPARE(result, drive + QStringLiteral("\\plain.txt"));
        QVERIFY(FileSystem::fileExists(result));

        // A compressed and encrypted backup is restored below the private temporary folder.
        QDir().mkpath(host("sub"));
        TestEnvironment::writeFile(host("src"), "secret contents");
        size = 15;
        // 15 is the length of "secret contents". The backup is both compressed and encrypted, so
        // DirectoryMakeTempFile must undo both using TAK.
        QCOMPARE(MyCopyFile(win("src"), win("sub/b.dat"), size, 1, 1, Key32, 256, false, false, true), 0u);
        p.DirZlib = p.DirAes = true;
        p.TAK = Key32;
        DirectoryMakeTempFile(drive, QStringLiteral("\\sub\\"), QStringLiteral("b"), QStringLiteral(".dat"), size, p,
                              true, canceled, ec, result);
        QCOMPARE(ec, 0u);
        // The restore lands under ThisTempDir and keeps the folder path below the drive
        // ("sub\\b.dat").
        QCOMPARE(result, ThisTempDir + QStringLiteral("sub\\b.dat"));
        QVERIFY(result.startsWith(TempFolder::parentWindowsPath()));
        struct stat st;
        QCOMPARE(::stat(TempFolder::parentHostPath().toUtf8().constData(), &st), 0);
        // The parent of the private temporary folder is open to its owner only (0700).
        QCOMPARE(st.st_mode & 0777, 0700u);
        QString restoredHost;
        QCOMPARE(FileSystem::toHostPath(result, restoredHost), 0u);
        QCOMPARE(TestEnvironment::readFile(restoredHost), QByteArray("secret contents"));
        // No question is asked when the restore succeeds.
        QVERIFY(ui.requests().isEmpty());

        // A failed restore is reported when asked for.
        TestEnvironment::writeFile(host("sub/bad.dat"), "garbage that is no backup");
        DirectoryMakeTempFile(drive, QStringLiteral("\\sub\\"), QStringLiteral("bad"), QStringLiteral(".dat"), size, p,
                              true, canceled, ec, result);
        // A file that is no valid backup gives a nonzero code and an empty result. Because the
        // seventh argument is true, the failure is reported through a DIRNOTRETRIEVED question.
        QVERIFY(ec != 0);
        QVERIFY(result.isEmpty());
        QCOMPARE(ui.requests().last().key, QStringLiteral("DIRNOTRETRIEVED"));
    }

    // Throughput against cp, printed for the record; not a pass/fail figure.
    void throughputAgainstCp()
    {
        if (qEnvironmentVariableIsEmpty("DORVAN_MEASURE_COPY"))
            QSKIP("set DORVAN_MEASURE_COPY=1 to measure");
        // 1 GiB built from identical CopyBlockSize blocks.
        const qint64 size = 1024LL * 1024 * 1024;
        {
            QFile f(host("big"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block = sample(CopyBlockSize);
            for (qint64 i = 0; i < size / CopyBlockSize; ++i)
                f.write(block);
        }
        // The best of three rounds is kept for each tool: cp first, then MyCopyFile.
        double best[2] = {1e9, 1e9};
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            QCOMPARE(QProcess::execute(QStringLiteral("cp"), {host("big"), host("cpcopy")}), 0);
            best[0] = qMin(best[0], t.nsecsElapsed() / 1e9);
            QFile::remove(host("cpcopy"));
            t.start();
            qint64 n = size;
            QCOMPARE(MyCopyFile(win("big"), win("mycopy"), n, 0, 0, {}, 0, false, true, false), 0u);
            best[1] = qMin(best[1], t.nsecsElapsed() / 1e9);
            QFile::remove(host("mycopy"));
        }
        // The ratio is cp's time over MyCopyFile's. 100% means equal speed; 80% means MyCopyFile
        // took 1.25 s where cp took 1 s.
        qInfo("1 GiB: cp %.3f s, MyCopyFile %.3f s, ratio %.0f%%", best[0], best[1], 100.0 * best[0] / best[1]);
    }
};

DORVAN_TEST_MAIN(TestCopyPipeline)
#include "tst_copypipeline.moc"
