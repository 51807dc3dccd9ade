/*
 * Tests how GAK fills p.TAK with the key bytes. The key comes from text stored in the profile,
 * from a key file read as text or as binary, or from a dialog. A ScriptedPrompt is installed
 * through SetKeyPrompt in init and removed in cleanup. init also sets the globals IsUpdating and
 * Parameters.Problem3Message, so each test starts inside a run with problem messages on.
 * ScriptedUi answers message boxes from queued answers and records window changes. GAK returns
 * false on success, and cError is 0 when the user cancelled and 1 when the run failed.
 */
#include "engine/Key.h"
#include "engine/KeyAcquisition.h"
#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "platform/TextFile.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The key dialog for tests: records what it was given and answers as scripted.
class ScriptedPrompt : public KeyPrompt
{
public:
    bool askKey(cParameters&, qint32 keySize, QString& keyText) override
    {
        // Records the incoming keyText before it is overwritten, so tests can check what the field
        // was prefilled with; when ok is false, keyText is left untouched and a cancel is
        // reported.
        asked << keyText;
        // For the 32-byte key that GAK wants, this is 256, as noKey checks.
        askedBits = keySize;
        if (!ok)
            return false;
        keyText = typed;
        return true;
    }
    QStringList asked;
    qint32 askedBits = 0;
    bool ok = true;
    QString typed;
};

// 32 Latin-1 characters, so 32 bytes or 256 bits as 8-bit text: exactly one full key.
const QString Key32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

} // namespace

class TestKeyAcquisition : public QObject
{
    Q_OBJECT

private:
    ScriptedPrompt m_prompt;
    // QTemporaryDir removes itself with the test object, and the key files live under the test
    // home so the engine reaches them through TestEnvironment::win paths.
    QTemporaryDir m_dir{TestEnvironment::home() + QStringLiteral("/keys-XXXXXX")};

    QString keyFile(const QByteArray& bytes)
    {
        const QString host = m_dir.filePath(QStringLiteral("key.txt"));
        QFile f(host);
        // A failed or short write aborts the run, so no row compares against a partial file;
        // Truncate lets each row replace the previous row's key.txt.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write the key file");
        return TestEnvironment::win(host);
    }

private slots:
    void init()
    {
        // A fresh prompt for every test function and data row, so asked, ok and typed never carry
        // over.
        m_prompt = ScriptedPrompt();
        SetKeyPrompt(&m_prompt);
        // GAK asks only inside a run with problem messages on, as noKey shows; both are globals,
        // so cleanup must reset them.
        IsUpdating = true;
        Parameters.Problem3Message = true;
    }
    void cleanup()
    {
        // statusWhileAsking installs a prompt that lives on its own stack, so the pointer has to
        // be dropped after every test.
        SetKeyPrompt(nullptr);
        IsUpdating = false;
    }

