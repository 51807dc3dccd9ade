/*
 * Exercises the global candidate list and its folder grouping: how a pair picks its size and stamp
 * from its two sides, how pairs are allocated, how each sort mode orders them in agreement with
 * CandidatesCompare, and how MakeFolders and CalculateFolders split the sorted list into titled
 * ranges with per-category counts. Parameters, Candidates and Folders are process-wide globals, so
 * init resets all three before every test. The sorting and grouping tests set the sort mode, add
 * pairs through the add helper, then call SortCandidates or MakeFolders. The add helper fills only
 * the source side and leaves the destination an empty cFileInfo.
 */
#include "engine/Candidates.h"

#include "foundation/Parameters.h"
#include "support/TestEnvironment.h"

#include <memory>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds a file side with only the write time and size set; every other field keeps cFileInfo's
// defaults.
cFileInfo side(quint64 time, qint64 size)
{
    cFileInfo info;
    info.LastWriteTime = time;
    info.Size = size;
    return info;
}

// One day counted in 100-nanosecond ticks (86,400 s × 10,000,000), so T + 2 * Day is two days
// after T.
constexpr quint64 Day = 864000000000ULL;
constexpr quint64 T = 133000000000000000ULL; // 2022

// Splits the key at its last dot and keeps the dot with the extension: "README." becomes "README"
// and ".", and "a.TXT" becomes "a" and ".TXT". Only the source side is filled. The index passed to
// Emplace comes back as a folder's DirectoryIndex in the path grouping.
void add(const QString& key, qint64 size, quint64 time, quint16 flags, qint32 index = 0)
{
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    Candidates.Emplace(index, key.left(dot), key.mid(dot), side(time, size), cFileInfo(), flags);
}

// Filename plus extension of every pair, in the list's current order, for comparison with an
// expected sort.
QStringList order()
{
    QStringList keys;
    for (const auto& c : Candidates)
        keys << c->Filen + c->Ext;
    return keys;
}

// Each folder as its title followed by its inclusive range of candidate positions, for example
// ".txt [0-1]".
QStringList titles()
{
    QStringList result;
    for (const auto& f : Folders)
        result << QStringLiteral("%1 [%2-%3]").arg(f->Title).arg(f->First).arg(f->Last);
    return result;
}

} // namespace

class TestCandidates : public QObject
{
    Q_OBJECT
private slots:
    // These globals survive between test functions; without this reset, one test's pairs, folders
    // or sort mode would carry into the next.
    void init()
    {
        Parameters = cParameters();
        Candidates.Clear();
        Folders.Clear();
    }

    void sidesOfAPair()
    {
        // 5368709120 is 5 GiB, so the forward pair's Size must hold more than 32 bits. The
        // destination is a day newer and 7 bytes, which makes it plain which side each value came
        // from.
        const cFileInfo src = side(T, 5368709120LL), dest = side(T + Day, 7);
        const cCandidate forward(0, QStringLiteral("a"), QStringLiteral(".txt"), src, dest, cfForward);
        QCOMPARE(forward.Size, 5368709120LL);
        QCOMPARE(forward.ID, QChar(u'C'));
        // A skip pair with no source falls back to the destination, giving Size 7 and Stamp T +
        // Day.
        const cCandidate skipNoSource(0, QStringLiteral("a"), QStringLiteral("."), cFileInfo(), dest, cfSkip);
        QCOMPARE(skipNoSource.Size, 7);
        QCOMPARE(skipNoSource.Stamp, T + Day);
        QVERIFY(!skipNoSource.SrcFileInfo.Exists());
        QCOMPARE(skipNoSource.SrcFileInfo.Stamp(), -109205.0); // 1 January 1601
        // With no category flag set, neither side is chosen, so both Size and Stamp stay zero.
        const cCandidate none(0, QStringLiteral("a"), QStringLiteral("."), src, dest, 0);
        QCOMPARE(none.Size, 0);
        QCOMPARE(none.Stamp, quint64(0));
    }

