/*
 * Tests the key routines. They turn key text into bytes, either one Windows-1252 byte per
 * character or two bytes per UTF-16 unit. They derive an SHA-1 based check value and convert it to
 * and from grouped hex text, read key files in binary and text modes within their length limits,
 * detect a UTF-16LE byte-order mark, and overwrite key material in place. Expected check values
 * are computed here by sha1CheckValue, independently of the routines under test. Files are written
 * into a QTemporaryDir and reach the routines as the path returned by TestEnvironment::win.
 */
#include "engine/Key.h"

#include "platform/WinError.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {
// The check value computed independently: SHA-1 of the expected Windows-1252 bytes.
qint64 sha1CheckValue(const QByteArray& bytes)
{
    // The first 8 digest bytes are taken high byte first, so a digest starting A9 99 3E 36 47 06
    // 81 6A gives 0xA9993E364706816A.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<uchar>(digest[i]);
    // Reinterpreted as signed, so a digest whose first bit is set gives a negative value.
    return static_cast<qint64>(value);
}

// A byte-order mark FF FE, then each UTF-16 unit low byte first; for example, "A" gives FF FE 41
// 00.
QByteArray utf16File(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Bytes follow i*37+13 truncated to a char; positions 1 to 6 are then replaced by the special
// bytes, while position 0 keeps its computed value.
QByteArray sequence(int n)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i * 37 + 13);
    // The bytes a text file would skip, and the code page's special ones.
    const char special[] = {0x00, 0x0A, 0x0D, '\x80', '\x81', '\xFF'};
    // Also bounded by n, so a sequence shorter than 7 bytes takes only as many special bytes as
    // fit.
    for (int i = 0; i < 6 && i < n; ++i)
        bytes[i + 1] = special[i];
    return bytes;
}
} // namespace

