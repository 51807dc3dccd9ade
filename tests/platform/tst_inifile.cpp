/*
 * Checks that IniFile reads and edits settings files in place, byte for byte, in the file's own
 * encoding and line breaks. Each test makes a Fixture, so the file lives alone in a fresh
 * temporary folder. It writes or copies the bytes, opens them through an IniFile, and compares
 * what the calls return and what the file holds afterwards. Faults scripts the failure of one
 * later file operation. cleanup clears it after every test so an unused fault never reaches the
 * next one. Paths go to IniFile in the form TestEnvironment::win gives, while the test itself
 * reads and writes the host path.
 */
#include "platform/Faults.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

Q_DECLARE_METATYPE(Faults::Op)

namespace {
// Builds UTF-16LE bytes with a byte order mark, low byte first for each UTF-16 code unit, so "A"
// gives the mark and then 0x41 0x00. A character outside the basic plane comes out as its two
// surrogate units, because QString iterates code units.
QByteArray utf16(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString golden(const QString& name)
{
    // Joins the test data folder given by the build with the ini subfolder and the file name.
    return QStringLiteral(DORVAN_TEST_DATA "/ini/") + name;
}

// One settings file in a fresh folder.
struct Fixture
{
    // A QTemporaryDir removes itself and its contents when the Fixture goes out of scope, so every
    // test starts from an empty folder.
    QTemporaryDir dir;
    QString host = dir.path() + QStringLiteral("/Dorvan7.ini");
    // host is the path the test reads and writes directly; win is the same file in the form
    // IniFile is given.
    QString win = TestEnvironment::win(host);

    QStringList entries() const
    {
        // Hidden and system entries are listed too, so any temporary or backup file left beside
        // the settings file makes the comparison against a single name fail.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, so a scripted fault that a test did not use up cannot fail
    // an unrelated call in the next test.
    void cleanup() { Faults::clear(); }

    // Edits change the one line of the key or add lines; every other byte stays, in the file's
    // own encoding and line breaks.
    void editsKeepEveryOtherByte_data()
    {
        // Each row names a pair of files in the data folder: name.ini is the input and
        // name.expected.ini holds the exact bytes expected after the edits.
        QTest::addColumn<QString>("name");
        QTest::newRow("UTF-16LE with mark, CR LF") << QStringLiteral("utf16");
        // A character that Windows-1252 lacks turns the file into UTF-16LE with a mark.
        QTest::newRow("ANSI becomes UTF-16LE") << QStringLiteral("ansi");
        QTest::newRow("UTF-8 without mark, LF, no final break") << QStringLiteral("utf8");
    }
    void editsKeepEveryOtherByte()
    {
        QFETCH(QString, name);
        Fixture fx;
        // A copy rather than a rewrite keeps the golden bytes, the mark and the line breaks
        // exactly as stored.
        QVERIFY(QFile::copy(golden(name + QStringLiteral(".ini")), fx.host));
        IniFile ini(fx.win);
        // Reading a non-ASCII value before any write shows that the file's encoding was detected
        // correctly.
        QCOMPARE(ini.readString(QStringLiteral("FOREIGN"), QStringLiteral("colour"), {}), QStringLiteral("Grün"));
        QCOMPARE(ini.readString(QStringLiteral("Program Options"), QStringLiteral("Tooltips"), QStringLiteral("x")),
                 QStringLiteral("0"));

        // The section is spelled in a different case from the file; the edit must land in the
        // existing section and keep the file's spelling.
        QCOMPARE(ini.writeString(QStringLiteral("program options"), QStringLiteral("LASTFILE"),
                                 QStringLiteral("C:\\x\\ñ.dvp")),
                 0u);
        QCOMPARE(ini.writeBool(QStringLiteral("PROGRAM OPTIONS"), QStringLiteral("ShowTop12"), true), 0u);
        QCOMPARE(ini.writeInteger(QStringLiteral("use"), QStringLiteral("runs"), 4), 0u);
        QCOMPARE(ini.writeString(QStringLiteral("Top Twelve"), QStringLiteral("Description1"), QStringLiteral("€uro")),
                 0u);
        QCOMPARE(ini.writeString(QStringLiteral("Top Twelve"), QStringLiteral("Profile1"), QStringLiteral("Ω.dvp")),
                 0u);
        // Byte-for-byte comparison: any change outside the edited or added lines, in encoding or
        // line breaks, fails here.
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 TestEnvironment::readFile(golden(name + QStringLiteral(".expected.ini"))));
        // A save must leave no temporary or extra file behind in the folder.
        QCOMPARE(fx.entries(), QStringList{"Dorvan7.ini"});

        // A second IniFile reads the file from disk again, so these checks prove the written bytes
        // decode back to the same text.
        IniFile again(fx.win);
        QCOMPARE(again.readString(QStringLiteral("top twelve"), QStringLiteral("profile1"), {}),
                 QStringLiteral("Ω.dvp"));
        QCOMPARE(again.readString(QStringLiteral("Program Options"), QStringLiteral("LastFile"), {}),
                 QStringLiteral("C:\\x\\ñ.dvp"));
        // Section names come back in file order with the file's own spelling, not the caller's.
        QCOMPARE(again.readSections(), (QStringList{"Program Options", "Foreign", "Use", "Top Twelve"}));
        // The new key ShowTop12 comes last, so keys that were not there before are added at the
        // end of their section.
        QCOMPARE(again.readSection(QStringLiteral("program options")),
                 (QStringList{"Splash", "LastFile", "Tooltips", "ShowTop12"}));
    }

    void plainAsciiFileStaysAnsi()
    {
        Fixture fx;
        // The file holds only ASCII and has no mark, so IniFile treats it as ANSI.
        TestEnvironment::writeFile(fx.host, "[A]\r\nx=1\r\n");
        IniFile ini(fx.win);
        QCOMPARE(ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("é€")), 0u);
        // Both characters fit the ANSI code page as one byte each, so the file stays ANSI instead
        // of turning into UTF-16.
        QCOMPARE(TestEnvironment::readFile(fx.host), QByteArray("[A]\r\nx=\xE9\x80\r\n"));
        QCOMPARE(IniFile(fx.win).readString(QStringLiteral("A"), QStringLiteral("x"), {}), QStringLiteral("é€"));
    }

    // A file without a mark keeps the encoding it was found in: UTF-8 stays UTF-8 though it
    // becomes plain ASCII for a while; ANSI stays ANSI while it can carry the text and reads back
    // as written, else it becomes UTF-16LE with a mark. Every value and key reads back as written.
    void encodingIsKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Each entry is split at its first equals sign into a key and a value, all written to
        // section [A].
        QTest::addColumn<QStringList>("writes"); // key=value, in order, in section [A]
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("UTF-8 through plain ASCII")
            << QByteArray("[A]\nx=\xC3\xA9\n") << QStringList{"x=1", "y=ü"} << QByteArray("[A]\nx=1\ny=\xC3\xBC\n");
        // Written as ANSI bytes, this value would later decode as UTF-8 and read back as a
        // different string, so the file is expected to become UTF-16LE instead.
        QTest::newRow("ANSI value that would read as UTF-8")
            << QByteArray("[A]\r\nx=1\r\n") << QStringList{"x=Ã©"} << utf16(QStringLiteral("[A]\r\nx=Ã©\r\n"));
        // An existing byte that is not valid UTF-8 shows the file is not UTF-8, so the same value
        // stays ANSI beside it.
        QTest::newRow("ANSI beside a foreign byte stays ANSI")
            << QByteArray("[A]\r\nx=\xFC\r\n") << QStringList{"y=Ã©"} << QByteArray("[A]\r\nx=\xFC\r\ny=\xC3\xA9\r\n");
        // A character the ANSI code page lacks forces UTF-16LE, and the old value is converted
        // along with it.
        QTest::newRow("ANSI value it lacks") << QByteArray("[A]\r\nx=\xFC\r\n") << QStringList{"y=Ω €"}
                                             << utf16(QStringLiteral("[A]\r\nx=ü\r\ny=Ω €\r\n"));
        // The same switch happens when only the key, not the value, needs the wider encoding.
        QTest::newRow("ANSI key it lacks")
            << QByteArray("[A]\r\nx=1\r\n") << QStringList{"Ω=2"} << utf16(QStringLiteral("[A]\r\nx=1\r\nΩ=2\r\n"));
    }
    void encodingIsKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, writes);
        QFETCH(QByteArray, expected);
        Fixture fx;
        TestEnvironment::writeFile(fx.host, file);
        IniFile ini(fx.win);
        for (const QString& w : writes) {
            const qsizetype eq = w.indexOf(u'=');
            // left(eq) is the key and mid(eq + 1) is the value, so "x=1" writes key x with value
            // 1.
            QCOMPARE(ini.writeString(QStringLiteral("A"), w.left(eq), w.mid(eq + 1)), 0u);
        }
        // The bytes on disk must match the expected encoding exactly, not just read back
        // correctly.
        QCOMPARE(TestEnvironment::readFile(fx.host), expected);
        IniFile again(fx.win);
        for (const QString& w : writes) {
            const qsizetype eq = w.indexOf(u'=');
            // A fresh IniFile re-decodes the file, so each value must survive the round trip
            // through its chosen encoding.
            QCOMPARE(again.readString(QStringLiteral("A"), w.left(eq), {}), w.mid(eq + 1));
        }
    }

    void oddFileEndsAreKept()
    {
        Fixture fx;
        // A header without a line break at the end, and a stray odd byte after the UTF-16 text.
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]")) + QByteArray("\x01"));
        IniFile ini(fx.win);
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")), 0u);
        // A line break is added after the unterminated header before the new key, and the stray
        // byte is left at the very end.
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[S]\r\nk=v\r\n")) + QByteArray("\x01"));

        // Lone CR line breaks are found and used for new lines.
        TestEnvironment::writeFile(fx.host, QByteArray("[A]\rx=1\r[B]\ry=2\r"));
        QCOMPARE(ini.writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3")), 0u);
        // The new key goes at the end of section A, before [B], and ends with the file's own lone
        // CR.
        QCOMPARE(TestEnvironment::readFile(fx.host), QByteArray("[A]\rx=1\rz=3\r[B]\ry=2\r"));
    }

    void newFileIsUtf16WithMark()
    {
        Fixture fx;
        // createEmpty writes only the byte order mark, so the file starts out as UTF-16LE.
        QCOMPARE(IniFile::createEmpty(fx.win), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host), QByteArray("\xFF\xFE"));
        IniFile ini(fx.win);
        QCOMPARE(ini.writeInteger(QStringLiteral("Use"), QStringLiteral("Runs"), -12), 0u);
        // The first write adds both the section heading and the key, with CR LF breaks.
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[Use]\r\nRuns=-12\r\n")));
        // createEmpty leaves an existing file alone.
        QCOMPARE(IniFile::createEmpty(fx.win), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[Use]\r\nRuns=-12\r\n")));

        // Without createEmpty the first write makes the same kind of file.
        QVERIFY(QFile::remove(fx.host));
        QCOMPARE(ini.writeBool(QStringLiteral("Use"), QStringLiteral("Flag"), false), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[Use]\r\nFlag=0\r\n")));
        // A folder that does not exist cannot be created into, and the expected code is
        // PathNotFound.
        QCOMPARE(IniFile::createEmpty(TestEnvironment::win(fx.dir.path() + QStringLiteral("/no/x.ini"))),
                 WinError::PathNotFound);
    }

    void missingFileSectionOrKeyGivesTheDefault()
    {
        Fixture fx;
        // No file exists at this path yet.
        IniFile missing(fx.win);
        QCOMPARE(missing.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("def")),
                 QStringLiteral("def"));
        QCOMPARE(missing.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), 7);
        QVERIFY(missing.readBool(QStringLiteral("S"), QStringLiteral("K"), true));
        QVERIFY(missing.readSections().isEmpty());
        QVERIFY(!missing.sectionExists(QStringLiteral("S")));
        // Deleting from a file that does not exist counts as success.
        QCOMPARE(missing.deleteKey(QStringLiteral("S"), QStringLiteral("K")), 0u);
        QCOMPARE(missing.eraseSection(QStringLiteral("S")), 0u);
        // Neither the reads nor the deletes create the file.
        QVERIFY(!QFile::exists(fx.host));

        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]\r\nEmpty=\r\n")));
        IniFile ini(fx.win);
        QCOMPARE(ini.readString(QStringLiteral("T"), QStringLiteral("Empty"), QStringLiteral("def")),
                 QStringLiteral("def"));
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Other"), QStringLiteral("def")),
                 QStringLiteral("def"));
        // A key that is present with an empty value returns an empty string, not the default.
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Empty"), QStringLiteral("def")), QString());
        QVERIFY(ini.valueExists(QStringLiteral("s"), QStringLiteral("EMPTY")));
        // An empty value is not an integer, so readInteger falls back to its default.
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("Empty"), 5), 5);

        // A path that names no drive reads defaults and refuses writes.
        IniFile nowhere(QStringLiteral("Q:\\x.ini"));
        QCOMPARE(nowhere.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // Only a nonzero code is checked here, not which error it is.
        QVERIFY(nowhere.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")) != 0u);
    }

    void namesMatchWithoutRegardToCase()
    {
        Fixture fx;
        // The second section puts blanks around its heading name, its key and its value.
        TestEnvironment::writeFile(
            fx.host, utf16(QStringLiteral("[Ärger Straße]\r\nKÖNIG=1\r\n[  Spaced  ]\r\n  Key  =  v w  \r\n")));
        IniFile ini(fx.win);
        QCOMPARE(ini.readString(QStringLiteral("ärger straße"), QStringLiteral("könig"), {}), QStringLiteral("1"));
        // Blanks around section names, keys and values are ignored when matching and trimmed from
        // the value.
        QCOMPARE(ini.readString(QStringLiteral("spaced"), QStringLiteral("KEY"), {}), QStringLiteral("v w"));
        // Case folding maps one character to one character, so ß never matches SS.
        QVERIFY(ini.sectionExists(QStringLiteral("ÄRGER STRASSE")) == false); // simple folding only
        QVERIFY(ini.sectionExists(QStringLiteral("ÄRGER STRAßE")));
        // A write keeps the file's spelling of the key.
        QCOMPARE(ini.writeInteger(QStringLiteral("ärger straße"), QStringLiteral("könig"), 2), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 utf16(QStringLiteral("[Ärger Straße]\r\nKÖNIG=2\r\n[  Spaced  ]\r\n  Key  =  v w  \r\n")));
    }

    void firstOfDuplicatesWins()
    {
        Fixture fx;
        // The file has k and K in [A], and a second heading [a] that differs only in case.
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nz=4\r\n")));
        IniFile ini(fx.win);
        // Of two keys that match without regard to case, the first one in the file wins.
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 1);
        // The later [a] heading is ignored entirely, so its key z is not found.
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("z"), 0), 0);
        // The duplicate K is not listed, and neither is z from the ignored heading.
        QCOMPARE(ini.readSection(QStringLiteral("a")), QStringList{"k"});
        QCOMPARE(ini.readSections(), QStringList{"A"});
        // The write goes to the first matching key; the duplicate lines stay untouched.
        QCOMPARE(ini.writeInteger(QStringLiteral("a"), QStringLiteral("K"), 9), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 utf16(QStringLiteral("[A]\r\nk=9\r\nK=2\r\n[a]\r\nk=3\r\nz=4\r\n")));
    }

    void deleteKeyAndEraseSection()
    {
        Fixture fx;
        // Comments and a blank line sit inside and around section A, and they must survive edits.
        const QString text = QStringLiteral("; top\r\n[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");
        TestEnvironment::writeFile(fx.host, utf16(text));
        IniFile ini(fx.win);
        // Deleting a key removes only its own line; the comment after it stays.
        QCOMPARE(ini.deleteKey(QStringLiteral("a"), QStringLiteral("X")), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 utf16(QStringLiteral("; top\r\n[A]\r\n; note\r\ny=2\r\n\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n")));
        QVERIFY(!ini.valueExists(QStringLiteral("A"), QStringLiteral("x")));
        // Erasing a section removes its heading and key lines; the blank line before it belongs to
        // A and stays.
        QCOMPARE(ini.eraseSection(QStringLiteral("b")), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 utf16(QStringLiteral("; top\r\n[A]\r\n; note\r\ny=2\r\n\r\n[C]\r\nc=1\r\n")));
        QCOMPARE(ini.readSections(), (QStringList{"A", "C"}));
        QVERIFY(!ini.sectionExists(QStringLiteral("B")));

        // A section with no key left counts as absent; its heading stays in the file and the list.
        QCOMPARE(ini.deleteKey(QStringLiteral("C"), QStringLiteral("c")), 0u);
        QVERIFY(!ini.sectionExists(QStringLiteral("C")));
        QCOMPARE(ini.readSections(), (QStringList{"A", "C"}));
        // The key goes after the section's last line that is not blank.
        QCOMPARE(ini.writeString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3")), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host),
                 utf16(QStringLiteral("; top\r\n[A]\r\n; note\r\ny=2\r\nz=3\r\n\r\n[C]\r\n")));
    }

    void valuesAreReadUpTo2047Characters()
    {
        Fixture fx;
        IniFile ini(fx.win);
        // The value is 2049 characters long, two more than a read returns.
        const QString longValue = QString(2046, QLatin1Char('a')) + QStringLiteral("bcd");
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("Long"), longValue), 0u);
        const QString back = ini.readString(QStringLiteral("S"), QStringLiteral("Long"), {});
        QCOMPARE(back.size(), 2047);
        // A read returns only the first 2047 characters.
        QCOMPARE(back, longValue.left(2047));
        // The file holds the whole text.
        QVERIFY(TestEnvironment::readFile(fx.host).contains(utf16(QStringLiteral("bcd")).mid(2)));
        // Half of a surrogate pair is never returned.
        const QString emoji = QString(2046, QLatin1Char('a')) + QStringLiteral("\U0001F600");
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("Emoji"), emoji), 0u);
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Emoji"), {}), emoji.left(2046));
    }

    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("stored");
        // A row expecting -99 means the stored text is not an integer and the default is returned.
        QTest::addColumn<int>("integer");  // read with default -99
        QTest::addColumn<bool>("boolean"); // read with default true
        QTest::newRow("decimal") << "42" << 42 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("two is true") << "2" << 2 << true;
        QTest::newRow("negative") << "-5" << -5 << true;
        QTest::newRow("plus sign") << "+7" << 7 << true;
        QTest::newRow("blanks around") << "  12  " << 12 << true;
        // Hexadecimal may be written with 0x, 0X or a dollar sign, in either case of digits.
        QTest::newRow("0x hexadecimal") << "0x1F" << 31 << true;
        QTest::newRow("0X hexadecimal") << "0X1f" << 31 << true;
        QTest::newRow("dollar hexadecimal") << "$10" << 16 << true;
        // Eight hexadecimal digits are taken as 32 bits and wrap into a signed int, so all bits
        // set gives -1.
        QTest::newRow("hexadecimal wraps") << "0xFFFFFFFF" << -1 << true;
        // More than 32 bits of hexadecimal is rejected, while decimal outside the int range is
        // rejected too.
        QTest::newRow("hexadecimal too long") << "0x100000000" << -99 << true;
        QTest::newRow("largest") << "2147483647" << 2147483647 << true;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1) << true;
        QTest::newRow("too large") << "2147483648" << -99 << true;
        QTest::newRow("trailing text") << "12abc" << -99 << true;
        QTest::newRow("word") << "yes" << -99 << true;
        QTest::newRow("fraction") << "1.5" << -99 << true;
        QTest::newRow("sign alone") << "-" << -99 << true;
        QTest::newRow("prefix alone") << "0x" << -99 << true;
        QTest::newRow("empty") << "" << -99 << true;
        QTest::newRow("leading zeros") << "007" << 7 << true;
    }
    void integersAndBooleans()
    {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        Fixture fx;
        // The stored text goes into a UTF-16 file as the value of key v in section S.
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]\r\nv=") + stored + QStringLiteral("\r\n")));
        IniFile ini(fx.win);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("v"), -99), integer);
        // A boolean is an integer read, where zero is false and any other number is true.
        QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("v"), true), boolean);
        if (integer == -99)
            QVERIFY(!ini.readBool(QStringLiteral("S"), QStringLiteral("v"), false));
    }

    void failedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<Faults::Op>("op");
        QTest::addColumn<int>("err");
        QTest::addColumn<quint32>("code");
        // Each row fails one file operation with an errno value and expects the matching WinError
        // code back from IniFile.
        QTest::newRow("write") << Faults::Op::Write << ENOSPC << WinError::DiskFull;
        QTest::newRow("flush") << Faults::Op::Flush << EIO << WinError::GenFailure;
        QTest::newRow("close") << Faults::Op::Close << EDQUOT << WinError::DiskQuotaExceeded;
        QTest::newRow("rename") << Faults::Op::Rename << EROFS << WinError::WriteProtect;
    }
    void failedWriteLeavesTheOldFile()
    {
        QFETCH(Faults::Op, op);
        QFETCH(int, err);
        QFETCH(quint32, code);
        Fixture fx;
        QVERIFY(QFile::copy(golden(QStringLiteral("utf16.ini")), fx.host));
        const QByteArray before = TestEnvironment::readFile(fx.host);
        IniFile ini(fx.win);
        QCOMPARE(ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 3);
        // failNth with 1 makes the next operation of that kind fail once.
        Faults::failNth(op, 1, err);
        // The failing operation's error is returned by the write.
        QCOMPARE(ini.writeInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 4), code);
        // The fault was used up, so this write succeeds and adds section New to the file.
        QCOMPARE(ini.writeString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v")), 0u);
        Faults::failNth(op, 1, err);
        // The same fault makes deleteKey fail, leaving New with k=v on disk.
        QCOMPARE(ini.deleteKey(QStringLiteral("New"), QStringLiteral("k")), code);
        Faults::clear();
        // The failed write is not kept in memory either, so the old value still reads.
        QCOMPARE(ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 3);
        // Erasing New removes exactly what the earlier write added, giving back the original
        // bytes.
        QCOMPARE(ini.eraseSection(QStringLiteral("New")), 0u);
        QCOMPARE(TestEnvironment::readFile(fx.host), before);
        // A failure at any step, even rename, leaves no temporary file behind.
        QCOMPARE(fx.entries(), QStringList{"Dorvan7.ini"});
    }

    // A group's writes reach the disk together at its outermost end; reads see them before.
    // A failed end leaves the file and drops them.
    void groupWritesOnceAtItsEnd()
    {
        Fixture fx;
        QVERIFY(QFile::copy(golden(QStringLiteral("utf16.ini")), fx.host));
        const QByteArray before = TestEnvironment::readFile(fx.host);
        IniFile ini(fx.win);
        // Groups nest; only the end of the outermost group writes the file.
        ini.beginGroup();
        QCOMPARE(ini.writeInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 4), 0u);
        ini.beginGroup();
        QCOMPARE(ini.writeString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v")), 0u);
        // The second write to the same key replaces the first, so only w reaches the disk.
        QCOMPARE(ini.writeString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("w")), 0u);
        // Ending the inner group returns 0 and writes nothing.
        QCOMPARE(ini.endGroup(), 0u);
        // Reads through the same IniFile already see the pending writes.
        QCOMPARE(ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 4);
        QCOMPARE(ini.readSection(QStringLiteral("New")), QStringList{"k"});
        // The file on disk is still unchanged at this point.
        QCOMPARE(TestEnvironment::readFile(fx.host), before);
        QCOMPARE(ini.endGroup(), 0u);
        {
            // A separate IniFile reads from disk, proving the outer endGroup wrote everything at
            // once.
            IniFile other(fx.win);
            QCOMPARE(other.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 4);
            QCOMPARE(other.readString(QStringLiteral("New"), QStringLiteral("k"), QString()), QStringLiteral("w"));
        }
        QCOMPARE(fx.entries(), QStringList{"Dorvan7.ini"});

        const QByteArray written = TestEnvironment::readFile(fx.host);
        ini.beginGroup();
        QCOMPARE(ini.writeInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 5), 0u);
        // The save at the end of the group fails at the rename step.
        Faults::failNth(Faults::Op::Rename, 1, EROFS);
        QCOMPARE(ini.endGroup(), WinError::WriteProtect);
        // The failed group's writes are dropped from memory too, so the value read is the last one
        // saved.
        QCOMPARE(ini.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 4);
        QCOMPARE(TestEnvironment::readFile(fx.host), written);
        QCOMPARE(fx.entries(), QStringList{"Dorvan7.ini"});
    }

    void unreadableFileIsNeverReplaced()
    {
        Fixture fx;
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]\r\nk=1\r\n")));
        IniFile ini(fx.win);
        // The open made while reading the file for the write is made to fail.
        Faults::failNth(Faults::Op::Open, 1, EACCES);
        // Since the current contents could not be read, the write is refused instead of replacing
        // the file with only the new key.
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("2")),
                 WinError::AccessDenied);
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[S]\r\nk=1\r\n")));
        // Once the file can be read again, its values are there.
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    }

    // A settings file far larger than any the program writes is not read (it would take
    // minutes) and, not read, is never replaced.
    void oversizedFileIsNeitherReadNorReplaced()
    {
        Fixture fx;
        const QByteArray text = utf16(QStringLiteral("[S]\r\nk=1\r\n"));
        TestEnvironment::writeFile(fx.host, text);
        QFile f(fx.host);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // resize extends the file past the limit; the original text stays at its start.
        QVERIFY(f.resize(TextFile::Limit::SettingsFile + 1)); // sparse: takes no room
        f.close();
        IniFile ini(fx.win);
        // readError reports why the file could not be read.
        QCOMPARE(ini.readError(), WinError::FileTooLarge);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 0);
        // A file that was not read is never rewritten.
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("2")),
                 WinError::FileTooLarge);
        // The size and the leading bytes are unchanged, so nothing was written.
        QCOMPARE(QFileInfo(fx.host).size(), TextFile::Limit::SettingsFile + 1);
        QVERIFY(TestEnvironment::readFile(fx.host).startsWith(text));
    }

    void readsSeeWritesOfOthers()
    {
        Fixture fx;
        // Both objects below start from the same file containing only the mark.
        QCOMPARE(IniFile::createEmpty(fx.win), 0u);
        IniFile first(fx.win);
        IniFile second(fx.win);
        QCOMPARE(second.readBool(QStringLiteral("S"), QStringLiteral("Flag"), false), false);
        // Same size, same second, possibly the same inode again: each change must still show.
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(first.writeBool(QStringLiteral("S"), QStringLiteral("Flag"), i % 2 == 0), 0u);
            // Each read uses the opposite of the expected value as its default, so a stale or
            // missing value fails the check.
            QCOMPARE(second.readBool(QStringLiteral("S"), QStringLiteral("Flag"), i % 2 != 0), i % 2 == 0);
        }
        // Writes from the second object must also reach the first.
        QCOMPARE(second.writeString(QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("v")), 0u);
        QCOMPARE(first.readSections(), (QStringList{"S", "T"}));

        // Another program rewrites the file in place.
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]\r\nFlag=1\r\nMore=2\r\n")));
        QCOMPARE(first.readInteger(QStringLiteral("S"), QStringLiteral("More"), 0), 2);
        QVERIFY(QFile::remove(fx.host));
        // Once the file is gone, reads give the default again.
        QCOMPARE(first.readInteger(QStringLiteral("S"), QStringLiteral("More"), 0), 0);
    }

    void writesThatWouldBreakTheFileAreRefusedOrMended()
    {
        Fixture fx;
        TestEnvironment::writeFile(fx.host, utf16(QStringLiteral("[S]\r\nk=1\r\n")));
        IniFile ini(fx.win);
        // A key with an equals sign, starting with a bracket or a semicolon, holding a line break,
        // or made only of blanks would read back as something else.
        for (const QString& key : {QStringLiteral("a=b"), QStringLiteral("[x]"), QStringLiteral(";c"),
                                   QStringLiteral("two\nlines"), QStringLiteral("  ")})
            QCOMPARE(ini.writeString(QStringLiteral("S"), key, QStringLiteral("v")), WinError::InvalidParameter);
        // A section name with a closing bracket would end its heading early.
        QCOMPARE(ini.writeString(QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v")),
                 WinError::InvalidParameter);
        // None of the refused writes changed the file.
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[S]\r\nk=1\r\n")));

        // A line break in a value must not smuggle in another key or section.
        QCOMPARE(ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[T]\nx=1")), 0u);
        // CR LF after a became one space, and the lone LF before x=1 became another.
        QCOMPARE(TestEnvironment::readFile(fx.host), utf16(QStringLiteral("[S]\r\nk=a [T] x=1\r\n")));
        QVERIFY(!ini.sectionExists(QStringLiteral("T")));
    }
};

DORVAN_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