    // Pairs come from blocks of their own: across several blocks, freed out of order and made
    // again, each pair keeps its own memory and contents; once all are gone, new pairs start over.
    void pairsShareBlocksWithoutOverlap()
    {
        // Every field of pair i is derived from i, so intact can tell whether a neighbour sharing
        // the same block overwrote any part of it.
        const auto make = [](int i) {
            return std::make_unique<cCandidate>(i, QString::number(i), QStringLiteral(".txt"), side(T + i, i),
                                                side(T, 1), cfForward);
        };
        const auto intact = [](const cCandidate& c, int i) {
            return c.Index == i && c.Filen == QString::number(i) && c.Ext == QStringLiteral(".txt") &&
                   c.SrcFileInfo.Size == i && c.DestFileInfo.Size == 1 && c.Stamp == T + quint64(i) && c.ID == u'C';
        };
        constexpr int count = 10000; // more than two blocks
        std::vector<std::unique_ptr<cCandidate>> pairs;
        for (int i = 0; i < count; ++i)
            pairs.push_back(make(i));
        // The second round checks the pairs remade in the first: both their contents and that no
        // two live pairs share an address.
        for (int round = 0; round < 2; ++round) {
            std::set<const void*> places;
            for (int i = 0; i < count; ++i) {
                QVERIFY2(intact(*pairs[size_t(i)], i), qPrintable(QString::number(i)));
                // insert returns false for an address already seen, which would mean two live
                // pairs overlap.
                QVERIFY(places.insert(pairs[size_t(i)].get()).second);
            }
            // Every third freed, from the last, and made again: the new ones take freed places.
            for (int i = count - 1; i >= 0; i -= 3)
                pairs[size_t(i)].reset();
            // Freeing runs from 9999 down in steps of three (9999, 9996, ..., 0) and finishes
            // before any pair is remade, so many freed places are open when the new pairs ask for
            // memory.
            for (int i = count - 1; i >= 0; i -= 3)
                pairs[size_t(i)] = make(i);
        }
        // Once every pair has been released, a new one must still be constructed and read back
        // whole.
        pairs.clear();
        const auto again = make(7);
        QVERIFY(intact(*again, 7));
        // Pairs of a class that adds to the pair have a size of their own: the general allocator's.
        struct Larger : cCandidate
        {
            using cCandidate::cCandidate;
            qint64 more = 5;
        };
        const auto larger = std::make_unique<Larger>(3, QString::number(3), QStringLiteral(".txt"), side(T + 3, 3),
                                                     side(T, 1), cfForward);
        QVERIFY(intact(*larger, 3));
        // The member past the base part reads back 5, so the object got room beyond cCandidate's
        // own size.
        QCOMPARE(larger->more, 5);
    }

    void sortModes_data()
    {
        // sortModes adds four pairs: nine (9 bytes, T + 2 days, delete), a (10, T, forward), ten
        // (10, T + 1 day, skip) and B (backward, so its size and stamp are 0 from the empty
        // destination). Size order is therefore a and ten (tied at 10, a first by name), then
        // nine, then B.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QStringList>("expected");
        // A backward pair takes size and stamp from its destination, missing here.
        QTest::newRow("size: larger first, ties by name")
            << int(smSize) << false << QStringList{"a.txt", "ten.txt", "nine.txt", "B.txt"};
        // Reversing flips the whole key, ties included, so the result is exactly the size order
        // read backwards.
        QTest::newRow("size reversed, ties reversed too")
            << int(smSize) << true << QStringList{"B.txt", "nine.txt", "ten.txt", "a.txt"};
        QTest::newRow("stamp: newest first")
            << int(smStamp) << false << QStringList{"nine.txt", "ten.txt", "a.txt", "B.txt"};
        QTest::newRow("category: forward, skip, delete, backward")
            << int(smCategory) << false << QStringList{"a.txt", "ten.txt", "nine.txt", "B.txt"};
        QTest::newRow("name ignores case")
            << int(smName) << false << QStringList{"a.txt", "B.txt", "nine.txt", "ten.txt"};
    }

