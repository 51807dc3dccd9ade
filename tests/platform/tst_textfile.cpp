/*
 * Checks TextFile's handling of text files. It covers sniffing the encoding from a mark or from
 * UTF-8 validity, encoding with a mark, splitting lines, and the Windows-1252 table in Cp1252. It
 * also covers access through Windows-style paths. The write tests centre on writeAtomically, which
 * writes a hidden temporary file beside the target and renames it over the target, so a failure
 * before the rename leaves the old file and no stray entry. Faults::failNth makes the nth call of
 * a chosen step fail with a given errno. runBeforeNth runs code just before a chosen call, which
 * lets a test stop a write between its close and its rename.
 */
#include "platform/Faults.h"
#include "platform/TemporaryMark.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(Faults::Op)

namespace {
// Includes hidden entries, so a leftover temporary whose name starts with a dot would show in the
// listings compared below.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Returns only the permission bits, or 0 when stat fails.
mode_t modeOf(const QString& hostPath)
{
    struct stat st;
    return ::stat(QFile::encodeName(hostPath).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Faults::clear(); }

    void decodeSniffsTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        // A mark decides the encoding outright. Without one, input that is valid UTF-8 gives Utf8,
        // while any invalid sequence sends the whole input to Windows1252, mapped byte by byte.
        QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE"
                                                     "A\0\xE9\0\xAC\x20",
                                                     8)
                                       << TextEncoding::Utf16LE << QStringLiteral("A\u00E9\u20AC");
        QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\0A\0\xE9\x20\xAC", 8) << TextEncoding::Utf16BE
                                       << QStringLiteral("A\u00E9\u20AC");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "A\xC3\xA9")
                                    << TextEncoding::Utf8Bom << QStringLiteral("A\u00E9");
        QTest::newRow("valid UTF-8 without mark")
            << QByteArray("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80") << TextEncoding::Utf8
            << QStringLiteral("Gr\u00FC\u00DF \u20AC \U0001F600");
        QTest::newRow("plain ASCII") << QByteArray("abc\r\n") << TextEncoding::Utf8 << QStringLiteral("abc\r\n");
        // Empty input counts as UTF-8 and decodes to an empty string.
        QTest::newRow("empty") << QByteArray() << TextEncoding::Utf8 << QString();
        QTest::newRow("invalid UTF-8 is Windows-1252") << QByteArray("Gr\xFCn \x80 \x9F") << TextEncoding::Windows1252
                                                       << QStringLiteral("Gr\u00FCn \u20AC \u0178");
        // An overlong form, an encoded surrogate, a sequence cut short and a code point past
        // U+10FFFF are all invalid UTF-8, so each of these rows falls back to Windows-1252.
        QTest::newRow("overlong form") << QByteArray("a\xC0\xAF") << TextEncoding::Windows1252
                                       << QStringLiteral("a\u00C0\u00AF");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xED\xA0\x80") << TextEncoding::Windows1252 << QStringLiteral("\u00ED\u00A0\u20AC");
        QTest::newRow("cut sequence at the end")
            << QByteArray("ok\xE2\x82") << TextEncoding::Windows1252 << QStringLiteral("ok\u00E2\u201A");
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << TextEncoding::Windows1252
                                       << QStringLiteral("\u00F4\u0090\u20AC\u20AC");
    }
    void decodeSniffsTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        // Seeded with Utf16BE, which only the UTF-16BE row expects, so decode must write the
        // detected encoding on every row.
        TextEncoding detected = TextEncoding::Utf16BE;
        QCOMPARE(TextFile::decode(bytes, &detected), text);
        QCOMPARE(detected, encoding);
    }

    void encodeWritesTheMark_data()
    {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        // The same text in each encoding: A, the euro sign and an emoji outside the BMP. UTF-16
        // writes the emoji as a surrogate pair and UTF-8 as four bytes.
        QTest::newRow("UTF-16LE") << TextEncoding::Utf16LE
                                  << QByteArray("\xFF\xFE"
                                                "A\0\xAC\x20=\xD8\0\xDE",
                                                10);
        QTest::newRow("UTF-16BE") << TextEncoding::Utf16BE << QByteArray("\xFE\xFF\0A\x20\xAC\xD8=\xDE\0", 10);
        QTest::newRow("UTF-8 with mark") << TextEncoding::Utf8Bom
                                         << QByteArray("\xEF\xBB\xBF"
                                                       "A\xE2\x82\xAC\xF0\x9F\x98\x80");
        QTest::newRow("UTF-8") << TextEncoding::Utf8 << QByteArray("A\xE2\x82\xAC\xF0\x9F\x98\x80");
        QTest::newRow("Windows-1252") << TextEncoding::Windows1252 << QByteArray("A\x80?");
    }
    void encodeWritesTheMark()
    {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        const QString text = QStringLiteral("A\u20AC\U0001F600");
        QCOMPARE(TextFile::encode(text, encoding), bytes);
        // Windows-1252 turns the emoji into '?', so that row cannot decode back to the same text
        // and skips the round trip.
        if (encoding != TextEncoding::Windows1252) {
            TextEncoding back;
            QCOMPARE(TextFile::decode(bytes, &back), text);
            QCOMPARE(back, encoding);
        }
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("no break") << QStringLiteral("a") << QStringList{"a"};
        // CR LF, LF and a lone CR each end a line, and a break at the very end starts no empty
        // line.
        QTest::newRow("final break starts no line") << QStringLiteral("a\r\n") << QStringList{"a"};
        QTest::newRow("mixed breaks") << QStringLiteral("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("empty lines kept") << QStringLiteral("\r\n\r\nx\n\n") << QStringList{"", "", "x", ""};
        // LF followed by CR is not a pair; it counts as two breaks with an empty line between
        // them.
        QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
        QTest::newRow("lone CR at the end") << QStringLiteral("a\r") << QStringList{"a"};
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(TextFile::splitLines(text), lines);
    }

    // Each of the 256 bytes decodes to one character and encodes back to the same byte, so no two
    // bytes share a character.
    void cp1252RoundTripsEveryByte()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        const QString text = Cp1252::toUnicode(all);
        QCOMPARE(text.size(), 256);
        QVERIFY(Cp1252::canEncode(text));
        QCOMPARE(Cp1252::fromUnicode(text), all);

        // Spot checks in the 0x80–0x9F block, where Windows-1252 differs from Latin-1, and at
        // 0xE9, where the two agree.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(text.at(0x8A), QChar(0x0160));
        QCOMPARE(text.at(0x99), QChar(0x2122));
        QCOMPARE(text.at(0x9F), QChar(0x0178));
        // The five bytes Windows leaves undefined come back as the C1 controls of equal value.
        for (const int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            QCOMPARE(text.at(b), QChar(b));
        QCOMPARE(text.at(0xE9), QChar(0xE9));
    }

    void cp1252TurnsTheUnmappableIntoQuestionMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Greek") << QStringLiteral("\u03A9mega") << QByteArray("?mega");
        QTest::newRow("C1 control that 0x80 does not carry") << QStringLiteral("\u0080") << QByteArray("?");
        // A surrogate pair yields one '?', and so does a lone surrogate.
        QTest::newRow("surrogate pair is one character") << QStringLiteral("a\U0001F600b") << QByteArray("a?b");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        QTest::newRow("mappable") << QStringLiteral("\u20AC\u0153\u00FF") << QByteArray("\x80\x9C\xFF");
    }
    void cp1252TurnsTheUnmappableIntoQuestionMarks()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp1252::fromUnicode(text), bytes);
        // canEncode is true exactly when fromUnicode needed no '?'; this check holds because no
        // row's text contains a literal '?'.
        QCOMPARE(Cp1252::canEncode(text), !bytes.contains('?'));
    }

    void readsThroughTheWindowsPath()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/in.txt");
        TestEnvironment::writeFile(file, QByteArray("\xFF\xFE"
                                                    "a\0\r\0\n\0b\0",
                                                    10));
        QStringList lines;
        TextEncoding enc;
        // readLines decodes by the UTF-16LE mark and then splits "a", CR LF, "b" into two lines.
        QCOMPARE(TextFile::readLines(TestEnvironment::win(file), lines, &enc), 0u);
        QCOMPARE(lines, (QStringList{"a", "b"}));
        QCOMPARE(enc, TextEncoding::Utf16LE);

        QByteArray bytes;
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(dir.path() + QStringLiteral("/none.txt")), bytes),
                 WinError::FileNotFound);
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(dir.path() + QStringLiteral("/no/none.txt")), bytes),
                 WinError::PathNotFound);
        // A folder named where a file is expected is refused with AccessDenied rather than read.
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(dir.path()), bytes), WinError::AccessDenied);
        // A FIFO where the file should be is refused at once, not waited on; so is a device
        // behind a link, which would never end.
        const QString fifo = dir.path() + QStringLiteral("/fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(fifo), bytes), WinError::NotAFile);
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(fifo), "x"), WinError::NotAFile);
        const QString zero = dir.path() + QStringLiteral("/zero");
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(zero), bytes), WinError::NotAFile);

        // A file larger than its kind's limit is refused before anything is read.
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(file), bytes, 10), 0u);
        QCOMPARE(bytes.size(), 10);
        QCOMPARE(TextFile::readLines(TestEnvironment::win(file), lines, nullptr, 9), WinError::FileTooLarge);
        QCOMPARE(TextFile::readBytes(TestEnvironment::win(file), bytes, 9), WinError::FileTooLarge);
        QVERIFY(bytes.isEmpty());
    }

    void namesMatchWithoutRegardToCaseWhenTheExactOneIsMissing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Sub")));
        const QString file = dir.path() + QStringLiteral("/Sub/Profile.dvp");
        TestEnvironment::writeFile(file, "old");
        // No entry matches SUB/PROFILE.DVP exactly, so each name on the way is found by a
        // case-insensitive match, for reading and writing alike.
        const QString other = TestEnvironment::win(dir.path() + QStringLiteral("/SUB/PROFILE.DVP"));
        QByteArray bytes;
        QCOMPARE(TextFile::readBytes(other, bytes), 0u);
        QCOMPARE(bytes, QByteArray("old"));
        QCOMPARE(TextFile::writeAtomically(other, "new"), 0u);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("new"));
        // Only the folder is matched here. The final listing shows that New.dvp is created inside
        // the existing Sub, with no new folder called sub.
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(dir.path() + QStringLiteral("/sub/New.dvp")), "n"), 0u);
        QCOMPARE(TestEnvironment::readFile(dir.path() + QStringLiteral("/Sub/New.dvp")), QByteArray("n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Sub"});
    }

    void writeUtf16LinesEndsEachLineWithCrLf()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/out.txt");
        // Each line, the empty one included, is followed by CR LF after a UTF-16LE mark: 2 + (2 +
        // 4) + (0 + 4) = 12 bytes.
        QCOMPARE(TextFile::writeUtf16Lines(TestEnvironment::win(file), {QStringLiteral("a"), QString()}), 0u);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("\xFF\xFE"
                                                             "a\0\r\0\n\0\r\0\n\0",
                                                             12));
    }

    void writeAtomicallyReplacesAndKeepsTheMode()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/f.txt");
        const QString win = TestEnvironment::win(file);

        // Reading the umask means setting it, so it is set and at once restored to learn which
        // mask a new file receives.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(TextFile::writeAtomically(win, "one"), 0u);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("one"));
        // A new file gets 0644 minus the umask; with a umask of 022 that is 0644.
        QCOMPARE(modeOf(file), static_cast<mode_t>(0644 & ~mask));

        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        // An existing file keeps its own mode, 0640, across the replace instead of taking the
        // default.
        QCOMPARE(TextFile::writeAtomically(win, "two"), 0u);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("two"));
        QCOMPARE(modeOf(file), static_cast<mode_t>(0640));

        // OwnerOnly forces 0600 even over an existing file with another mode.
        QCOMPARE(TextFile::writeAtomically(win, "secret", TextFile::Target::OwnerOnly), 0u);
        QCOMPARE(modeOf(file), static_cast<mode_t>(0600));
        // An empty write still replaces the file, leaving it empty with no temporary beside it.
        QCOMPARE(TextFile::writeAtomically(win, QByteArray()), 0u);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray());
        QCOMPARE(entries(dir.path()), QStringList{"f.txt"});
    }

    void writeAtomicallyRefusesWhatWindowsRefuses()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/ro.txt");
        TestEnvironment::writeFile(file, "old");
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
        // A read-only target gets AccessDenied and keeps its contents, even though a rename within
        // the writable folder would have been possible.
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(file), "new"), WinError::AccessDenied);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("old"));
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(dir.path() + QStringLiteral("/no/x.txt")), "new"),
                 WinError::PathNotFound);
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(dir.path()), "new"), WinError::AccessDenied);
        QCOMPARE(entries(dir.path()), QStringList{"ro.txt"});
    }

    void writeAtomicallyReplacesTheFileALinkNames()
    {
        QTemporaryDir dir;
        const QString real = dir.path() + QStringLiteral("/real.txt");
        const QString link = dir.path() + QStringLiteral("/link.txt");
        TestEnvironment::writeFile(real, "old");
        QVERIFY(QFile::link(real, link));
        // Writing through the link replaces the contents of the file it names and leaves the link
        // itself in place.
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(link), "new"), 0u);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(TestEnvironment::readFile(real), QByteArray("new"));
    }

    void failedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<Faults::Op>("op");
        QTest::addColumn<int>("err");
        QTest::addColumn<quint32>("code");
        // Each row makes the first call of one step fail with an errno and expects the matching
        // code; for example, ENOSPC on write becomes DiskFull.
        QTest::newRow("open") << Faults::Op::Open << EACCES << WinError::AccessDenied;
        QTest::newRow("write") << Faults::Op::Write << ENOSPC << WinError::DiskFull;
        QTest::newRow("flush") << Faults::Op::Flush << EIO << WinError::GenFailure;
        QTest::newRow("close") << Faults::Op::Close << EDQUOT << WinError::DiskQuotaExceeded;
        QTest::newRow("rename") << Faults::Op::Rename << EBUSY << WinError::SharingViolation;
    }
    void failedWriteLeavesTheOldFile()
    {
        QFETCH(Faults::Op, op);
        QFETCH(int, err);
        QFETCH(quint32, code);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/f.txt");
        TestEnvironment::writeFile(file, "the old contents");
        Faults::failNth(op, 1, err);
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(file), "new"), code);
        // Whichever step fails, the old contents and the folder listing are unchanged, so the
        // temporary is removed on every failure path.
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("the old contents"));
        QCOMPARE(entries(dir.path()), QStringList{"f.txt"});
    }

    // A write killed before its rename leaves its temporary file, which removeStaleTemporaries
    // takes away; never one whose writer still runs (between its close and its rename), nor a
    // user's file of the same form. Without user attributes the name's check stands for the mark.
    void staleTemporariesOfKilledWrites_data()
    {
        QTest::addColumn<bool>("marks");
        QTest::newRow("marks kept") << true;
        QTest::newRow("no user attributes") << false;
    }
    void staleTemporariesOfKilledWrites()
    {
        QFETCH(bool, marks);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/Dorvan7.ini");
        TestEnvironment::writeFile(file, "settings");
        // Mark fails with ENOTSUP, as it would on a file system without user attributes, so
        // temporaries go unmarked.
        if (!marks)
            Faults::failNth(Faults::Op::Mark, 1, ENOTSUP, true);
        // The child exits with status 0 just before its rename, as if it were killed there, and
        // leaves its temporary behind; status 1 would mean the rename was never reached.
        const pid_t child = ::fork();
        if (child == 0) {
            Faults::runBeforeNth(Faults::Op::Rename, 1, [] { ::_exit(0); });
            (void)TextFile::writeAtomically(TestEnvironment::win(file), "new");
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Exactly one temporary remains, and it is the killed child's.
        const QStringList killed = entries(dir.path()).filter(QStringLiteral(".tmp"));
        QCOMPARE(killed.size(), 1);
        // Two user files copy the child's temporary name form: one with a plain random part, and
        // one with a tagged random part but no mark attribute.
        const QString prefix = QStringLiteral(".Dorvan7.ini.%1-0-").arg(child, 0, 16);
        const QString untagged = prefix + QStringLiteral("abcd1234.tmp");
        const QString unmarked = prefix + TemporaryMark::taggedRandom() + QStringLiteral(".tmp");
        TestEnvironment::writeFile(dir.path() + u'/' + untagged, "the user's");
        TestEnvironment::writeFile(dir.path() + u'/' + unmarked, "the user's");

        // The sweep runs just before this write's own rename, while its temporary is closed and
        // waiting, so the sweep must leave a running writer's file alone.
        int removedMeanwhile = -1;
        Faults::runBeforeNth(Faults::Op::Rename, 1, [&] {
            removedMeanwhile = TextFile::removeStaleTemporaries(TestEnvironment::win(dir.path()));
        });
        QCOMPARE(TextFile::writeAtomically(TestEnvironment::win(file), "newer"), 0u);
        // With marks, only the child's file is removed (1). Without them the tagged name stands in
        // for the mark, so the unmarked user file goes as well (2), while the untagged one stays
        // in both cases.
        QCOMPARE(removedMeanwhile, marks ? 1 : 2);
        QCOMPARE(TestEnvironment::readFile(file), QByteArray("newer"));
        QStringList expected{QStringLiteral("Dorvan7.ini"), untagged};
        if (marks)
            expected.append(unmarked);
        expected.sort();
        QCOMPARE(entries(dir.path()), expected);
        // The target after the rename carries no mark attribute.
        QCOMPARE(::getxattr(QFile::encodeName(file).constData(), TemporaryMark::MarkName, nullptr, 0), -1);
    }
};

DORVAN_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
