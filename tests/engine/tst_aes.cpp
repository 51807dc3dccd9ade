/*
 * Checks the AES cipher and its encrypt and decrypt streams against OpenSSL, which serves as the
 * reference implementation. The reference helpers rebuild the file format from OpenSSL's ECB and
 * CBC calls, so any result can be compared byte for byte. An in-memory sink and source stand in
 * for the two ends of a stream. Each can be set to fail with a chosen code at a chosen byte count,
 * so the tests can cut the data into arbitrary pieces and check that error codes pass through and
 * persist. The test slots run from single-block known answers up to whole streams with progress
 * callbacks.
 */
#include "engine/AES.h"

#include "support/TestEnvironment.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>

namespace {

// The seed makes each row's data reproducible; bounded(256) gives every byte a value from 0 to
// 255.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(gen.bounded(256));
    return bytes;
}

// Reinterprets the same storage as unsigned bytes for OpenSSL's uchar parameters.
const uchar* u(const QByteArray& bytes)
{
    return reinterpret_cast<const uchar*>(bytes.constData());
}

// OpenSSL as the reference: one call of `cipher` without padding.
QByteArray evpEncrypt(const EVP_CIPHER* cipher, const QByteArray& key, const QByteArray& iv, const QByteArray& in)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The buffer has one spare block because EVP may write that much. With padding off and
    // whole-block input, n1 + n2 ends up equal to in.size().
    QByteArray out(in.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    const bool ok =
        EVP_EncryptInit_ex(ctx, cipher, nullptr, u(key), iv.isEmpty() ? nullptr : u(iv)) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
        EVP_EncryptUpdate(ctx, reinterpret_cast<uchar*>(out.data()), &n1, u(in), static_cast<int>(in.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<uchar*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // A readable marker makes a QCOMPARE failure show that OpenSSL failed, instead of showing
    // garbage bytes.
    if (!ok)
        return QByteArray("<openssl failed>");
    out.resize(n1 + n2);
    return out;
}

// The file format built from OpenSSL's AES-256: the vector is E(0), the full blocks are plain
// CBC, and the tail is XORed with E(last chaining value).
QByteArray referenceEncrypt(const QByteArray& key, const QByteArray& plain)
{
    // The vector is the encryption of one all-zero block under the key.
    const QByteArray iv = evpEncrypt(EVP_aes_256_ecb(), key, {}, QByteArray(16, '\0'));
    // Rounds the size down to a multiple of 16. For 21 bytes, full is 16 and r is 5.
    const qsizetype full = plain.size() & ~qsizetype(15);
    QByteArray out = full ? evpEncrypt(EVP_aes_256_cbc(), key, iv, plain.left(full)) : QByteArray();
    const qsizetype r = plain.size() - full;
    if (r) {
        // The chaining value is the last ciphertext block if any blocks were full, otherwise the
        // vector itself. A 5-byte input is therefore XORed with E(E(0)).
        const QByteArray pad = evpEncrypt(EVP_aes_256_ecb(), key, {}, full ? out.right(16) : iv);
        // Only the first r bytes of the pad are used, so the ciphertext is exactly as long as the
        // plaintext.
        for (qsizetype i = 0; i < r; ++i)
            out.append(static_cast<char>(plain[full + i] ^ pad[i]));
    }
    return out;
}

// Collects written bytes. When failCode is set, it rejects any write that would take the total
// past failAfter and appends nothing.
class MemorySink : public WriteSink
{
public:
    quint32 write(const char* data, qint64 count) override
    {
        // Failed writes are counted too, so a zero count proves no write ever reached the sink.
        ++writes;
        // With failAfter 32, a first write of 32 bytes is accepted because 32 is not greater than
        // 32. A following 16-byte write would reach 48 and fails.
        if (failCode && bytes.size() + count > failAfter)
            return failCode;
        bytes.append(data, count);
        return 0;
    }
    quint32 finish() override { return 0; }

    QByteArray bytes;
    int writes = 0;
    quint32 failCode = 0;
    qint64 failAfter = 0; // fail a write that would pass this many bytes
};

// Hands out at most `piece` bytes per read; fails with `failCode` once `failAfter` bytes are out.
class MemorySource : public ReadSource
{
public:
    MemorySource(const QByteArray& data, qint64 piece) : m_data(data), m_piece(piece) {}
    // count is cleared first, so a failing read reports zero bytes.
    quint32 read(char* data, qint64 capacity, qint64& count) override
    {
        count = 0;
        // The check runs before copying, so a read that crosses failAfter still succeeds. With
        // pieces of 10 and failAfter 40, four reads succeed and the fifth fails.
        if (failCode && m_pos >= failAfter)
            return failCode;
        // A count of 0 once the data is used up marks the end of input.
        count = std::min({capacity, m_piece, m_data.size() - m_pos});
        std::copy_n(m_data.constData() + m_pos, count, data);
        m_pos += count;
        return 0;
    }

    quint32 failCode = 0;
    qint64 failAfter = 0;

private:
    QByteArray m_data;
    qint64 m_piece;
    qint64 m_pos = 0;
};

QByteArray encryptInPieces(const QByteArray& key, const QByteArray& plain, qint64 piece)
{
    MemorySink sink;
    // The key size in bits comes from the byte length: 32 bytes gives 256.
    TEncryptStream stream(sink, key.constData(), static_cast<quint32>(key.size() * 8));
    // The last piece is shortened to what remains. For 21 bytes with pieces of 7, three writes go
    // out; empty input skips straight to finish().
    for (qint64 pos = 0; pos < plain.size(); pos += piece)
        if (stream.write(plain.constData() + pos, std::min(piece, plain.size() - pos)) != 0)
            return "<write failed>";
    if (stream.finish() != 0)
        return "<finish failed>";
    return sink.bytes;
}

// sourcePiece caps what the source hands over per read, and readPiece caps the caller's buffer.
// The two vary independently.
QByteArray decryptInPieces(const QByteArray& key, const QByteArray& cipher, qint64 sourcePiece, qint64 readPiece)
{
    MemorySource source(cipher, sourcePiece);
    TDecryptStream stream(source, key.constData(), static_cast<quint32>(key.size() * 8));
    QByteArray plain;
    QByteArray buffer(readPiece, '\0');
    for (;;) {
        qint64 count = -1;
        if (stream.read(buffer.data(), readPiece, count) != 0)
            return "<read failed>";
        // A zero count is taken as end of data.
        if (count == 0)
            break;
        plain.append(buffer.constData(), count);
    }
    return plain;
}

// Returns the text of a TAES exception, or a marker if nothing was thrown. Other exception types
// are not caught.
QString aesMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TAESException& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestAES : public QObject
{
    Q_OBJECT
private slots:
    void fips197KnownAnswers_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("AES-128") << 128 << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("AES-192") << 192 << QByteArray::fromHex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("AES-256") << 256 << QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
    }
    void fips197KnownAnswers()
    {
        QFETCH(int, bits);
        QFETCH(QByteArray, cipher);
        const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        // The key bytes run from 0 to 31. Shorter key sizes read only the leading bytes, as
        // keySizesAndMisuse shows.
        QByteArray key(32, '\0');
        for (int i = 0; i < 32; ++i)
            key[i] = static_cast<char>(i);
        TAES aes;
        aes.Init(key.constData(), static_cast<quint32>(bits));
        QByteArray block = plain;
        // The same buffer is given as input and output, which checks in-place operation.
        aes.EncryptECB(block.constData(), block.data()); // in place
        QCOMPARE(block.toHex(), cipher.toHex());
        aes.DecryptECB(block.constData(), block.data());
        QCOMPARE(block.toHex(), plain.toHex());
        QVERIFY(TAES::SelfTest());
    }

    void keySizesAndMisuse()
    {
        const QByteArray key = randomBytes(32, 1);
        TAES aes;
        // Both Reset and Encrypt throw before Init has succeeded.
        QCOMPARE(aesMessage([&] { aes.Reset(); }), QStringLiteral("Cipher not initialized"));
        char block[16] = {};
        QCOMPARE(aesMessage([&] { aes.Encrypt(block, block, 16); }), QStringLiteral("Cipher not initialized"));
        // Zero, above 256, and non-standard sizes are all rejected, and each rejected Init leaves
        // the cipher uninitialized.
        for (quint32 bits : {0u, 257u, 130u})
            QCOMPARE(aesMessage([&] { aes.Init(key.constData(), bits); }), QStringLiteral("Invalid key size"));
        QVERIFY(!aes.isInitialized());

        // 128 bits from a 32-byte buffer use its first 16 bytes only.
        TAES longBuffer;
        TAES shortKey;
        longBuffer.Init(key.constData(), 128);
        const QByteArray first16 = key.left(16);
        shortKey.Init(first16.constData(), 128);
        // Equal vectors show that only the first 16 key bytes fed the key schedule.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(longBuffer.iv()), 16),
                 QByteArray(reinterpret_cast<const char*>(shortKey.iv()), 16));

        // An empty piece changes nothing, not even the chaining value.
        aes.Init(key.constData(), 256);
        aes.Encrypt(block, block, 0);
        // After the empty call, the chaining value still equals the vector.
        QVERIFY(std::equal(aes.cv(), aes.cv() + 16, aes.iv()));
        // Burn drops the initialized state and overwrites the vector with 0xFF bytes.
        aes.Burn();
        QVERIFY(!aes.isInitialized());
        QVERIFY(std::all_of(aes.iv(), aes.iv() + 16, [](quint8 b) { return b == 0xFF; }));
    }

    // Short files, one exact block, block plus tail, several blocks plus tail: one call of the
    // cipher and one write to the stream both give the reference bytes, and decrypt back.
    void matchesReference_data()
    {
        QTest::addColumn<int>("size");
        // The sizes cover empty input, a tail only, one exact block, a block plus tail, three
        // blocks plus tail, and a long input with a tail.
        for (int size : {0, 5, 16, 21, 48 + 5, 4096 + 3})
            QTest::addRow("%d bytes", size) << size;
    }
    void matchesReference()
    {
        QFETCH(int, size);
        const QByteArray key = randomBytes(32, 7);
        // The seed depends on the size, so every row uses different data.
        const QByteArray plain = randomBytes(size, 100 + static_cast<quint32>(size));
        const QByteArray expected = referenceEncrypt(key, plain);
        QCOMPARE(expected.size(), plain.size());

        TAES aes;
        aes.Init(key.constData(), 256);
        QByteArray cipher(plain.size(), '\0');
        aes.Encrypt(plain.constData(), cipher.data(), plain.size());
        QCOMPARE(cipher.toHex(), expected.toHex());
        // The whole input goes in one write. For the empty row the piece is 1, so no write happens
        // at all and only finish() runs.
        QCOMPARE(encryptInPieces(key, plain, std::max(size, 1)).toHex(), expected.toHex());

        // Encrypt moved the chaining value forward, so Reset is needed before Decrypt starts from
        // the vector again.
        aes.Reset();
        aes.Decrypt(cipher.constData(), cipher.data(), cipher.size()); // in place
        QCOMPARE(cipher.toHex(), plain.toHex());
        // Pieces of 1 MiB exceed all the data, so a single source read and a single caller read
        // cover everything.
        QCOMPARE(decryptInPieces(key, expected, 1 << 20, 1 << 20).toHex(), plain.toHex());
    }

    // However the data is cut (writes, source reads, caller reads), the bytes are those of one call.
    void anyPieceSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("writePiece");
        QTest::addColumn<int>("sourcePiece");
        QTest::addColumn<int>("readPiece");
        // 12309 bytes is 769 whole blocks plus a 5-byte tail.
        const int odd = 3 * 4096 + 21;
        QTest::newRow("1 byte everywhere") << odd << 1 << 1 << 1;
        QTest::newRow("7 / 13 / 7") << odd << 7 << 13 << 7;
        QTest::newRow("15 / 4099 / 15") << odd << 15 << 4099 << 15;
        QTest::newRow("17 / 1 / 17") << odd << 17 << 1 << 17;
        QTest::newRow("4099 / 7 / 4099") << odd << 4099 << 7 << 4099;
        QTest::newRow("large reads, tiny source") << odd << 4096 << 3 << 65536;
        QTest::newRow("reads around the in-place limit") << odd << 33 << 31 << 32;
        // 4096 bytes is exactly 256 blocks, so no tail is left.
        QTest::newRow("whole blocks only, odd pieces") << 4096 << 7 << 15 << 17;
    }
    void anyPieceSizes()
    {
        QFETCH(int, size);
        QFETCH(int, writePiece);
        QFETCH(int, sourcePiece);
        QFETCH(int, readPiece);
        const QByteArray key = randomBytes(32, 11);
        const QByteArray plain = randomBytes(size, 12);
        const QByteArray expected = referenceEncrypt(key, plain);
        QCOMPARE(encryptInPieces(key, plain, writePiece), expected);
        QCOMPARE(decryptInPieces(key, expected, sourcePiece, readPiece), plain);
    }

    // The copy pipeline's pieces: two whole blocks and a tail written, read back in 128 KiB.
    void pipelinePieces()
    {
        const qint64 block = 2 * 1024 * 1024;
        const QByteArray key = randomBytes(32, 21);
        // Two 2 MiB pieces plus a 5-byte tail.
        const QByteArray plain = randomBytes(2 * block + 5, 22);
        MemorySink sink;
        {
            // The inner scope ends the stream's lifetime before the sink is compared.
            TEncryptStream stream(sink, key.constData(), 256);
            QCOMPARE(stream.write(plain.constData(), block), 0u);
            QCOMPARE(stream.write(plain.constData() + block, block), 0u);
            QCOMPARE(stream.write(plain.constData() + 2 * block, 5), 0u);
            QCOMPARE(stream.finish(), 0u);
        }
        QVERIFY(sink.bytes == referenceEncrypt(key, plain));
        // The source hands over 2 MiB at a time while the caller reads 128 KiB at a time.
        QVERIFY(decryptInPieces(key, sink.bytes, block, 128 * 1024) == plain);
    }

    void streamFailures()
    {
        const QByteArray key = randomBytes(32, 31);
        const QByteArray plain = randomBytes(100, 32);

        // The sink's code is passed on unchanged and sticks.
        MemorySink full;
        full.failCode = 112;
        full.failAfter = 32;
        TEncryptStream enc(full, key.constData(), 256);
        // Thirty-two bytes is two whole blocks, written within the sink's limit.
        QCOMPARE(enc.write(plain.constData(), 32), 0u);
        // The total would reach 48, which is past the limit, so the sink's code 112 comes back.
        QCOMPARE(enc.write(plain.constData() + 32, 16), 112u);
        // Once failed, even a 1-byte write returns the same code.
        QCOMPARE(enc.write(plain.constData() + 48, 1), 112u);
        QCOMPARE(enc.finish(), 112u);
        // No message is set, because the failure came from the sink and not from the cipher.
        QVERIFY(enc.errorMessage().isEmpty());

        // A tail that only finish() writes reports the sink's failure there.
        MemorySink tailFails;
        tailFails.failCode = 39;
        TEncryptStream tail(tailFails, key.constData(), 256);
        QCOMPARE(tail.write(plain.constData(), 5), 0u);
        // Five bytes are less than a block, so they stay buffered and the sink sees no write.
        QCOMPARE(tailFails.writes, 0);
        QCOMPARE(tail.finish(), 39u);

        // Finishing twice gives the first result; writing afterwards fails.
        MemorySink ok;
        TEncryptStream done(ok, key.constData(), 256);
        QCOMPARE(done.write(plain.constData(), 21), 0u);
        QCOMPARE(done.finish(), 0u);
        QCOMPARE(done.finish(), 0u);
        QCOMPARE(ok.bytes.size(), 21);
        // A write after finish() fails and appends nothing to the sink.
        QCOMPARE(done.write(plain.constData(), 1), StreamFailed);
        QCOMPARE(ok.bytes.size(), 21);

        // The source's code is passed on unchanged and sticks, for large and small reads.
        for (qint64 readSize : {qint64(4096), qint64(5)}) {
            // Pieces of 10 with failAfter 40 make the fifth source read fail.
            MemorySource source(referenceEncrypt(key, plain), 10);
            source.failCode = 5;
            source.failAfter = 40;
            TDecryptStream dec(source, key.constData(), 256);
            char buffer[4096];
            qint64 count = 0;
            quint32 rc = 0;
            while (rc == 0) {
                rc = dec.read(buffer, readSize, count);
                // Every successful read must deliver data before the failure arrives.
                QVERIFY(rc != 0 || count > 0);
            }
            QCOMPARE(rc, 5u);
            // The failure persists, and a later read repeats the code with a zero count.
            QCOMPARE(dec.read(buffer, readSize, count), 5u);
            QCOMPARE(count, 0);
        }

        // A bad key size fails every call with the cipher's message; nothing reaches the ends.
        MemorySink untouched;
        // Construction succeeds with 130 bits; the error only surfaces on each call.
        TEncryptStream badEnc(untouched, key.constData(), 130);
        QCOMPARE(badEnc.write(plain.constData(), 32), StreamFailed);
        QCOMPARE(badEnc.finish(), StreamFailed);
        QCOMPARE(badEnc.errorMessage(), QStringLiteral("Invalid key size"));
        QCOMPARE(untouched.writes, 0);
        MemorySource source(plain, 100);
        TDecryptStream badDec(source, key.constData(), 0);
        char buffer[64];
        qint64 count = 0;
        QCOMPARE(badDec.read(buffer, sizeof buffer, count), StreamFailed);
        QCOMPARE(badDec.errorMessage(), QStringLiteral("Invalid key size"));
    }

    void cipherStreamRoutines()
    {
        const QByteArray key = randomBytes(32, 41);
        const QByteArray plain = randomBytes(2 * 8192 + 5, 42);
        TAES aes;
        aes.Init(key.constData(), 256);
        QList<qint64> positions;
        // Each callback receives the bytes processed so far and the total size.
        aes.OnProgress = [&](qint64 position, qint64 size) {
            positions << position;
            QCOMPARE(size, plain.size());
        };
        MemorySource in(plain, 1000); // short reads must not break the chain
        MemorySink out;
        qint64 done = 0;
        QCOMPARE(aes.EncryptStream(in, out, plain.size(), done), 0u);
        QCOMPARE(done, plain.size());
        // Progress comes at 8192-byte steps and at the end, even though the source hands over only
        // 1000 bytes per read.
        QCOMPARE(positions, (QList<qint64>{8192, 16384, 16389}));
        QVERIFY(out.bytes == referenceEncrypt(key, plain));

        // The handler is cleared so the decrypt pass does not run the encrypt checks.
        aes.OnProgress = nullptr;
        aes.Reset();
        MemorySource cipherIn(out.bytes, 8192);
        MemorySink plainOut;
        // The size limit is 100 bytes past the data, so the run stops when the source is
        // exhausted.
        QCOMPARE(aes.DecryptStream(cipherIn, plainOut, plain.size() + 100, done), 0u);
        QCOMPARE(done, plain.size()); // the source ended first
        QVERIFY(plainOut.bytes == plain);
    }
};

DORVAN_TEST_MAIN(TestAES)
#include "tst_aes.moc"