    void sortModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, reverse);
        QFETCH(QStringList, expected);
        // A single source directory, so the index 0 given to every pair refers to an existing
        // entry.
        Parameters.SrcDirectories.add(QStringLiteral("\\d\\"));
        Parameters.ThisSortMode = static_cast<cSortMode>(mode);
        Parameters.ThisReverseOrder = reverse;
        add(QStringLiteral("nine.txt"), 9, T + 2 * Day, cfDelete);
        add(QStringLiteral("a.txt"), 9 + 1, T, cfForward);
        add(QStringLiteral("ten.txt"), 10 + 0 * 1, T + Day, cfSkip);
        add(QStringLiteral("B.txt"), 10, T + 3 * Day, cfBackward);
        SortCandidates();
        QCOMPARE(order(), expected);
        // The single comparison agrees with the sort.
        for (int i = 0; i + 1 < Candidates.Count(); ++i)
            QVERIFY(CandidatesCompare(Candidates[i], Candidates[i + 1]) <= 0);
        // A pair compares equal to itself, as a sort comparator must.
        QCOMPARE(CandidatesCompare(Candidates[0], Candidates[0]), 0);
    }

    // Sorted by path, pairs of many folders (names beyond ASCII, case twins, folders alike in
    // their first letters) come in the order the single comparison gives.
    void pathOrderAcrossFolders()
    {
        // Twelve folders; the pairs of folder i are added with index i.
        const QStringList folders = {u"\\d\\Zeta\\"_s,           u"\\d\\alpha\\"_s,      u"\\d\\ALPHA\\"_s,
                                     u"\\d\\\u00DCbersicht\\"_s, u"\\d\\uber\\"_s,       u"\\d\\\u5199\u771F\\"_s,
                                     u"\\d\\alpha\\beta\\"_s,    u"\\d\\alpha beta\\"_s, u"\\d\\"_s,
                                     u"\\d\\caf\u00E9\\x\\"_s,   u"\\d\\cafe\\"_s,       u"\\d\\Cafe2\\"_s};
        for (const QString& f : folders)
            Parameters.SrcDirectories.add(f);
        Parameters.ThisSortMode = smPath;
        // Three rounds give 36 pairs, three per folder, named "f<round> <12 - i>.txt" so that name
        // order runs against folder order. Each pair's size is its round number.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < folders.size(); ++i)
                add(u"f%1 %2.txt"_s.arg(round).arg(folders.size() - i), round, T, cfForward, i);
        SortCandidates();
        // Every pair of positions is checked, not only neighbours (630 comparisons for 36 pairs),
        // so the check fails unless the sorted list is ordered under the single comparison taken
        // pair by pair.
        for (int i = 0; i < Candidates.Count(); ++i)
            for (int j = i + 1; j < Candidates.Count(); ++j)
                QVERIFY(CandidatesCompare(Candidates[i], Candidates[j]) <= 0);
    }

    void nameBlocks_data()
    {
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("firstBlock");
        // Each row gives the pair count, the expected folder count and the size of the first
        // block; 30 pairs split unevenly into 20 and 10.
        QTest::newRow("30 pairs: 20 and 10") << 30 << 2 << 20;
        QTest::newRow("2,500 pairs: 50 of 50") << 2500 << 50 << 50;
        QTest::newRow("10,000 pairs: 100 of 100") << 10000 << 100 << 100;
    }

    void nameBlocks()
    {
        QFETCH(int, pairs);
        QFETCH(int, folders);
        QFETCH(int, firstBlock);
        Parameters.ThisSortMode = smName;
        for (int i = 0; i < pairs; ++i)
            add(QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')), 1, T, cfForward);
        MakeFolders();
        QCOMPARE(Folders.Count(), folders);
        QCOMPARE(Folders[0]->Last - Folders[0]->First + 1, firstBlock);
        // The last folder must end at the last pair, so the blocks cover the whole list.
        QCOMPARE(Folders[Folders.Count() - 1]->Last, pairs - 1);
        // The title joins the first and last names of the block; with 20 pairs per block it reads
        // "f00000 ... f00019".
        QCOMPARE(Folders[0]->Title, QStringLiteral("f00000 ... f%1").arg(firstBlock - 1, 5, 10, QLatin1Char('0')));
    }

    void groupingTitlesAndCounts()
    {
        Parameters.ThisSortMode = smType;
        // ".TXT" and ".txt" share one folder titled ".txt", while "README.", with its bare dot,
        // goes under "<without type>".
        add(QStringLiteral("a.TXT"), 1, T, cfForward);
        add(QStringLiteral("b.txt"), 1, T, cfSkip | cfContents);
        add(QStringLiteral("README."), 0, T, cfBackward | cfContents);
        MakeFolders();
        CalculateFolders();
        QCOMPARE(titles(), QStringList({".txt [0-1]", "<without type> [2-2]"}));
        // cfContents does not change the category that is counted: the skip pair with cfContents
        // counts as a skip, and the backward one as backward.
        QCOMPARE(Folders[0]->ForwardCount, 1);
        QCOMPARE(Folders[0]->SkipCount, 1);
        QCOMPARE(Folders[1]->BackwardCount, 1);
        QVERIFY(HasCopiesToDo());
        Candidates[2]->Flags = cfSkip;
        QVERIFY(!HasCopiesToDo());

        Candidates.Clear();
        Parameters.ThisSortMode = smSize;
        // Sizes 0, 5 and 10^11 fall into three ranges: zero alone, 1 to 9, and an open top range.
        // The expected titles format the numbers with the system locale, as the grouping does.
        add(QStringLiteral("z.a"), 0, T, cfForward);
        add(QStringLiteral("z.b"), 5, T, cfForward);
        add(QStringLiteral("z.c"), 100000000000LL, T, cfForward);
        MakeFolders();
        const QLocale l = QLocale::system();
        QCOMPARE(titles(), QStringList({QStringLiteral("%1 Bytes [0-0]").arg(l.toString(0)),
                                        QStringLiteral("%1 ... %2 Bytes [1-1]").arg(l.toString(1), l.toString(9)),
                                        QStringLiteral("%1 or more Bytes [2-2]").arg(l.toString(100000000000LL))}));

        Candidates.Clear();
        Parameters.ThisSortMode = smPath;
        Parameters.SrcDirectories = TMyStringList();
        Parameters.SrcDirectories.add(QStringLiteral("\\Users\\owner\\Mail\\"));
        Parameters.SrcDirectories.add(QStringLiteral("\\Other\\"));
        // The common directory differs from the first source only in case, yet it is still cut
        // from the title, which then starts with "...".
        Parameters.CommonDirectory = QStringLiteral("\\users\\OWNER");
        add(QStringLiteral("a.x"), 1, T, cfForward, 0);
        add(QStringLiteral("b.x"), 1, T, cfForward, 1);
        MakeFolders();
        QCOMPARE(titles(), QStringList({"... \\Mail\\ [0-0]", "... \\Other\\ [1-1]"}));
        QCOMPARE(Folders[1]->DirectoryIndex, 1);

        Candidates.Clear();
        // With no candidates, MakeFolders yields no folders at all.
        MakeFolders();
        QCOMPARE(Folders.Count(), 0);
    }
};

DORVAN_TEST_MAIN(TestCandidates)
#include "tst_candidates.moc"
