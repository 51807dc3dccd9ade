/*
 * Tests the preview's renaming helpers one function at a time against the global Parameters and
 * Candidates, which init resets and cleanup empties along with any armed Faults. File tests work
 * in a SyncTree whose folders the code reaches through drive paths such as "S:\" and "D:\". A
 * ScriptedUi collects the requests the code makes of the user, so refusals can be checked by key
 * and text. Candidates are built with side(), and their times count in Second steps from T.
 */
#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "platform/Faults.h"
#include "preview/MatchItem.h"
#include "preview/PairRename.h"

#include "support/ScriptedUi.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

// The pieces of the preview's renaming without its window: the rename on disk that never
// replaces, the look-ups, the check of new names, matching one-sided files by size and time,
// and the flags of two one-sided files joined into one pair.

namespace {

// Every stamp below is T plus a whole number of Seconds, so the rows give times as seconds after
// T.
constexpr quint64 T = 133000000000000000ULL; // 2022
constexpr quint64 Second = 10000000ULL;

// Only a non-negative size fills in the info; side(-1) leaves it default-constructed, the form the
// tests use for a missing side.
cFileInfo side(qint64 size, quint64 time = T, quint32 attributes = 0x20)
{
    cFileInfo info;
    if (size >= 0) {
        info.LastWriteTime = time;
        info.Size = size;
        info.Attributes = attributes;
    }
    return info;
}

} // namespace

class TestPairRename : public QObject
{
    Q_OBJECT

private slots:
    // Parameters and Candidates are globals, so each test starts from a fresh profile and an empty
    // list rather than from what the previous test left.
    void init()
    {
        Parameters = cParameters();
        Parameters.InitProfile();
        Parameters.ProfileName = QStringLiteral("C:\\p\\Job.dvp");
        Candidates.Clear();
    }
    void cleanup()
    {
        // An armed failure that a test did not use up must not reach the next test.
        Faults::clear();
        Candidates.Clear();
    }

    // The rename never replaces: an existing target (file or folder) is reported with the
    // program's own text and both files stay as they were; a missing source gives its code.
    void renameNeverReplaces()
    {
        SyncTree tree;
        ScriptedUi ui;
        SyncTree::makeFile(tree.src() + QStringLiteral("/a.txt"), QDateTime::currentDateTime(), "A");
        SyncTree::makeFile(tree.src() + QStringLiteral("/b.txt"), QDateTime::currentDateTime(), "B");
        QDir().mkpath(tree.src() + QStringLiteral("/c.txt"));

        // Both sides are reached under "S:\", the folder tree.src(). The final flag only picks the
        // side named in the message: "in the source" here, and "in the destination" with false
        // below.
        QVERIFY(!MyRenameFile(QStringLiteral("S:\\"), QStringLiteral("a.txt"), QStringLiteral("S:\\"),
                              QStringLiteral("b.txt"), true));
        QCOMPARE(ui.requests().size(), 1);
        // A refusal is one request with the key NOTRENAMED. Its text names both files, the side
        // and the reason, with \r line breaks.
        QCOMPARE(ui.requests()[0].key, QStringLiteral("NOTRENAMED"));
        QCOMPARE(ui.requests()[0].text, QStringLiteral("Cannot rename\r\r  a.txt\r\rin the source to\r\r  b.txt:"
                                                       "\r\rName already exists in this directory."));
        QCOMPARE(SyncTree::contents(tree.src() + QStringLiteral("/a.txt")), QByteArray("A"));
        QCOMPARE(SyncTree::contents(tree.src() + QStringLiteral("/b.txt")), QByteArray("B"));

        QVERIFY(!MyRenameFile(QStringLiteral("S:\\"), QStringLiteral("a.txt"), QStringLiteral("S:\\"),
                              QStringLiteral("c.txt"), false));
        QVERIFY(ui.requests()[1].text.contains(QStringLiteral("in the destination to")));
        // A folder with the target name blocks the rename just as a file does, and it is left in
        // place.
        QVERIFY(QFileInfo(tree.src() + QStringLiteral("/c.txt")).isDir());

        QVERIFY(!MyRenameFile(QStringLiteral("S:\\"), QStringLiteral("gone.txt"), QStringLiteral("S:\\"),
                              QStringLiteral("d.txt"), true));
        // A missing source ends the message with the text for code 2, the code fromErrno gives
        // ENOENT for a missing file.
        QVERIFY(ui.requests()[2].text.endsWith(GetErrorMessage(2)));

        // A key's trailing dot stands for a name without extension.
        SyncTree::makeFile(tree.src() + QStringLiteral("/README"), QDateTime::currentDateTime(), "R");
        QVERIFY(MyRenameFile(QStringLiteral("S:\\"), QStringLiteral("README."), QStringLiteral("S:\\"),
                             QStringLiteral("NOTES."), true));
        QCOMPARE(SyncTree::contents(tree.src() + QStringLiteral("/NOTES")), QByteArray("R"));
        // The successful rename raised no request, so the count is still the three refusals.
        QCOMPARE(ui.requests().size(), 3);
    }