    void storedKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QByteArray>("key");
        // 15 'k' plus one character above U+00FF makes 16 UTF-16 units, which is 32 bytes.
        const QString wide16 = QString(15, u'k') + QChar(0x263A);
        QByteArray wideKey;
        for (int i = 0; i < 15; ++i)
            wideKey += QByteArray("k\0", 2);
        // The low byte comes first, so wideKey is the 32-byte little-endian UTF-16 form of wide16.
        wideKey += QByteArray("\x3A\x26", 2);
        QTest::newRow("32 characters") << Key32 << false << Key32.toLatin1();
        QTest::newRow("longer is cut") << Key32 + QStringLiteral("XYZ") << false << Key32.toLatin1();
        QTest::newRow("16 wide characters") << wide16 << false << wideKey;
        // 31 Latin-1 bytes, or 15 wide characters as 30 bytes, fall short of 32, so the dialog
        // opens with the stored text and the typed Key32 becomes the key.
        QTest::newRow("31 characters") << Key32.left(31) << true << Key32.toLatin1();
        QTest::newRow("15 wide characters") << wide16.right(15) << true << Key32.toLatin1();
    }
    void storedKey()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asks);
        QFETCH(QByteArray, key);
        cParameters p;
        p.DirAesStorage = 0;
        p.DirAesKey = stored;
        p.Problem3Message = true;
        m_prompt.typed = Key32;
        QVERIFY(!GAK(p));
        QCOMPARE(p.TAK, key);
        QCOMPARE(m_prompt.asked, asks ? QStringList{stored} : QStringList());
        QCOMPARE(p.DirAesKey, stored); // the profile's text is not wiped with the working copy
        // Once obtained, the key is kept for the run.
        m_prompt.asked.clear();
        // TAK is already filled, so the second call reuses it without asking.
        QVERIFY(!GAK(p));
        QVERIFY(m_prompt.asked.isEmpty());
    }

    void noKey()
    {
        cParameters p;
        p.DirAesStorage = 0;
        p.DirAesKey = Key32.left(31);
        p.Problem3Message = true;
        m_prompt.ok = false;
        // Reset so that a value left by earlier code cannot satisfy the checks below.
        cError = 0;
        // A cancelled dialog makes GAK report failure and leaves TAK empty.
        QVERIFY(GAK(p));
        QVERIFY(p.TAK.isEmpty());
        QCOMPARE(m_prompt.asked.size(), 1);
        QCOMPARE(m_prompt.askedBits, 256);

        QCOMPARE(cError, 0); // cancelled by the user
        // Outside a run, or with problem messages off, nobody is asked. A run that could not
        // ask has failed: an error, not a cancellation.
        m_prompt.asked.clear();
        IsUpdating = false;
        // TAK is still empty, so GAK tries again; outside a run nobody is asked and cError stays
        // 0.
        QVERIFY(GAK(p));
        QCOMPARE(cError, 0);
        IsUpdating = true;
        p.Problem3Message = false;
        QVERIFY(GAK(p));
        QVERIFY(m_prompt.asked.isEmpty());
        QCOMPARE(cError, 1);
        // "Ask every time" asks with an empty field.
        p.Problem3Message = true;
        // Storage 2 ignores DirAesKey (still 31 characters) and always opens the dialog with an
        // empty field.
        p.DirAesStorage = 2;
        m_prompt.ok = true;
        m_prompt.typed = Key32;
        QVERIFY(!GAK(p));
        QCOMPARE(m_prompt.asked, QStringList{QString()});
    }

    // While the dialog is up the main window's step label says so and the cancel hint and the
    // tray's Cancel are gone; afterwards all three are as they were.
    void statusWhileAsking()
    {
        ScriptedUi ui;
        ui.setStepLabel(QStringLiteral("Running profile"));
        ui.setCancelHintVisible(true);
        // Drops the events from the setup calls, so the event list checked below holds only what
        // GAK did.
        ui.clear();
        QString stepWhileAsked;
        bool hintWhileAsked = true;
        // Uses a callback so that the step label and hint are read while the dialog is up, not
        // after GAK has restored them.
        class StatusPrompt : public KeyPrompt
        {
        public:
            std::function<void()> onAsk;
            bool askKey(cParameters&, qint32, QString& keyText) override
            {
                onAsk();
                keyText = Key32;
                return true;
            }
        } prompt;
        prompt.onAsk = [&] {
            stepWhileAsked = ui.stepLabel();
            hintWhileAsked = ui.cancelHintVisible();
        };
        // Replaces m_prompt for this test only; cleanup removes it before this object goes out of
        // scope.
        SetKeyPrompt(&prompt);
        cParameters p;
        p.DirAesStorage = 2;
        p.Problem3Message = true;
        QVERIFY(!GAK(p));
        QCOMPARE(stepWhileAsked, QStringLiteral("Waiting for the encryption key"));
        QVERIFY(!hintWhileAsked);
        QCOMPARE(ui.stepLabel(), QStringLiteral("Running profile"));
        QVERIFY(ui.cancelHintVisible());
        // Only the hint and tray events are compared; their order shows both are hidden before
        // asking and shown after, the hint first each time.
        const QStringList windowEvents = ui.events().filter(QRegularExpression(QStringLiteral("^(hint|tray) ")));
        QCOMPARE(windowEvents, (QStringList{"hint 0", "tray 0", "hint 1", "tray 1"}));

        // A hint that was hidden before stays hidden.
        ui.setCancelHintVisible(false);
        // With TAK still filled GAK would return without asking, so it is cleared to reach the
        // dialog again.
        p.TAK.clear();
        QVERIFY(!GAK(p));
        QVERIFY(!ui.cancelHintVisible());
    }

    void keyFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("keyText"); // the text whose check value the key must match
        // The file holds the byte order mark FF FE and then the letters A to P as little-endian
        // UTF-16, with CR LF after the eighth letter. The expected key is the 32 letter bytes,
        // without the byte order mark or the line break.
        QByteArray utf16("\xFF\xFE", 2);
        for (int i = 0; i < 16; ++i) {
            utf16 += QByteArray(1, static_cast<char>('A' + i)) + QByteArray(1, '\0');
            if (i == 7)
                utf16 += QByteArray("\r\0\n\0", 4);
        }
        QByteArray utf16Key;
        for (int i = 0; i < 16; ++i)
            utf16Key += QByteArray(1, static_cast<char>('A' + i)) + QByteArray(1, '\0');
        // The 40 bytes are 1, 8, 15 and so on (i * 7 + 1); the binary key is the first 32, so the
        // longer file is cut.
        QByteArray raw(40, Qt::Uninitialized);
        for (int i = 0; i < 40; ++i)
            raw[i] = static_cast<char>(i * 7 + 1);
        // Two 16-character lines, joined without their line breaks, give Key32.
        QTest::newRow("8-bit text with a line break")
            << QByteArray("abcdefghijklmnop\r\nqrstuvwxyz012345\r\n") << false << Key32.toLatin1() << Key32;
        QTest::newRow("UTF-16 with line breaks") << utf16 << false << utf16Key << QStringLiteral("ABCDEFGHIJKLMNOP");
        // For a binary key the check value is computed on the Cp1252 decoding of its 32 bytes.
        QTest::newRow("binary") << raw << true << raw.left(32) << Cp1252::toUnicode(raw.left(32));
    }
    void keyFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, binary);
        QFETCH(QByteArray, key);
        QFETCH(QString, keyText);
        ScriptedUi ui;
        cParameters p;
        p.DirAesStorage = 1;
        p.DirAesBinary = binary;
        p.DirAesFileName = keyFile(file);
        // With DirAesStorage 1 the key comes from the file and must match the check value in
        // DirAesHash.
        p.DirAesHash = KeyCheckValue(keyText);
        QVERIFY(!GAK(p));
        QCOMPARE(p.TAK.toHex(), key.toHex());
        QVERIFY(ui.requests().isEmpty());
        QVERIFY(m_prompt.asked.isEmpty());

        // The same file against another key's check value is refused; without the dialog a box
        // says why.
        p.TAK.clear();
        // Key32.toUpper gives a check value that none of the rows' keys match.
        p.DirAesHash = KeyCheckValue(Key32.toUpper());
        // With problem messages off there is no dialog; one DIRWRONGKEY box is shown and cError
        // becomes 1.
        p.Problem3Message = false;
        cError = 0;
        QVERIFY(GAK(p));
        QVERIFY(p.TAK.isEmpty());
        QCOMPARE(cError, 1);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().first().key, QStringLiteral("DIRWRONGKEY"));
        QVERIFY(m_prompt.asked.isEmpty());
    }

    void shortBinaryKeyFile()
    {
        ScriptedUi ui;
        cParameters p;
        p.DirAesStorage = 1;
        p.DirAesBinary = true;
        p.Problem3Message = true;
        // 20 bytes are 160 bits, short of the 256 needed.
        p.DirAesFileName = keyFile(QByteArray(20, 'x'));
        // Answers are taken in order: Yes retries, the file is still short and a second box
        // appears, and No gives up.
        ui.answer(UserInterface::Yes); // retry: still short
        ui.answer(UserInterface::No);
        QVERIFY(GAK(p));
        QVERIFY(p.TAK.isEmpty());
        QCOMPARE(ui.requests().size(), 2);
        QCOMPARE(ui.requests().first().key, QStringLiteral("DIRKEYNOTREAD"));
        QVERIFY(ui.requests().first().text.contains(QStringLiteral("The file contains only 160 bits.")));
        QVERIFY(m_prompt.asked.isEmpty()); // no dialog for a binary key file
    }

    void shortTextKeyFileLeadsToDialog()
    {
        ScriptedUi ui;
        cParameters p;
        p.DirAesStorage = 1;
        p.Problem3Message = true;
        // "short key" is 9 bytes of text, which is too short. After No declines a retry, the
        // dialog opens prefilled with the file's text.
        p.DirAesFileName = keyFile("short key");
        ui.answer(UserInterface::No);
        m_prompt.typed = Key32;
        QVERIFY(!GAK(p));
        QCOMPARE(p.TAK, Key32.toLatin1());
        QCOMPARE(m_prompt.asked, QStringList{QStringLiteral("short key")});

        // A missing file names the system's error.
        ui.clear();
        p.TAK.clear();
        p.DirAesFileName = TestEnvironment::win(m_dir.filePath(QStringLiteral("missing.txt")));
        ui.answer(UserInterface::No);
        QString v, result;
        // RAK is called directly for a missing file: result stays empty, and the one box has no
        // bit count, unlike a short file's box.
        RAK(p, v, result);
        QVERIFY(result.isEmpty());
        QCOMPARE(ui.requests().size(), 1);
        QVERIFY(!ui.requests().first().text.contains(QStringLiteral("bits.")));
    }
};

DORVAN_TEST_MAIN(TestKeyAcquisition)
#include "tst_keyacquisition.moc"