class TestKey : public QObject
{
    Q_OBJECT
private slots:
    // Every file test writes into m_dir, so it has to exist.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keyBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QStringLiteral("Ab1") << false << QByteArray("Ab1");
        QTest::newRow("Latin-1 and a C1 code Windows keeps")
            << QStringLiteral("\u00E9\u00FF\u0081") << false << QByteArray("\xE9\xFF\x81");
        QTest::newRow("C1 control without a byte") << QStringLiteral("a\u0080") << false << QByteArray("a?");
        QTest::newRow("wide: two bytes per unit, low first")
            << QStringLiteral("\u20ACA") << true << QByteArray("\xAC\x20\x41\x00", 4);
        // U+8000's bytes are 00 and 80; the row expects the 00 to stay and the 80 to become "?".
        QTest::newRow("wide: each byte through the code page")
            << QStringLiteral("\u8000") << true << QByteArray("\x00?", 2);
    }
    void keyBytes()
    {
        QFETCH(QString, text);
        QFETCH(bool, unicode);
        QFETCH(QByteArray, bytes);
        QCOMPARE(IsUnicodeString(text), unicode);
        // Bytes are compared as spaced hex, so a failure prints readable byte lists.
        QCOMPARE(KeyTextToBytes(text).toHex(' '), bytes.toHex(' '));
        // The key string form must round-trip to the same bytes as the direct conversion.
        QCOMPARE(KeyStringToBytes(KeyTextToKeyString(text)).toHex(' '), bytes.toHex(' '));
    }

    // At most the first 32 characters are hashed, as Windows-1252 bytes; for example, the
    // 35-character row hashes only k32.
    void checkValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("hashed");
        const QString k32 = QStringLiteral("0123456789abcdefghijklmnopqrstuv");
        QTest::newRow("32 characters") << k32 << k32.toLatin1();
        QTest::newRow("longer text: first 32 count") << k32 + QStringLiteral("XYZ") << k32.toLatin1();
        QTest::newRow("Windows-1252 bytes") << QStringLiteral("caf\u00E9 \u00FF") << QByteArray("caf\xE9 \xFF");
        // A character above 255 anywhere: the first 16 count, in the code page ("?" where none).
        QTest::newRow("wide: first 16, euro and omega")
            << QStringLiteral("\u20AC\u03A9cdefghijklmnopqrstu") << QByteArray("\x80?cdefghijklmnop");
    }
    void checkValue()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, hashed);
        QCOMPARE(KeyCheckValue(text), sha1CheckValue(hashed));
    }

    // HashToString writes 16 uppercase hex digits, zero-padded, in four groups of four.
    void checkValueText()
    {
        // FIPS 180-1's SHA-1("abc") = A9993E36 4706816A ...
        QCOMPARE(HashToString(KeyCheckValue(QStringLiteral("abc"))), QStringLiteral("A999 3E36 4706 816A"));
        QCOMPARE(HashToString(0), QStringLiteral("0000 0000 0000 0000"));
        for (qint64 n : {qint64(0), qint64(0x0123456789ABCDEF), qint64(-1), KeyCheckValue(QStringLiteral("abc"))})
            QCOMPARE(StringToHash(HashToString(n)), n);
        QCOMPARE(StringToHash(QStringLiteral("89ab cdef 0123 4567")), qint64(0x89ABCDEF01234567));
        // Only the grouped form parses; ungrouped digits or a trailing space give 0.
        QCOMPARE(StringToHash(QStringLiteral("0123456789ABCDEF")), 0);
        QCOMPARE(StringToHash(QStringLiteral("0123 4567 89AB CDEF ")), 0);
        QCOMPARE(StringToHash(QString()), 0);
        // Each 8-digit half is parsed on its own, and a bad character zeroes only its half: CDEG
        // loses the low half 89ABCDEF, and XY23 loses the high half.
        QCOMPARE(StringToHash(QStringLiteral("0123 4567 89AB CDEG")), qint64(0x0123456700000000));
        QCOMPARE(StringToHash(QStringLiteral("XY23 4567 89AB CDEF")), qint64(0x89ABCDEF));
    }

    // bits is the key length found when the file is too short, 8 per text byte and 16 per UTF-16
    // unit (20 bytes give 160, 15 units give 240), and 0 on success.
    void keyFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("v");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("bits");
        const QByteArray raw = sequence(40);
        // 40 bytes in, the first 32 out, with NUL, CR, LF and the code page's special bytes all
        // kept.
        QTest::newRow("binary: first 32 bytes, all values kept") << raw << true << 0u << QString() << raw.left(32) << 0;
        // Binary mode gives the mark no meaning: of the 34-byte file, FF FE and the first 15 units
        // form the 32 key bytes.
        QTest::newRow("binary: a byte-order mark is key bytes too")
            << utf16File(QStringLiteral("0123456789ABCDEF")) << true << 0u << QString()
            << utf16File(QStringLiteral("0123456789ABCDEF")).left(32) << 0;
        QTest::newRow("binary: 20 bytes")
            << raw.left(20) << true << KeyFileTooShort << QString() << QByteArray() << 160;

        // 42 bytes minus the NUL and the two CR LF pairs leave 37 characters, of which the first
        // 32 form the key.
        const QByteArray text("0123456789\r\nabcdefghij\0ABCDEFGHIJKLMNOP\r\n", 42);
        QTest::newRow("text: NUL, CR and LF skipped")
            << text << false << 0u << QStringLiteral("0123456789abcdefghijABCDEFGHIJKL")
            << QByteArray("0123456789abcdefghijABCDEFGHIJKL") << 0;
        // Bytes 80 and E9 are read as the euro sign and é in v, while the key keeps the original
        // bytes.
        QTest::newRow("text: Windows-1252 bytes")
            << QByteArray("\x80\xE9"
                          "abcdefghijklmnopqrstuvwxyz0123")
            << false << 0u << QStringLiteral("\u20AC\u00E9abcdefghijklmnopqrstuvwxyz0123")
            << QByteArray("\x80\xE9"
                          "abcdefghijklmnopqrstuvwxyz0123")
            << 0;
        QTest::newRow("text: 31 characters")
            << QByteArray("0123456789012345678901234567890\r\n") << false << KeyFileTooShort
            << QStringLiteral("0123456789012345678901234567890") << QByteArray() << 248;
        // The 80 bytes of CR LF use up most of the 96, so only 16 key characters remain: 128 bits,
        // too short.
        QTest::newRow("text: only the first 96 bytes count")
            << QByteArray("\r\n").repeated(40) + QByteArray("0123456789abcdefghijklmnopqrstuv") << false
            << KeyFileTooShort << QStringLiteral("0123456789abcdef") << QByteArray() << 128;

        // The euro sign makes the text wide, so 16 units give 32 key bytes, low byte first; the CR
        // LF inside is removed.
        QTest::newRow("UTF-16: line breaks inside skipped")
            << utf16File(QStringLiteral("\u20ACBCDEFGH\r\nIJKLMNOPQ")) << false << 0u
            << QStringLiteral("\u20ACBCDEFGHIJKLMNOP")
            << QByteArray("\xAC\x20"
                          "B\0C\0D\0E\0F\0G\0H\0I\0J\0K\0L\0M\0N\0O\0P\0",
                          32)
            << 0;
        QTest::newRow("UTF-16: 15 characters")
            << utf16File(QStringLiteral("ABCDEFGHIJKLMNO")) << false << KeyFileTooShort
            << QStringLiteral("ABCDEFGHIJKLMNO") << QByteArray() << 240;
        // The 24 units after the mark are 20 of CR LF and 4 letters, so only "ABCD" remains,
        // giving 64 bits.
        QTest::newRow("UTF-16: only the first 24 units count")
            << utf16File(QStringLiteral("\r\n").repeated(10) + QStringLiteral("ABCDEFGHIJKLMNOP")) << false
            << KeyFileTooShort << QStringLiteral("ABCD") << QByteArray() << 64;
    }
    void keyFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, binary);
        QFETCH(quint32, code);
        QFETCH(QString, v);
        QFETCH(QByteArray, key);
        QFETCH(int, bits);
        const QString host = m_dir.filePath(QStringLiteral("key.bin"));
        QFile file(host);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(contents), contents.size());
        file.close();

        // Preset outputs show that ReadKeyFile overwrites each of them, on failure rows as well.
        QString gotV = QStringLiteral("old");
        QString result = QStringLiteral("old");
        qint32 gotBits = -1;
        QCOMPARE(ReadKeyFile(TestEnvironment::win(host), binary, gotV, result, gotBits), code);
        QCOMPARE(gotV, v);
        // The result is in key string form, so it is compared through its bytes.
        QCOMPARE(KeyStringToBytes(result).toHex(' '), key.toHex(' '));
        QCOMPARE(gotBits, bits);
    }

    // A huge file picked as key file by mistake: only its first bytes are read, never the
    // whole file into memory (a sparse terabyte costs no disk).
    void aHugeKeyFileIsReadOnlyAtItsHead()
    {
        const QString host = m_dir.filePath(QStringLiteral("huge.img"));
        QFile file(host);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("0123456789abcdefghijklmnopqrstuvwxyz");
        // Grows the file to 2^40 bytes.
        if (!file.resize(qint64(1) << 40))
            QSKIP("this file system cannot hold a sparse terabyte");
        file.close();
        const QString win = TestEnvironment::win(host);
        for (const bool binary : {false, true}) {
            QString v, result;
            qint32 bits = -1;
            // Both modes succeed with the first 32 of the 36 characters at the head of the file.
            QCOMPARE(ReadKeyFile(win, binary, v, result, bits), 0u);
            QCOMPARE(result, QStringLiteral("0123456789abcdefghijklmnopqrstuv"));
        }
        QVERIFY(!IsUnicodeFile(win));
        QVERIFY(QFile::remove(host));
    }

    void missingKeyFile()
    {
        QString v;
        QString result;
        qint32 bits = -1;
        const QString win = TestEnvironment::win(m_dir.filePath(QStringLiteral("absent.key")));
        // A missing file returns WinError::FileNotFound, and bits changes from -1 to 0.
        QCOMPARE(ReadKeyFile(win, false, v, result, bits), WinError::FileNotFound);
        QVERIFY(result.isEmpty());
        QCOMPARE(bits, 0);
        QVERIFY(!IsUnicodeFile(win));
    }

    // Only a leading FF FE counts as Unicode; the big-endian mark, a lone FF and the UTF-8 mark do
    // not.
    void unicodeFileMark_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("unicode");
        QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE"
                                                     "A\0",
                                                     4)
                                       << true;
        QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\0A", 4) << false;
        QTest::newRow("one byte") << QByteArray("\xFF") << false;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "A")
                                    << false;
    }
    void unicodeFileMark()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, unicode);
        const QString host = m_dir.filePath(QStringLiteral("mark.txt"));
        QFile file(host);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        QCOMPARE(IsUnicodeFile(TestEnvironment::win(host)), unicode);
    }

    void overwritingKeyMaterial()
    {
        // In place: the same characters are overwritten, the length stays.
        QString key = QString::fromLatin1("secret key text");
        // Kept to show that the overwrite writes into the same buffer rather than a new one.
        const QChar* before = key.constData();
        OverwriteKeyText(key);
        // Every character becomes U+00AA, and the length stays at 15.
        QCOMPARE(key, QString(15, QChar(0x00AA)));
        QCOMPARE(key.constData(), before);

        // A copy that shares the text keeps its own characters.
        QString original = QString::fromLatin1("secret");
        // The copy shares its data with original until OverwriteKeyText writes into it.
        QString copy = original;
        OverwriteKeyText(copy);
        QCOMPARE(original, QStringLiteral("secret"));
        QCOMPARE(copy, QString(6, QChar(0x00AA)));

        QByteArray bytes("\x01\x02\x03", 3);
        WipeKeyBytes(bytes);
        // Wiping leaves the byte array empty.
        QVERIFY(bytes.isEmpty());
    }

private:
    // Shared by all rows; each file test truncates its file before writing, and the directory is
    // removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

DORVAN_TEST_MAIN(TestKey)
#include "tst_key.moc"