    // Files and folders are told apart, and found under the spelling on disk whatever the case
    // of the name asked for.
    void lookUps()
    {
        SyncTree tree;
        const QDateTime when(QDate(2024, 3, 1), QTime(10, 0));
        SyncTree::makeFile(tree.dest() + QStringLiteral("/Report.TXT"), when, "12345");
        QDir().mkpath(tree.dest() + QStringLiteral("/Folder"));
        cFileInfo fi;
        QString actual;
        // The look-up ignores case: it returns the spelling on disk in actual and the file's size
        // in fi.
        QVERIFY(CandidateFileExists(QStringLiteral("D:\\"), QStringLiteral("report.txt"), fi, actual));
        QCOMPARE(actual, QStringLiteral("Report.TXT"));
        QCOMPARE(fi.Size, 5);
        QVERIFY(fi.Exists());
        QString dir;
        // A folder does not count as a file, and a file does not count as a folder.
        QVERIFY(!CandidateFileExists(QStringLiteral("D:\\"), QStringLiteral("folder"), fi, actual));
        QVERIFY(CandidateDirectoryExists(QStringLiteral("D:\\"), QStringLiteral("folder"), dir));
        // The folder comes back in its disk spelling with a trailing backslash.
        QCOMPARE(dir, QStringLiteral("Folder\\"));
        QVERIFY(!CandidateDirectoryExists(QStringLiteral("D:\\"), QStringLiteral("report.txt"), dir));
        QVERIFY(!CandidateFileExists(QStringLiteral("D:\\"), QStringLiteral("none.txt"), fi, actual));
        // Failed look-ups leave actual as it was, so it still holds the name found by the first
        // call.
        QCOMPARE(actual, QStringLiteral("Report.TXT"));
    }

