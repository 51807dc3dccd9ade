/*
 * Runs the host layer's Windows-facing file services against real folders made under the system
 * temporary directory, one fresh folder per test slot. The services covered are listing with
 * masks, name checks, links, hiding of temporaries and claims, attributes, times, moves, creation
 * and deletion, case matching, the trash and disk space. The helpers turn a relative path into a
 * host path and, through win, into the Windows path the FileSystem calls take. Results are
 * compared as Windows error codes, where 0 is success. init and cleanup both call Faults::clear so
 * that a failure a slot sets up through Faults does not reach the next slot. Some slots fork a
 * child that a fault hook ends partway through a rename, then check what it left behind.
 */
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/HostFile.h"
#include "platform/NameClaim.h"
#include "platform/RunFolders.h"
#include "platform/TemporaryMark.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using TestEnvironment::win;

// The file services of the host layer on real temporary folders, reached through their
// Windows paths ("C:" is "/").
class TestFileSystem : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Joins relative onto the folder's path with '/'. An empty relative gives the folder itself
    // with no trailing slash, which the skipped-entry checks use as a prefix once '/' is added.
    QString host(const QString& relative = {}) const
    {
        return relative.isEmpty() ? m_dir->path() : m_dir->path() + QLatin1Char('/') + relative;
    }
    // The Windows path of the same place: winOf() is the test folder, and winOf("a") is its entry
    // a.
    QString winOf(const QString& relative = {}) const { return win(host(relative)); }

    // QVERIFY and QCOMPARE return from this helper only, but a failure still marks the running
    // test as failed.
    void writeFile(const QString& relative, const QByteArray& contents)
    {
        QFile f(host(relative));
        // WriteOnly truncates, so rewriting a name replaces its contents, as the "written" claim
        // row relies on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(contents), contents.size());
    }
    // Gives the text "<missing>" when the file cannot be opened, so a test can tell an absent file
    // from an empty one; the claim tests rely on this.
    QByteArray readFile(const QString& relative)
    {
        QFile f(host(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Creates a file whose name is given as raw host bytes.
    static void touchRaw(const QByteArray& path)
    {
        // A POSIX open passes the bytes through unchanged, so names that Qt's name encoding could
        // not carry are still made exactly.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY2(fd >= 0, path.constData());
        ::close(fd);
    }
    // Checks whether this file system takes user extended attributes: true only if setxattr on a
    // scratch file returns 0. The scratch file is removed in either case.
    bool userXattrsWork()
    {
        writeFile(QStringLiteral("probe"), "p");
        const QByteArray p = QFile::encodeName(host(QStringLiteral("probe")));
        // Any nonzero result, including ENOTSUP on file systems without user attributes, counts as
        // refusal.
        const bool ok = ::setxattr(p.constData(), "user.probe", "1", 1, 0) == 0;
        QFile::remove(host(QStringLiteral("probe")));
        return ok;
    }
    // Sorted, so that comparisons do not depend on the order of the listing.
    QStringList names(const QList<FindRecord>& records)
    {
        QStringList out;
        for (const FindRecord& r : records)
            out << r.name;
        out.sort();
        return out;
    }
    // Lists the test's folder into `records` as a run that writes there does, leaving out its own
    // temporary files: the names left out.
    QStringList listHidingTemporaries(QList<FindRecord>& records)
    {
        // Filled by findEntries with the names it hides; it is returned while records holds what
        // stays listed.
        QStringList temporaries;
        FindOptions options;
        options.hideTemporary = true;
        options.temporaries = &temporaries;
        // QCOMPARE expands to a bare return, which compiles only in a void function, so it runs
        // inside a lambda here while the helper still returns the list.
        [&] { QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records, nullptr, options), 0u); }();
        return temporaries;
    }

private slots:
    // Runs before each test slot, so every slot and every data row starts with an empty folder and
    // no set faults.
    void init()
    {
        Faults::clear();
        // The XXXXXX is filled in by QTemporaryDir to give a unique folder under the system
        // temporary path.
        m_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fs-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }
    // Deleting the QTemporaryDir removes the folder and everything left in it, because
    // auto-removal is on by default.
    void cleanup()
    {
        Faults::clear();
        delete m_dir;
        m_dir = nullptr;
    }

    // The same six entries are listed under each mask. The first row shows that "*.*" also matches
    // names without a dot, and "*." matches only names without one, including the folder sub.
    void masks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("*.* lists names without dot")
            << "*.*" << QStringList{"B.TXT", "README", "a.txt", "c.doc", "sub", "x"};
        // Matching ignores case: "*.txt" finds both a.txt and B.TXT.
        QTest::newRow("*.txt folds case") << "*.txt" << QStringList{"B.TXT", "a.txt"};
        QTest::newRow("? one character") << "?" << QStringList{"x"};
        QTest::newRow("*. names without dot") << "*." << QStringList{"README", "sub", "x"};
        QTest::newRow("exact name, other case") << "readme" << QStringList{"README"};
        QTest::newRow("nothing matches") << "*.zip" << QStringList{};
    }
    // Makes five files and a folder, lists them through the mask, and compares the sorted names
    // with the row.
    void masks()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, expected);
        for (const char* n : {"README", "a.txt", "B.TXT", "c.doc", "x"})
            writeFile(QString::fromLatin1(n), "data");
        QVERIFY(QDir(host()).mkdir(QStringLiteral("sub")));
        QList<FindRecord> records;
        // A trailing backslash on the folder path is accepted the same way as the bare folder
        // path.
        QCOMPARE(FileSystem::findEntries(winOf() + QLatin1Char('\\'), Wildcard(mask), records), 0u);
        QCOMPARE(names(records), expected);
    }

    // A folder whose entries take many reads of the kernel's listing: each name once, none lost
    // where one read ends and the next begins.
    void largeFolderListedWhole()
    {
        // The names are zero-padded to five digits, for example 7 gives "00007-a-name-…", so
        // sorting the strings gives the order of creation.
        QStringList expected;
        for (int i = 0; i < 3000; ++i) {
            const QString name =
                QStringLiteral("%1-a-name-long-enough-to-fill-the-listing-quickly.txt").arg(i, 5, 10, QLatin1Char('0'));
            // Each name is about 58 bytes, so 3000 entries need many reads of the listing.
            touchRaw(QFile::encodeName(host(name)));
            expected << name;
        }
        expected.sort();
        QList<FindRecord> records;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records), 0u);
        // Sorted equality shows that no name is missing or listed twice.
        QCOMPARE(names(records), expected);
    }

    // Checks that a listing fills each record's size, times and attributes from the entry it
    // finds.
    void recordFacts()
    {
        writeFile(QStringLiteral("five.bin"), "12345");
        writeFile(QStringLiteral(".hidden"), "");
        writeFile(QStringLiteral("locked"), "x");
        QVERIFY(QDir(host()).mkdir(QStringLiteral("folder")));
        // Owner read only, with no write permission, is what the listing reports as ReadOnly.
        QVERIFY(QFile::setPermissions(host(QStringLiteral("locked")), QFile::ReadOwner));
        // utimensat takes the access time first and the modification time second. So five.bin gets
        // access time 1000000000 s and write time 1600000000 s plus 123456700 ns.
        const timespec times[2] = {{1000000000, 0}, {1600000000, 123456700}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(host(QStringLiteral("five.bin"))).constData(), times, 0), 0);

        QList<FindRecord> records;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records), 0u);
        // Exactly the four entries made here: "." and ".." are not listed.
        QCOMPARE(records.size(), 4);
        for (const FindRecord& r : records) {
            if (r.name == QLatin1String("five.bin")) {
                QCOMPARE(r.size, quint64(5));
                QCOMPARE(r.lastWriteTime, FileTime::fromUnix(1600000000, 123456700));
                QCOMPARE(r.lastAccessTime, FileTime::fromUnix(1000000000, 0));
                // No exact creation time is set, so the test only checks that one is filled in.
                QVERIFY(r.creationTime != 0);
                // A plain file with no other marks reports Archive alone.
                QCOMPARE(r.attributes, FileAttribute::Archive);
            } else if (r.name == QLatin1String(".hidden")) {
                // A leading dot makes the entry Hidden as well as Archive.
                QCOMPARE(r.attributes, FileAttribute::Hidden | FileAttribute::Archive);
            } else if (r.name == QLatin1String("locked")) {
                QCOMPARE(r.attributes, FileAttribute::ReadOnly | FileAttribute::Archive);
            } else {
                // Whatever is not one of the three files must be the folder, whose size is
                // reported as 0.
                QCOMPARE(r.name, QStringLiteral("folder"));
                QVERIFY(r.isDirectory());
                QCOMPARE(r.size, quint64(0));
            }
        }
        // The single-object call agrees with the listing.
        FindRecord one;
        // getInfo on one object must give the same name, time and size as the listing did.
        QCOMPARE(FileSystem::getInfo(winOf(QStringLiteral("five.bin")), one), 0u);
        QCOMPARE(one.name, QStringLiteral("five.bin"));
        QCOMPARE(one.lastWriteTime, FileTime::fromUnix(1600000000, 123456700));
        QCOMPARE(one.size, quint64(5));
    }

    // Five names that are not valid Windows names, plus a named pipe, are put beside one valid
    // file. Only the valid file is listed, and each of the others is reported as skipped with a
    // reason and a code.
    void namesWindowsCannotCarryAreSkipped()
    {
        const QByteArray base = QFile::encodeName(host()) + '/';
        writeFile(QStringLiteral("good.txt"), "g");
        touchRaw(base + "back\\slash");
        touchRaw(base + "trailing.");
        touchRaw(base + "trailing ");
        // A byte sequence that is not valid UTF-8, so the name cannot be decoded.
        touchRaw(base + "bad\xff\xfe");
        touchRaw(base + "ctrl\x01");
        // A named pipe has a valid name but is a special file, so it is skipped for a different
        // reason.
        QCOMPARE(::mkfifo((base + "pipe").constData(), 0600), 0);

        QList<FindRecord> records;
        QList<SkippedEntry> skipped;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records, &skipped), 0u);
        QCOMPARE(names(records), QStringList{QStringLiteral("good.txt")});
        // Six in all: five invalid names and the pipe.
        QCOMPARE(skipped.size(), 6);
        int invalid = 0;
        for (const SkippedEntry& s : skipped) {
            // Each skipped entry carries its full host path inside the test folder, not just its
            // name.
            QVERIFY2(s.hostPath.startsWith(host() + QLatin1Char('/')), qPrintable(s.hostPath));
            if (s.reason == SkippedEntry::Reason::InvalidName) {
                QCOMPARE(s.code, WinError::InvalidName);
                ++invalid;
            } else {
                QCOMPARE(s.reason, SkippedEntry::Reason::Special);
                QCOMPARE(s.hostPath, host(QStringLiteral("pipe")));
                QCOMPARE(s.code, WinError::NotSupported);
            }
        }
        QCOMPARE(invalid, 5);
        // Without a list to report to, the entries are still left out.
        records.clear();
        // Passing no skipped list still leaves the bad entries out; only good.txt is listed.
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records), 0u);
        QCOMPARE(records.size(), 1);
        // Qt cannot name these for the clean-up.
        for (const char* n : {"back\\slash", "trailing.", "trailing ", "bad\xff\xfe", "ctrl\x01"})
            QCOMPARE(::unlink((base + n).constData()), 0);
    }

    // Each row pairs raw name bytes with the expected verdict. The later rows put controls,
    // backslashes and UTF-8 at different places in names of 16 or more bytes.
    void windowsNameRule_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray("a.txt") << true;
        QTest::newRow("UTF-8 letters") << QByteArray("\xc3\xa9t\xc3\xa9") << true;
        QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x98\x80") << true;
        // A colon is accepted by this check, unlike a backslash or a control character.
        QTest::newRow("colon is allowed here") << QByteArray("a:b") << true;
        // An overlong encoding and an encoded surrogate are not valid UTF-8, so both are refused.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("truncated sequence") << QByteArray("a\xc3") << false;
        QTest::newRow("tab") << QByteArray("a\tb") << false;
        // A name made only of dots is refused, as is the empty name in the next row.
        QTest::newRow("only dots") << QByteArray("...") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("backslash") << QByteArray("a\\b") << false;
        QTest::newRow("trailing space") << QByteArray("a ") << false;
        QTest::newRow("trailing dot after UTF-8") << QByteArray("\xc3\xa9.") << false;
        // DEL (0x7f) is accepted, while controls below 0x20 such as tab, 0x01 and 0x1f are
        // refused.
        QTest::newRow("DEL is allowed") << QByteArray("a\x7f") << true;
        QTest::newRow("control before UTF-8") << QByteArray("a\x01\xc3\xa9") << false;
        QTest::newRow("UTF-8 after a long ASCII run") << QByteArray("abcdefghijklmnop\xc3\xa9.txt") << true;
        QTest::newRow("invalid byte at the end") << QByteArray("abcdefghijklmnop\xff") << false;
        QTest::newRow("long and plain") << QByteArray("Budget report 2024 (final) ~ copy.xlsx") << true;
        QTest::newRow("control in a long name") << QByteArray("abcdefghij\x1fklmnop") << false;
        QTest::newRow("backslash in a long name") << QByteArray("abcdefgh\\ijklmnop") << false;
        // Puts the backslash at index 7, the last byte of the first eight.
        QTest::newRow("backslash last of eight") << QByteArray("abcdefg\\ijklmnop") << false;
        // The literal is split because "\x1fbcdef…" would otherwise be read as one long hex
        // escape; b to f are hex digits.
        QTest::newRow("unit separator first") << QByteArray("\x1f"
                                                            "bcdefghijklmnop")
                                              << false;
        // Puts the edge bytes space, '~', DEL, '[' and '`' in the first eight bytes; all of them
        // are accepted.
        QTest::newRow("space and DEL in eight") << QByteArray(" ~\x7f]^_`[rest") << true;
        // Split for the same reason: 'd', 'e' and 'f' after "\xa9" would otherwise extend the hex
        // escape.
        QTest::newRow("UTF-8 within eight") << QByteArray("abc\xc3\xa9"
                                                          "defgh")
                                            << true;
    }
    // The listing decodes each name and checks it in one pass: the same verdict, and the same
    // text as the UTF-8 decoder gives.
    void windowsNameRule()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, valid);
        // isWindowsName gives the verdict alone; decodeName must give the same verdict and also
        // fill text.
        QCOMPARE(FileSystem::isWindowsName(name.constData(), size_t(name.size())), valid);
        // text starts with other contents to show that decodeName overwrites it even when the name
        // is refused. For the empty row it must end up empty.
        QString text(QStringLiteral("left over"));
        QCOMPARE(FileSystem::decodeName(name.constData(), size_t(name.size()), text), valid);
        // The decoded text must equal Qt's UTF-8 decoding of the same bytes, whether the name was
        // accepted or refused.
        QCOMPARE(text, QString::fromUtf8(name));
    }

    // Every ASCII byte at every place of a name long enough to be checked a word at a time.
    void windowsNameRuleEveryAsciiByte()
    {
        // Tries each byte from 0x01 to 0x7f at each of the 17 places; 0 is left out.
        for (int c = 1; c < 0x80; ++c) {
            for (int at = 0; at < 17; ++at) {
                QByteArray name("abcdefghijklmnopq");
                name[at] = char(c);
                QString text;
                // No fixed verdict is expected: the decoder and the checker must agree with each
                // other on each of the 2159 names.
                const bool valid = FileSystem::decodeName(name.constData(), size_t(name.size()), text);
                QCOMPARE(valid, FileSystem::isWindowsName(name.constData(), size_t(name.size())));
                // ASCII decodes the same under Latin-1 and UTF-8, so Latin-1 gives the expected
                // text even when the name is refused.
                QCOMPARE(text, QString::fromLatin1(name));
            }
        }
    }

    // Covers symbolic links: a link to a file is listed as its target, while a link to a folder
    // and a broken link are skipped with their reasons. Deleting any of the three removes only the
    // link.
    void links()
    {
        QVERIFY(QDir(host()).mkpath(QStringLiteral("real/inner")));
        writeFile(QStringLiteral("real/inner/deep.txt"), "deep");
        writeFile(QStringLiteral("target.txt"), "0123456789");
        QVERIFY(QFile::link(host(QStringLiteral("real")), host(QStringLiteral("dirlink"))));
        QVERIFY(QFile::link(host(QStringLiteral("target.txt")), host(QStringLiteral("filelink.txt"))));
        QVERIFY(QFile::link(host(QStringLiteral("nowhere")), host(QStringLiteral("broken"))));

        QList<FindRecord> records;
        QList<SkippedEntry> skipped;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), records, &skipped), 0u);
        // dirlink and broken are left out; filelink.txt is listed beside target.txt.
        QCOMPARE(names(records), (QStringList{"filelink.txt", "real", "target.txt"}));
        for (const FindRecord& r : records)
            if (r.name == QLatin1String("filelink.txt")) // read as the file it points to
                QCOMPARE(r.size, quint64(10));
        // The two skipped entries are the link to a folder and the broken link.
        QCOMPARE(skipped.size(), 2);
        for (const SkippedEntry& s : skipped) {
            if (s.hostPath == host(QStringLiteral("dirlink"))) {
                QCOMPARE(s.reason, SkippedEntry::Reason::LinkToDirectory);
            } else {
                QCOMPARE(s.hostPath, host(QStringLiteral("broken")));
                QCOMPARE(s.reason, SkippedEntry::Reason::BrokenLink);
                // A broken link is reported with FileNotFound, the code for a target that is not
                // there.
                QCOMPARE(s.code, WinError::FileNotFound);
            }
        }
        // Listed without the folders' facts: the same entries, the link to a folder still
        // left out, the folder still a folder.
        FindOptions namesOnly;
        // Turns off reading the folders' facts for this listing; the checks below show that the
        // same names are still listed and skipped.
        namesOnly.folderFacts = false;
        QList<FindRecord> quick;
        QList<SkippedEntry> quickSkipped;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(), quick, &quickSkipped, namesOnly), 0u);
        QCOMPARE(names(quick), names(records));
        QCOMPARE(quickSkipped.size(), 2);
        for (const FindRecord& r : quick)
            QCOMPARE(r.isDirectory(), r.name == QLatin1String("real"));

        // Deleting a link removes the link, never its target.
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("filelink.txt"))), 0u);
        // The target's ten bytes are still there after its link was deleted.
        QCOMPARE(readFile(QStringLiteral("target.txt")), QByteArray("0123456789"));
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dirlink"))), 0u);
        // The folder's contents survive deleting the link to it.
        QCOMPARE(readFile(QStringLiteral("real/inner/deep.txt")), QByteArray("deep"));
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("broken"))), 0u);
        // QFileInfo::exists follows links and is false for a broken link that is still present, so
        // isSymLink checks that the link itself is gone.
        QVERIFY(!QFileInfo::exists(host(QStringLiteral("broken"))) && !QFileInfo(host("broken")).isSymLink());
    }

    // Only a leftover that carries the copy pipeline's mark is hidden; files of the same form
    // that a user made, with or without a valid check, are listed. Where the file system keeps
    // no marks, the name's check alone tells.
    void temporaryFilesCanBeHidden_data()
    {
        // Each row runs the same check with marking working or made to fail.
        QTest::addColumn<bool>("marks");
        QTest::newRow("marks kept") << true;
        QTest::newRow("no user attributes") << false;
    }
    // Hides a leftover the pipeline made and lists the user-made names of the same form. Without
    // marks, tagged is hidden too, because its check is taken as the mark.
    void temporaryFilesCanBeHidden()
    {
        QFETCH(bool, marks);
        // Makes marking fail with ENOTSUP, as on a file system without user attributes.
        if (!marks)
            Faults::failNth(Faults::Op::Mark, 1, ENOTSUP, true);
        HostFile killed;
        QString killedPath;
        // A temporary made by HostFile the way the pipeline makes one; it is closed and left
        // behind.
        QCOMPARE(killed.createTemporary(winOf(), killedPath), 0u);
        QCOMPARE(killed.close(), 0u);
        // The leftover's bare name is the part after the last backslash of its Windows path.
        const QString leftover = killedPath.mid(killedPath.lastIndexOf(u'\\') + 1);
        // A name that passes the check but was written by the test, so it carries no mark.
        const QString tagged = TemporaryMark::taggedName("~dvtmpCpy");
        writeFile(tagged, "");
        writeFile(QStringLiteral("~dvtmpCpyabcdefgh.tmp"), "");
        writeFile(QStringLiteral("keep.txt"), "");
        QList<FindRecord> records;
        QStringList temporaries = listHidingTemporaries(records);
        // Cleared right after the listing so the set failure does not affect anything that
        // follows.
        Faults::clear();
        QStringList listed = names(records);
        listed.sort();
        QStringList expected{QStringLiteral("keep.txt"), QStringLiteral("~dvtmpCpyabcdefgh.tmp")};
        // With marks kept, tagged has no mark and stays listed.
        if (marks)
            expected.append(tagged);
        expected.sort();
        QCOMPARE(listed, expected);
        QStringList hidden{leftover};
        // Without marks, tagged's name alone counts, so it is hidden with the real leftover.
        if (!marks)
            hidden.append(tagged);
        hidden.sort();
        temporaries.sort();
        QCOMPARE(temporaries, hidden);
    }

    // A rename through a claim killed between the claim and the rename (the fault seam ends the
    // process there) leaves the claim, an empty file under the target's name, and its note. A
    // listing leaves both out and the cleanup of leftovers removes both, so that the name is free
    // for the copy again. The file under that name is not taken for the claim once it cannot be
    // one: written to, or stamped before the note was written (a user's file made before the
    // rename began) or long after it; then it is listed and stays, and only the note goes. A claim
    // the file system stamps a second or more after its note (a rename held up between the two)
    // is still the claim. A note still held (a rename going on) leaves its claim alone. A claim
    // that cannot be removed (a disk gone read-only) is named with the reason, and keeps its note.
    // Without user attributes the note's name stands for its mark.
    void claimLeftByAKill_data()
    {
        // marks chooses whether marking works. then names what happens to z after the kill, and
        // claim says whether z is still taken for the claim.
        QTest::addColumn<bool>("marks");
        QTest::addColumn<QString>("then"); // what happens to the target after the kill
        QTest::addColumn<bool>("claim");   // the target still taken for the claim
        QTest::newRow("left as it is") << true << QString() << true;
        QTest::newRow("left as it is, no user attributes") << false << QString() << true;
        QTest::newRow("written to") << false << QStringLiteral("written") << false;
        QTest::newRow("stamped before the note") << false << QStringLiteral("older") << false;
        QTest::newRow("stamped long after the note") << false << QStringLiteral("later") << false;
        QTest::newRow("made a second after the note") << true << QStringLiteral("made late") << true;
        QTest::newRow("note held by a rename going on") << true << QStringLiteral("held") << false;
        QTest::newRow("claim that cannot be removed") << true << QStringLiteral("unremovable") << true;
    }
    // A child process starts renameByClaim from x to z and is ended at the first Close, leaving x,
    // an empty z and a note. The parent applies the row's change to z, then checks the listing and
    // removeStaleTemporary. Where z is still the claim, it checks that a new rename to z goes
    // through.
    void claimLeftByAKill()
    {
        QFETCH(bool, marks);
        QFETCH(QString, then);
        QFETCH(bool, claim);
        if (!marks)
            Faults::failNth(Faults::Op::Mark, 1, ENOTSUP, true);
        writeFile(QStringLiteral("x"), "x");
        const QByteArray x = QFile::encodeName(host(QStringLiteral("x")));
        const QByteArray z = QFile::encodeName(host(QStringLiteral("z")));
        const bool late = then == QLatin1String("made late");
        // The child ends with 0 only through the Close hook. Reaching _exit(1) means the rename
        // finished without being cut short, which the parent's status check catches.
        const pid_t child = ::fork();
        if (child == 0) {
            if (late) // the claim is made after this pause, the note before it
                Faults::runBeforeNth(Faults::Op::Open, 1, [] { ::usleep(1'050'000); });
            Faults::runBeforeNth(Faults::Op::Close, 1, [] { ::_exit(0); });
            (void)FileSystem::detail::renameByClaim(x.constData(), z.constData());
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Confirms the child was ended by the hook and not by a crash or a full rename.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // z exists and is empty, not "<missing>": the claim was made before the kill.
        QCOMPARE(readFile(QStringLiteral("z")), QByteArray());
        QStringList files = QDir(host()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // x, the claim z and the note; Hidden is passed so a note named with a leading dot is
        // counted too.
        QCOMPARE(files.size(), 3);
        files.removeAll(QStringLiteral("x"));
        files.removeAll(QStringLiteral("z"));
        QCOMPARE(files.size(), 1); // the note
        const QString note = files.first();
        QVERIFY(NameClaim::isNoteName(note));

        struct stat noted, made;
        QCOMPARE(::stat(QFile::encodeName(host(note)).constData(), &noted), 0);
        QCOMPARE(::stat(z.constData(), &made), 0);
        if (late)
            QVERIFY(made.st_mtim.tv_sec > noted.st_mtim.tv_sec);
        // Sets both times of z to the note's write second plus the offset, with no nanoseconds.
        // For example, stamp(-1) puts z one second before the note.
        const auto stamp = [&](qint64 seconds) {
            const timespec times[2] = {{noted.st_mtim.tv_sec + seconds, 0}, {noted.st_mtim.tv_sec + seconds, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, z.constData(), times, 0), 0);
        };
        // Holding the note open lets the "held" row take a lock on it. The guard closes it on
        // every exit from this slot, including the early return.
        const int holder = ::open(QFile::encodeName(host(note)).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        const auto release = qScopeGuard([holder] { ::close(holder); });
        if (then == QLatin1String("written"))
            writeFile(QStringLiteral("z"), "the user's");
        else if (then == QLatin1String("older"))
            stamp(-1);
        else if (then == QLatin1String("later"))
            stamp(NameClaim::ClaimSpanSeconds + 1);
        else if (then == QLatin1String("held"))
            QCOMPARE(::flock(holder, LOCK_EX), 0);

        QList<FindRecord> records;
        const QStringList temporaries = listHidingTemporaries(records);
        QCOMPARE(names(records),
                 claim ? QStringList{QStringLiteral("x")} : QStringList({QStringLiteral("x"), QStringLiteral("z")}));
        // The note is hidden in every row, whether or not z is still taken for the claim.
        QCOMPARE(temporaries, QStringList{note});

        QString claimed;
        const bool held = then == QLatin1String("held");
        const bool stuck = then == QLatin1String("unremovable");
        // Only the first remove fails with EROFS, as on a disk that has gone read-only.
        if (stuck)
            Faults::failNth(Faults::Op::Remove, 1, EROFS);
        const quint32 readOnly = WinError::fromErrno(EROFS);
        quint32 claimCode = 0;
        // held gives SharingViolation, stuck gives EROFS turned into its Windows code, and every
        // other row gives Success.
        const quint32 expected = held ? WinError::SharingViolation : stuck ? readOnly : WinError::Success;
        QCOMPARE(HostFile::removeStaleTemporary(host(), note, &claimed, &claimCode), expected);
        // The claim's name is reported whenever z is taken for the claim, including when it could
        // not be removed.
        QCOMPARE(claimed, claim ? QStringLiteral("z") : QString());
        QCOMPARE(claimCode, stuck ? readOnly : 0u);
        files = QDir(host()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The failed removal keeps the claim and its note, so three files remain and z is still
        // empty.
        if (stuck) { // the claim and its note stay
            QCOMPARE(files.size(), 3);
            QCOMPARE(readFile(QStringLiteral("z")), QByteArray());
            return;
        }
        if (held)
            QCOMPARE(files.size(), 3);
        else
            QCOMPARE(files, claim ? QStringList{QStringLiteral("x")}
                                  : QStringList({QStringLiteral("x"), QStringLiteral("z")}));
        QCOMPARE(readFile(QStringLiteral("z")),
                 claim ? QByteArray("<missing>") : QByteArray(then == QLatin1String("written") ? "the user's" : ""));
        if (!claim)
            return;
        // The name is free: the rename goes through, and leaves no note.
        QCOMPARE(FileSystem::detail::renameByClaim(x.constData(), z.constData()), 0);
        // The finished rename leaves z alone in the folder, with no note.
        QCOMPARE(QDir(host()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("z")});
        QCOMPARE(readFile(QStringLiteral("z")), QByteArray("x"));
    }

    // While a run holds its folders, one note serves the renames through a claim in a folder and
    // goes when the run lets its folders go; the folder's renames then go to a claim at once.
    void oneNotePerFolderWhileARunGoes()
    {
        // Lists only the notes in the test folder, found by their names.
        const auto notes = [this] {
            QStringList found = QDir(host()).entryList(QDir::Files | QDir::Hidden);
            found.removeIf([](const QString& n) { return !NameClaim::isNoteName(n); });
            return found;
        };
        QVERIFY(QDir(host()).mkdir(QStringLiteral("from")));
        writeFile(QStringLiteral("from/a"), "a");
        writeFile(QStringLiteral("from/b"), "");
        // An O_PATH handle is enough to name the folder for claimsIn without opening it for
        // reading.
        const int folder = ::open(QFile::encodeName(host()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
        const auto rename = [this](const char* from, const char* to) {
            return FileSystem::detail::renameByClaim(QFile::encodeName(host(QLatin1String(from))).constData(),
                                                     QFile::encodeName(host(QLatin1String(to))).constData());
        };
        // Holds the test folder for a run. The guard clears the run's folders even when a check
        // fails first.
        QCOMPARE(RunFolders::add(winOf()), 0u);
        const auto release = qScopeGuard([] { RunFolders::clear(); });
        // Before any rename through a claim, the folder names no claim.
        QVERIFY(!NameClaim::claimsIn(folder, "q"));
        QCOMPARE(rename("from/a", "p"), 0);
        const QStringList kept = notes();
        // The first rename in a held folder makes one note.
        QCOMPARE(kept.size(), 1);
        // The note is still there after that rename, so the folder now reports q among its claims
        // before q is renamed to.
        QVERIFY(NameClaim::claimsIn(folder, "q"));
        QCOMPARE(rename("from/b", "q"), 0);
        // The second rename reuses the same note instead of making another.
        QCOMPARE(notes(), kept);
        QCOMPARE(readFile(QStringLiteral("p")), QByteArray("a"));
        QCOMPARE(readFile(QStringLiteral("q")), QByteArray());
        RunFolders::clear();
        // Letting the run's folders go removes the note, and with it the folder's claims.
        QVERIFY(notes().isEmpty());
        QVERIFY(!NameClaim::claimsIn(folder, "q"));
    }

    // A run killed at a claim leaves the note of the claim's folder naming every name claimed
    // there; only its last record can be the claim. A file an earlier rename made, or one a user
    // made where a claim was given up, is not taken for a claim, even when it is emptied or made
    // after the note was last written; the note of a folder whose renames were all done names no
    // claim.
    void claimsOfAKilledRun_data()
    {
        // givenUp makes the claim of p fail, so p is a user's file. killedHere chooses whether the
        // kill comes at a claim in the root folder or in sub.
        QTest::addColumn<bool>("givenUp");    // the claim of p was given up (the user made p)
        QTest::addColumn<bool>("killedHere"); // the kill came at the claim of z beside p, else in sub
        QTest::newRow("renamed, killed at the next claim") << false << true;
        QTest::newRow("renamed, killed in another folder") << false << false;
        QTest::newRow("given up, killed at the next claim") << true << true;
        QTest::newRow("given up, killed in another folder") << true << false;
    }
    // A child holds the folder for a run, renames a to p (or gives that claim up), then is ended
    // while claiming z. The parent empties or makes p after the note was written. It then checks
    // that p is listed and kept, and that only z is removed as a claim.
    void claimsOfAKilledRun()
    {
        QFETCH(bool, givenUp);
        QFETCH(bool, killedHere);
        QVERIFY(QDir(host()).mkpath(QStringLiteral("from")));
        QVERIFY(QDir(host()).mkpath(QStringLiteral("sub")));
        writeFile(QStringLiteral("from/a"), "a");
        writeFile(QStringLiteral("from/x"), "x");
        const QByteArray a = QFile::encodeName(host(QStringLiteral("from/a")));
        const QByteArray x = QFile::encodeName(host(QStringLiteral("from/x")));
        const QByteArray p = QFile::encodeName(host(QStringLiteral("p")));
        const QString zPath = killedHere ? QStringLiteral("z") : QStringLiteral("sub/z");
        const QByteArray z = QFile::encodeName(host(zPath));
        const QString winFolder = winOf();
        const pid_t child = ::fork();
        if (child == 0) {
            // Exit codes 2 and 3 mark setup failures; 0 is the kill at the hook, and 1 a rename
            // that was not cut short.
            if (RunFolders::add(winFolder) != 0)
                ::_exit(2);
            if (givenUp)
                Faults::failNth(Faults::Op::Open, 1, EACCES);
            if (FileSystem::detail::renameByClaim(a.constData(), p.constData()) != (givenUp ? EACCES : 0))
                ::_exit(3);
            Faults::runBeforeNth(Faults::Op::Close, 1, [] { ::_exit(0); });
            (void)FileSystem::detail::renameByClaim(x.constData(), z.constData());
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // z was claimed before the kill, so it exists and is empty.
        QCOMPARE(readFile(zPath), QByteArray());

        // The user empties p, or makes it, after the note was last written.
        QFile user(QString::fromUtf8(p));
        QVERIFY(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
        user.close();
        QList<FindRecord> records;
        const QStringList temporaries = listHidingTemporaries(records);
        // One note in the root folder in every row: the note written while renaming to p or giving
        // that claim up.
        QCOMPARE(temporaries.size(), 1);
        struct stat noted, made;
        QCOMPARE(::stat(QFile::encodeName(host(temporaries.first())).constData(), &noted), 0);
        QCOMPARE(::stat(p.constData(), &made), 0);
        QVERIFY(made.st_mtim.tv_sec > noted.st_mtim.tv_sec ||
                (made.st_mtim.tv_sec == noted.st_mtim.tv_sec && made.st_mtim.tv_nsec >= noted.st_mtim.tv_nsec));
        QStringList listed{QStringLiteral("from"), QStringLiteral("p"), QStringLiteral("sub")};
        // p is listed in every row, because a rename made it or a user did, even though it is
        // empty and no older than the note.
        QCOMPARE(names(records), listed);

        QString removed;
        QCOMPARE(HostFile::removeStaleTemporary(host(), temporaries.first(), &removed), WinError::Success);
        // Only when the kill came in the root folder does its note name z as its last claim;
        // otherwise it names no claim.
        QCOMPARE(removed, killedHere ? QStringLiteral("z") : QString());
        if (!killedHere) {
            // When killed in sub, sub holds z and its own note; removing that note removes z.
            QStringList left = QDir(host(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(QStringLiteral("z"));
            QCOMPARE(left.size(), 1);
            QCOMPARE(HostFile::removeStaleTemporary(host(QStringLiteral("sub")), left.first(), &removed),
                     WinError::Success);
            QCOMPARE(removed, QStringLiteral("z"));
        }
        // Only p remains in the root, and sub is left with no files.
        QCOMPARE(QDir(host()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p")});
        QVERIFY(QDir(host(QStringLiteral("sub"))).isEmpty(QDir::Files | QDir::Hidden));
        QCOMPARE(readFile(QStringLiteral("p")), QByteArray());
    }

    // A missing folder and a file used as a folder both give PathNotFound; an unknown drive letter
    // gives InvalidDrive.
    void enumerationErrors()
    {
        QList<FindRecord> records;
        QCOMPARE(FileSystem::findEntries(winOf(QStringLiteral("missing")), Wildcard(), records),
                 WinError::PathNotFound);
        writeFile(QStringLiteral("file"), "");
        QCOMPARE(FileSystem::findEntries(winOf(QStringLiteral("file")), Wildcard(), records), WinError::PathNotFound);
        QCOMPARE(FileSystem::findEntries(QStringLiteral("Q:\\"), Wildcard(), records), WinError::InvalidDrive);
        // After three failed listings, records holds nothing.
        QVERIFY(records.isEmpty());
    }

    // Reads and writes attributes: ReadOnly is the owner's write permission, folders add
    // Directory, and a set failure is reported without changing anything.
    void attributesRoundTrip()
    {
        writeFile(QStringLiteral("f.txt"), "x");
        const QString f = winOf(QStringLiteral("f.txt"));
        quint32 a = 0;
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        QCOMPARE(a, FileAttribute::Archive);

        QCOMPARE(FileSystem::setAttributes(f, FileAttribute::ReadOnly | FileAttribute::Archive), 0u);
        // Setting ReadOnly takes away the owner's write permission.
        QCOMPARE(QFileInfo(host(QStringLiteral("f.txt"))).permissions() & QFile::WriteOwner, QFile::Permissions());
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        QCOMPARE(a, FileAttribute::ReadOnly | FileAttribute::Archive);
        QCOMPARE(FileSystem::setAttributes(f, FileAttribute::Archive), 0u);
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        QCOMPARE(a, FileAttribute::Archive);

        QVERIFY(QDir(host()).mkdir(QStringLiteral("d")));
        QCOMPARE(FileSystem::getAttributes(winOf(QStringLiteral("d")), a), 0u);
        // A folder reports Directory as well as Archive.
        QCOMPARE(a, FileAttribute::Directory | FileAttribute::Archive);
        // A missing last part gives FileNotFound; a missing parent folder gives PathNotFound.
        QCOMPARE(FileSystem::getAttributes(winOf(QStringLiteral("none")), a), WinError::FileNotFound);
        QCOMPARE(FileSystem::getAttributes(winOf(QStringLiteral("none/x")), a), WinError::PathNotFound);

        // The first attribute change fails with EPERM; it is reported as AccessDenied and the file
        // keeps Archive alone.
        Faults::failNth(Faults::Op::SetAttributes, 1, EPERM);
        QCOMPARE(FileSystem::setAttributes(f, FileAttribute::ReadOnly), WinError::AccessDenied);
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        QCOMPARE(a, FileAttribute::Archive);
    }

    // Archive and System are kept in the user.DOSATTRIB extended attribute. This slot needs user
    // attributes and is skipped where they are refused.
    void archiveAndSystemInDosAttrib()
    {
        if (!userXattrsWork())
            QSKIP("the file system refuses user extended attributes");
        writeFile(QStringLiteral("f.txt"), "x");
        const QString f = winOf(QStringLiteral("f.txt"));
        const QByteArray hostF = QFile::encodeName(host(QStringLiteral("f.txt")));
        char value[64];
        // Setting what is already in force writes nothing.
        QCOMPARE(FileSystem::setAttributes(f, FileAttribute::Archive), 0u);
        // Archive is already what a plain file reports, so no attribute is written and getxattr
        // fails with -1.
        QCOMPARE(::getxattr(hostF.constData(), "user.DOSATTRIB", value, sizeof value), ssize_t(-1));

        QCOMPARE(FileSystem::setAttributes(f, FileAttribute::System), 0u);
        const ssize_t n = ::getxattr(hostF.constData(), "user.DOSATTRIB", value, sizeof value);
        // Four bytes are stored: the three characters and a terminating zero byte.
        QCOMPARE(QByteArray(value, int(n)), QByteArray("0x4", 4));
        quint32 a = 0;
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        // Only System is reported, because Archive was not in the value set.
        QCOMPARE(a, FileAttribute::System);
        QList<FindRecord> records;
        QCOMPARE(FileSystem::findEntries(winOf(), Wildcard(QStringLiteral("f.txt")), records), 0u);
        // The listing reads the same stored attribute as getAttributes does.
        QCOMPARE(records.value(0).attributes, FileAttribute::System);

        // A value in Samba's versioned binary form is read too.
        const QByteArray samba = QByteArray::fromHex("30783230000004000400000011000000240000000000000000000000");
        QCOMPARE(::setxattr(hostF.constData(), "user.DOSATTRIB", samba.constData(), size_t(samba.size()), 0), 0);
        QCOMPARE(FileSystem::getAttributes(f, a), 0u);
        // The binary value from the comment above is read as System together with Archive.
        QCOMPARE(a, FileAttribute::System | FileAttribute::Archive);
    }

    // Sets and reads back times; 0 leaves a time as it is, and failures become Windows codes.
    void timesRoundTrip()
    {
        writeFile(QStringLiteral("t"), "x");
        const QString f = winOf(QStringLiteral("t"));
        const quint64 access = FileTime::fromUnix(1300000000, 100);
        const quint64 write = FileTime::fromUnix(1500000000, 999999900);
        QCOMPARE(FileSystem::setTimes(f, access, write), 0u);
        quint64 c = 0, la = 0, lw = 0;
        QCOMPARE(FileSystem::getTimes(f, c, la, lw), 0u);
        QCOMPARE(la, access);
        QCOMPARE(lw, write);
        // No exact creation time is set, so the test only checks that one is filled in.
        QVERIFY(c != 0);
        // 0 leaves a time as it is.
        QCOMPARE(FileSystem::setTimes(f, 0, FileTime::fromUnix(1, 0)), 0u);
        QCOMPARE(FileSystem::getTimes(f, c, la, lw), 0u);
        QCOMPARE(la, access);
        QCOMPARE(lw, FileTime::fromUnix(1, 0));

        Faults::failNth(Faults::Op::SetTimes, 1, EROFS);
        // A set-times failure with EROFS is reported as WriteProtect.
        QCOMPARE(FileSystem::setTimes(f, access, write), WinError::WriteProtect);
        QCOMPARE(FileSystem::setTimes(winOf(QStringLiteral("none")), access, write), WinError::FileNotFound);
    }

    // A last-write time set alone lands as given on a user-space file system that takes an
    // omitted time for "now" (exfat-fuse): an old stamp given to a copy that failed its
    // comparison must not turn into the newest one.
    void lastWriteTimeAloneOnExfatFuse()
    {
        // Needs root, mkfs.exfat, losetup and mount.exfat-fuse; the slot is skipped when any of
        // them is missing or fails.
        const QString image = host(QStringLiteral("exfat.img"));
        const QString mountPoint = host(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(mountPoint));
        {
            QFile file(image);
            // An 8 MiB image (8 << 20 bytes) to format.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
        }
        // True only when the program exits normally with code 0 within 30 s. When out is given, it
        // receives trimmed standard output, which here is the loop device losetup prints.
        const auto succeeds = [](const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
            QProcess process;
            process.start(program, arguments);
            const bool done = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                              process.exitCode() == 0;
            if (out)
                *out = process.readAllStandardOutput().trimmed();
            return done;
        };
        QByteArray device;
        // The root check comes first, so the tools are not run without root.
        if (::geteuid() != 0 || !succeeds(QStringLiteral("mkfs.exfat"), {image}) ||
            !succeeds(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &device))
            QSKIP("No exFAT image can be attached here (root, mkfs.exfat, losetup)");
        const auto detach = qScopeGuard([&] { succeeds(QStringLiteral("losetup"), {QStringLiteral("-d"), device}); });
        if (!succeeds(QStringLiteral("mount.exfat-fuse"), {QString::fromLocal8Bit(device), mountPoint}))
            QSKIP("exfat-fuse cannot mount here");
        // Guards are destroyed in the reverse of their declaration order, so unmount runs before
        // the loop device is detached.
        const auto unmount = qScopeGuard([&] { succeeds(QStringLiteral("umount"), {mountPoint}); });
        writeFile(QStringLiteral("stick/t"), "x");
        const QString f = winOf(QStringLiteral("stick/t"));
        const quint64 january1980 = 119600064000000000ULL;
        // The access time is 0 and so left as it is; the write time set alone must still land
        // exactly.
        QCOMPARE(FileSystem::setTimes(f, 0, january1980), 0u);
        quint64 c = 0, la = 0, lw = 0;
        QCOMPARE(FileSystem::getTimes(f, c, la, lw), 0u);
        QCOMPARE(lw, january1980);
    }

    // moveFile never replaces an existing target, for files or folders, and reports errors as
    // Windows codes. renameByClaim is checked directly, and replaceFile is the one call that
    // replaces.
    void moveNeverReplaces()
    {
        writeFile(QStringLiteral("a"), "new");
        writeFile(QStringLiteral("b"), "old");
        // An existing target gives FileExists, and both files keep their contents.
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("a")), winOf(QStringLiteral("b"))), WinError::FileExists);
        QCOMPARE(readFile(QStringLiteral("a")), QByteArray("new"));
        QCOMPARE(readFile(QStringLiteral("b")), QByteArray("old"));

        QVERIFY(QDir(host()).mkdir(QStringLiteral("sub")));
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("a")), winOf(QStringLiteral("sub/a2"))), 0u);
        QCOMPARE(readFile(QStringLiteral("sub/a2")), QByteArray("new"));
        QVERIFY(!QFile::exists(host(QStringLiteral("a"))));
        // A folder is moved the same way and refuses an existing target as well.
        QVERIFY(QDir(host()).mkdir(QStringLiteral("other")));
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("sub")), winOf(QStringLiteral("other"))),
                 WinError::FileExists);
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("sub")), winOf(QStringLiteral("moved"))), 0u);
        QCOMPARE(readFile(QStringLiteral("moved/a2")), QByteArray("new"));

        // A missing source gives FileNotFound; a missing target folder gives PathNotFound.
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("none")), winOf(QStringLiteral("c"))),
                 WinError::FileNotFound);
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("b")), winOf(QStringLiteral("nodir/c"))),
                 WinError::PathNotFound);
        // The first rename fails with EACCES; it is reported as AccessDenied and b stays as it
        // was.
        Faults::failNth(Faults::Op::Rename, 1, EACCES);
        QCOMPARE(FileSystem::moveFile(winOf(QStringLiteral("b")), winOf(QStringLiteral("c"))), WinError::AccessDenied);
        QCOMPARE(readFile(QStringLiteral("b")), QByteArray("old"));

        // The last resort for file systems without either: the claimed name is never another's.
        writeFile(QStringLiteral("x"), "x");
        writeFile(QStringLiteral("y"), "y");
        const QByteArray x = QFile::encodeName(host(QStringLiteral("x")));
        const QByteArray y = QFile::encodeName(host(QStringLiteral("y")));
        const QByteArray z = QFile::encodeName(host(QStringLiteral("z")));
        // renameByClaim returns errno values, not Windows codes: EEXIST here, with both files
        // unchanged.
        QCOMPARE(FileSystem::detail::renameByClaim(x.constData(), y.constData()), EEXIST);
        QCOMPARE(readFile(QStringLiteral("x")), QByteArray("x"));
        QCOMPARE(readFile(QStringLiteral("y")), QByteArray("y"));
        QCOMPARE(FileSystem::detail::renameByClaim(x.constData(), z.constData()), 0);
        QCOMPARE(readFile(QStringLiteral("z")), QByteArray("x"));
        QVERIFY(!QFile::exists(host(QStringLiteral("x"))));
        // A failed rename gives the claimed name back.
        QCOMPARE(
            FileSystem::detail::renameByClaim(x.constData(), QFile::encodeName(host(QStringLiteral("w"))).constData()),
            ENOENT);
        QVERIFY(!QFile::exists(host(QStringLiteral("w"))));

        // The atomic rewrite is the one call that replaces.
        writeFile(QStringLiteral("tmp"), "fresh");
        // replaceFile puts tmp's contents over the existing b and removes tmp.
        QCOMPARE(FileSystem::replaceFile(winOf(QStringLiteral("tmp")), winOf(QStringLiteral("b"))), 0u);
        QCOMPARE(readFile(QStringLiteral("b")), QByteArray("fresh"));
        QVERIFY(!QFile::exists(host(QStringLiteral("tmp"))));
    }

    // Creating, sizing and deleting files and folders, with the Windows codes each failure gives.
    void createDeleteAndFolders()
    {
        const QString f = winOf(QStringLiteral("new.txt"));
        QCOMPARE(FileSystem::createFile(f), 0u);
        QVERIFY(FileSystem::fileExists(f));
        // Creating a file that exists gives FileExists; a missing parent gives PathNotFound.
        QCOMPARE(FileSystem::createFile(f), WinError::FileExists);
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("nodir/x"))), WinError::PathNotFound);
        // Starts at 99 so the check shows fileSize writes 0 for an empty file.
        quint64 size = 99;
        QCOMPARE(FileSystem::fileSize(f, size), 0u);
        QCOMPARE(size, quint64(0));

        const QString d = winOf(QStringLiteral("dir"));
        QCOMPARE(FileSystem::makeDirectory(d), 0u);
        QVERIFY(FileSystem::directoryExists(d));
        QVERIFY(!FileSystem::fileExists(d));
        QVERIFY(!FileSystem::directoryExists(f));
        // A second makeDirectory gives AlreadyExists, a different code from FileExists for files.
        QCOMPARE(FileSystem::makeDirectory(d), WinError::AlreadyExists);
        // fileSize and deleteFile on a folder both give AccessDenied.
        QCOMPARE(FileSystem::fileSize(d, size), WinError::AccessDenied);
        QCOMPARE(FileSystem::deleteFile(d), WinError::AccessDenied);
        writeFile(QStringLiteral("dir/inside"), "");
        QCOMPARE(FileSystem::removeDirectory(d), WinError::DirNotEmpty);
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("dir/inside"))), 0u);
        // Only the first removal fails with EBUSY, reported as SharingViolation; the retry
        // succeeds.
        Faults::failNth(Faults::Op::RemoveDir, 1, EBUSY);
        QCOMPARE(FileSystem::removeDirectory(d), WinError::SharingViolation);
        QCOMPARE(FileSystem::removeDirectory(d), 0u);
        QVERIFY(!FileSystem::directoryExists(d));

        QCOMPARE(FileSystem::deleteFile(f), 0u);
        QCOMPARE(FileSystem::deleteFile(f), WinError::FileNotFound);
        QCOMPARE(FileSystem::deleteFile(winOf(QStringLiteral("nodir/x"))), WinError::PathNotFound);
        // The folder is gone, so makeDirectory really runs and its ENOSPC failure is reported as
        // DiskFull.
        Faults::failNth(Faults::Op::MakeDir, 1, ENOSPC);
        QCOMPARE(FileSystem::makeDirectory(d), WinError::DiskFull);
    }

    // The exact look for a folder finds what the look in any case finds, except a name that
    // differs only in case.
    void directoryExistsExactly()
    {
        QVERIFY(QDir().mkpath(host(QStringLiteral("Dir/Sub"))));
        writeFile(QStringLiteral("Dir/file"), "f");
        QVERIFY(QFile::link(host(QStringLiteral("Dir")), host(QStringLiteral("link"))));
        // anyCase is what directoryExists must give and exactly what directoryExistsExactly must
        // give. A link to a folder counts for both, while a file or a missing path counts for
        // neither.
        const struct
        {
            const char* path;
            bool anyCase, exactly;
        } cases[] = {
            {"Dir", true, true},       {"Dir/Sub", true, true},
            {"dir", true, false},      {"Dir/sub", true, false},
            {"DIR/Sub", true, false},  {"link", true, true},
            {"link/Sub", true, true},  {"Dir/file", false, false},
            {"missing", false, false}, {"Dir/Sub/none", false, false},
        };
        for (const auto& c : cases) {
            const QString path = winOf(QString::fromLatin1(c.path));
            QVERIFY2(FileSystem::directoryExists(path) == c.anyCase, c.path);
            QVERIFY2(FileSystem::directoryExistsExactly(path) == c.exactly, c.path);
            // A trailing backslash does not change the exact check's answer.
            QVERIFY2(FileSystem::directoryExistsExactly(path + u'\\') == c.exactly, c.path);
        }
    }

    // Paths given in another case still reach the entries as they are spelled on disk.
    void caseInsensitiveFallback()
    {
        QVERIFY(QDir(host()).mkdir(QStringLiteral("Folder")));
        writeFile(QStringLiteral("Folder/File.TXT"), "abc");
        QString probe = host(QStringLiteral("folder/file.txt"));
        // matchCase rewrites probe in place to the spelling on disk.
        QVERIFY(DriveTable::instance().matchCase(probe, false));
        QCOMPARE(probe, host(QStringLiteral("Folder/File.TXT")));
        quint64 size = 0;
        QCOMPARE(FileSystem::fileSize(winOf(QStringLiteral("FOLDER/file.txt")), size), 0u);
        QCOMPARE(size, quint64(3));
        // Creating under "folder" puts the new file in the existing Folder, not in a new folder.
        QCOMPARE(FileSystem::createFile(winOf(QStringLiteral("folder/second.txt"))), 0u);
        QVERIFY(QFile::exists(host(QStringLiteral("Folder/second.txt"))));
    }

    // Sends a file to the trash; a failed remove, a second attempt and a folder are each reported.
    void trash()
    {
        writeFile(QStringLiteral("bin.txt"), "trash me");
        const QString f = winOf(QStringLiteral("bin.txt"));

        Faults::failNth(Faults::Op::Remove, 1, EIO);
        // With the remove failing, recycleFile gives RecycleFailed and the file stays where it
        // was.
        QCOMPARE(FileSystem::recycleFile(f), FileSystem::RecycleFailed);
        QCOMPARE(readFile(QStringLiteral("bin.txt")), QByteArray("trash me"));

        QCOMPARE(FileSystem::recycleFile(f), 0u);
        QVERIFY(!QFile::exists(host(QStringLiteral("bin.txt"))));
        // The file is looked for under the trash's files folder inside XDG_DATA_HOME.
        const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/bin.txt");
        QFile inTrash(trashed);
        QVERIFY2(inTrash.open(QIODevice::ReadOnly), qPrintable(trashed));
        QCOMPARE(inTrash.readAll(), QByteArray("trash me"));

        // The file is already gone, so a second attempt gives FileNotFound.
        QCOMPARE(FileSystem::recycleFile(f), WinError::FileNotFound);
        QVERIFY(QDir(host()).mkdir(QStringLiteral("folder")));
        // A folder is not sent to the trash: the call gives RecycleFailed and the folder stays.
        QCOMPARE(FileSystem::recycleFile(winOf(QStringLiteral("folder"))), FileSystem::RecycleFailed);
        QVERIFY(QFileInfo(host(QStringLiteral("folder"))).isDir());
    }

    void diskSpace()
    {
        quint64 freeBytes = 0, total = 0;
        // The free space can be at most the total, and the total must be above 0.
        QCOMPARE(FileSystem::diskSpace(winOf(), freeBytes, total), 0u);
        QVERIFY(total > 0);
        QVERIFY(freeBytes <= total);
        // A path whose folders do not exist gives PathNotFound.
        QCOMPARE(FileSystem::diskSpace(winOf(QStringLiteral("missing/deeper")), freeBytes, total),
                 WinError::PathNotFound);
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source
// file.
DORVAN_TEST_MAIN(TestFileSystem)
#include "tst_filesystem.moc"