    void newNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "new.doc" << true;
        QTest::newRow("no extension") << "README." << true;
        QTest::newRow("dot file") << ".profile" << true;
        QTest::newRow("unicode") << QStringLiteral("Übersicht.txt") << true;
        // Each of the nine listed characters makes a name invalid wherever it sits; each row is
        // named after its character.
        for (const char* c : {"*", "?", "\"", "<", ">", "|", "/", "\\", ":"})
            QTest::newRow(c) << QStringLiteral("a%1b.txt").arg(QLatin1String(c)) << false;
        // Since one trailing dot means no extension, "." is the empty name and is refused.
        QTest::newRow("empty") << "." << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("trailing space") << "name.txt " << false;
        QTest::newRow("two trailing dots") << "name.." << false;
        QTest::newRow("control character") << QStringLiteral("a\tb.txt") << false;
    }
    void newNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(VerifyNewFileName(name), valid);
    }

    // Source and destination orphans match by size and stamp within the tolerance, never by
    // name; an item is unambiguous only when it and its match each match exactly once.
    void matching_data()
    {
        QTest::addColumn<QList<qint64>>("srcSizes");
        QTest::addColumn<QList<qint64>>("srcSeconds");
        QTest::addColumn<QList<qint64>>("destSizes");
        QTest::addColumn<QList<qint64>>("destSeconds");
        QTest::addColumn<QString>("expected"); // per source item: its match's position, "-" ambiguous or none
        // In "1-0", source 0 (10 bytes) matches destination 1, source 1 (20 bytes) has no partner,
        // and source 2 (30 bytes) matches destination 0; all times are equal.
        QTest::newRow("one to one") << QList<qint64>{10, 20, 30} << QList<qint64>{0, 0, 0} << QList<qint64>{30, 10}
                                    << QList<qint64>{0, 0} << "1-0";
        QTest::newRow("only one of three")
            << QList<qint64>{10, 20, 30} << QList<qint64>{0, 0, 0} << QList<qint64>{20} << QList<qint64>{0} << "-0-";
        // Each source matches the one destination, but the destination matches twice, so neither
        // source is unambiguous.
        QTest::newRow("two sources like one destination")
            << QList<qint64>{10, 10} << QList<qint64>{5, 5} << QList<qint64>{10} << QList<qint64>{5} << "--";
        // Times 5 and 6 are both within 2 seconds of 5, so the source has two matches.
        QTest::newRow("one source like two destinations")
            << QList<qint64>{10} << QList<qint64>{5} << QList<qint64>{10, 10} << QList<qint64>{5, 6} << "-";
        // Three seconds apart is beyond the tolerance of 2 set in matching(); exactly 2 seconds,
        // in the next row, still matches.
        QTest::newRow("same size, other time")
            << QList<qint64>{10} << QList<qint64>{0} << QList<qint64>{10} << QList<qint64>{3} << "-";
        QTest::newRow("within the tolerance")
            << QList<qint64>{10} << QList<qint64>{0} << QList<qint64>{10} << QList<qint64>{2} << "0";
        QTest::newRow("nothing on one side")
            << QList<qint64>{10} << QList<qint64>{0} << QList<qint64>{} << QList<qint64>{} << "-";
    }
    void matching()
    {
        QFETCH(QList<qint64>, srcSizes);
        QFETCH(QList<qint64>, srcSeconds);
        QFETCH(QList<qint64>, destSizes);
        QFETCH(QList<qint64>, destSeconds);
        QFETCH(QString, expected);
        Parameters.TimeDifference = 2;
        cEraseList<cMatchItem> Src;
        cEraseList<cMatchItem> Dest;
        for (int i = 0; i < srcSizes.size(); ++i) {
            // Both sides reuse the names s0, s1 and so on, so pairing equal names would give other
            // answers: in "one to one", s0 is 10 bytes on one side and 30 on the other.
            cCandidate* pc = Candidates.Emplace(0, QStringLiteral("s%1").arg(i), QStringLiteral(".doc"),
                                                side(srcSizes[i], T + quint64(srcSeconds[i]) * Second), side(-1),
                                                quint16(cfForward));
            Src.Emplace(pc);
        }
        for (int i = 0; i < destSizes.size(); ++i) {
            cCandidate* pc =
                Candidates.Emplace(0, QStringLiteral("s%1").arg(i), QStringLiteral(".doc"), side(-1),
                                   side(destSizes[i], T + quint64(destSeconds[i]) * Second), quint16(cfDelete));
            Dest.Emplace(pc);
        }
        MatchOrphans(Src, Dest);
        QString got;
        for (const auto& a : Src) {
            if (a->Unambiguous()) {
                // For an unambiguous source, Index holds the position of its match in Dest, which
                // is what the expected strings list, and the match must point back at the source.
                got += QString::number(a->Index);
                QCOMPARE(a->Match->Match, a.get());
            } else {
                got += QLatin1Char('-');
            }
        }
        QCOMPARE(got, expected);
        // A destination is unambiguous exactly when it has a match that is itself unambiguous, so
        // both ends of a pair agree.
        for (const auto& d : Dest)
            QCOMPARE(d->Unambiguous(), d->Match && d->Match->Unambiguous());
    }

    // Two orphans joined into one pair get the flags the comparison would give them, in the
    // category skip.
    void joinedFlags_data()
    {
        QTest::addColumn<bool>("renameSource");
        QTest::addColumn<qint64>("srcSize");
        QTest::addColumn<qint64>("destSize");
        QTest::addColumn<qint64>("destSeconds"); // destination time after the source's
        QTest::addColumn<quint32>("destAttributes");
        QTest::addColumn<bool>("compareProperties");
        QTest::addColumn<qint64>("lastRunSeconds"); // after T; 0 no last run
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("order"); // CompareFileTimeEx of the two times
        // Every joined pair lands in skip with cfContents set; the rows add only the problem flags
        // on top.
        const int base = cfSkip | cfContents;
        QTest::newRow("identical") << true << 10LL << 10LL << 0LL << 0x20u << true << 0LL << base << 0;
        // With equal times, 10 against 11 bytes is already flagged. With the destination 100
        // seconds newer, 15 bytes is within the factor of 2 and 25 bytes is beyond it.
        QTest::newRow("sizes differ, same time")
            << true << 10LL << 11LL << 0LL << 0x20u << false << 0LL << (base | cfSizeDifference) << 0;
        QTest::newRow("newer destination, sizes within the factor")
            << true << 10LL << 15LL << 100LL << 0x20u << false << 0LL << base << -1;
        QTest::newRow("newer destination, sizes beyond the factor")
            << true << 10LL << 25LL << 100LL << 0x20u << false << 0LL << (base | cfSizeDifference) << -1;
        // Attributes that differ (0x20 against 0x21) are flagged only when CompareProperties is
        // on.
        QTest::newRow("attributes differ, properties compared")
            << false << 10LL << 10LL << 0LL << 0x21u << true << 0LL << (base | cfDifferentProperties) << 0;
        QTest::newRow("attributes differ, properties not compared")
            << false << 10LL << 10LL << 0LL << 0x21u << false << 0LL << base << 0;
        // The flag follows the renamed side. Here the destination is renamed; written 100 seconds
        // after T, it changed after the last run at 50 seconds. In the next row the renamed
        // source, at T, is older than the last run and gets no flag.
        QTest::newRow("renamed destination changed since the last run")
            << false << 10LL << 10LL << 100LL << 0x20u << false << 50LL << (base | cfDoubleModification) << -1;
        QTest::newRow("renamed source older than the last run")
            << true << 10LL << 10LL << 100LL << 0x20u << false << 50LL << base << -1;
    }
    void joinedFlags()
    {
        QFETCH(bool, renameSource);
        QFETCH(qint64, srcSize);
        QFETCH(qint64, destSize);
        QFETCH(qint64, destSeconds);
        QFETCH(quint32, destAttributes);
        QFETCH(bool, compareProperties);
        QFETCH(qint64, lastRunSeconds);
        QFETCH(int, flags);
        QFETCH(int, order);
        cParameters& p = Parameters;
        p.SrcDrive0 = QStringLiteral("S:");
        p.DestDrive0 = QStringLiteral("D:");
        p.SrcDirectories.add(QStringLiteral("\\"));
        p.DestDirectories.add(QStringLiteral("\\"));
        p.SizeDifferencesCompare = true;
        p.SizeDifferencesFactor = 2;
        p.CompareProperties = compareProperties;
        p.LastRun = lastRunSeconds ? T + quint64(lastRunSeconds) * Second : 0;
        cCandidate* src = Candidates.Emplace(0, QStringLiteral("old"), QStringLiteral(".doc"), side(srcSize), side(-1),
                                             quint16(cfForward | cfContents));
        cCandidate* dest =
            Candidates.Emplace(0, QStringLiteral("new"), QStringLiteral(".doc"), side(-1),
                               side(destSize, T + quint64(destSeconds) * Second, destAttributes), quint16(cfDelete));
        // The join keeps the destination's entry when the source is renamed, and the source's
        // entry otherwise; the other entry is passed as the second argument.
        cCandidate* kept = renameSource ? dest : src;
        // JoinOrphans returns the order of the two times: -1 where the destination is newer, and 0
        // where the times are equal.
        QCOMPARE(JoinOrphans(kept, renameSource ? src : dest, renameSource), order);
        QCOMPARE(int(kept->Flags), flags);
        QVERIFY(kept->SrcFileInfo.Exists() && kept->DestFileInfo.Exists());
        // The kept entry takes both sides, and its Size is the source's even when it began as the
        // destination-only entry.
        QCOMPARE(kept->Size, srcSize);
    }
};

DORVAN_TEST_MAIN(TestPairRename)
#include "tst_pairrename.moc"
