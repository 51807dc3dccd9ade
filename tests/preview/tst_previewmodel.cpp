/*
 * Tests cPreviewModel and the functions around it on small candidate lists built by add() and
 * threeFolders(), with the global Parameters, Candidates and Folders reset by init. The usual
 * order is: set directories and pairs, sort and make folders, set the sort mode and filter
 * switches in Parameters, then Fill the model and read its rows, folder states or selection.
 * Calculate fills the per-folder counts and free-space strings from the flags, and CountTexts is
 * read after it. AnalyseSelection turns the model's selection into a state from which CommandRules
 * derives the allowed commands.
 */
#include "engine/Candidates.h"
#include "foundation/MyStringList.h"
#include "foundation/Parameters.h"
#include "preview/PreviewModel.h"
#include "preview/PreviewSort.h"
#include "preview/SelectionAnalysis.h"

#include "support/TestEnvironment.h"

#include <QRandomGenerator>

// The preview's rows over small hand-built pair lists: sort orders, both filter banks, folding,
// category changes with their refusals, the counts and free-space texts, the selection analysis
// and the commands it allows.

namespace {

// One day in T's units; sortOrders spaces its stamps in whole days, so the date order has only one
// tie.
constexpr quint64 Day = 864000000000ULL;
constexpr quint64 T = 133000000000000000ULL; // 2022

// Only a non-negative size fills in the time and size; anything else leaves the side empty.
cFileInfo side(qint64 size, quint64 time = T)
{
    cFileInfo info;
    if (size >= 0) {
        info.LastWriteTime = time;
        info.Size = size;
    }
    return info;
}

// A pair in directory `dir` with a source of `src` bytes and a destination of `dest` bytes
// (-1: that side is missing).
cCandidate* add(int dir, const QString& key, qint64 src, qint64 dest, quint16 flags, quint64 time = T)
{
    // The key splits at its last dot, and the dot goes with the extension: "Readme." gives
    // "Readme" and ".", which is how type order sees it.
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return Candidates.Emplace(dir, key.left(dot), key.mid(dot), side(src, time), side(dest, time), flags);
}

// Both sides get the same list, so a directory index names the same path on either side.
void setDirectories(const QStringList& dirs)
{
    Parameters.SrcDirectories.clear();
    Parameters.DestDirectories.clear();
    for (const QString& d : dirs) {
        Parameters.SrcDirectories.add(d);
        Parameters.DestDirectories.add(d);
    }
}

// The rows as short texts: "[+title]" an open folder, "[-title]" a closed one, a pair its key.
QStringList rows(const cPreviewModel& m)
{
    QStringList result;
    for (int row = 0; row < m.Count(); ++row) {
        // Folder(row) is null on a pair row, so the key is then read through Pair(row).
        if (const cFolder* f = m.Folder(row))
            result << QStringLiteral("[%1%2]").arg(f->Open ? '+' : '-').arg(f->Title);
        else
            result << m.Pair(row)->Filen + m.Pair(row)->Ext;
    }
    return result;
}

// Lists keys in the order of Candidates itself, which the sort tests compare.
QStringList keys()
{
    QStringList result;
    for (const auto& c : Candidates)
        result << c->Filen + c->Ext;
    return result;
}

// Three directories: \a\ with two pairs, \a\sub\ with two, \b\ with two; grouped by path.
void threeFolders()
{
    // Each pair carries a flag the filter tests look for: x2 a size difference, y1 a double
    // modification, y2 a path too long and z1 different properties, and all four categories are
    // used.
    setDirectories({QStringLiteral("\\a\\"), QStringLiteral("\\a\\sub\\"), QStringLiteral("\\b\\")});
    add(0, QStringLiteral("x1.txt"), 10, -1, cfForward | cfContents);
    add(0, QStringLiteral("x2.txt"), 20, 20, cfSkip | cfSizeDifference);
    add(1, QStringLiteral("y1.txt"), -1, 30, cfDelete | cfDoubleModification);
    add(1, QStringLiteral("y2.txt"), 40, 5, cfForward | cfContents | cfPathTooLong);
    add(2, QStringLiteral("z1.txt"), -1, 50, cfBackward | cfContents | cfDifferentProperties);
    add(2, QStringLiteral("z2.txt"), 60, -1, cfSkip);
    // Folders are made from the list as sorted here, so the sort comes first.
    SortCandidates();
    MakeFolders();
}

} // namespace

class TestPreviewModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Parameters = cParameters();
        // Folders start open, so every folder's pairs get rows unless a filter hides them.
        Parameters.Preview.pOpenFolders = true;
        Candidates.Clear();
        // Folders is global too and the tests rebuild it, so it is emptied along with Candidates.
        Folders.Clear();
    }
    void cleanup()
    {
        Folders.Clear();
        Candidates.Clear();
    }

    // Every sort button gives the run's own order (CandidatesCompare), reversed as a whole.
    void sortOrders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("path") << int(smPath) << false
                              << QStringList{"a.txt", "b.doc", "B.txt", "a.txt", "c.TXT", "Readme."};
        QTest::newRow("path reversed") << int(smPath) << true
                                       << QStringList{"Readme.", "c.TXT", "a.txt", "B.txt", "b.doc", "a.txt"};
        QTest::newRow("name") << int(smName) << false
                              << QStringList{"a.txt", "a.txt", "b.doc", "B.txt", "c.TXT", "Readme."};
        // Type orders by extension, ignoring case: "." comes before ".doc", which comes before the
        // four ".txt" keys.
        QTest::newRow("type") << int(smType) << false
                              << QStringList{"Readme.", "b.doc", "a.txt", "a.txt", "B.txt", "c.TXT"};
        // Size is largest first (9, 5, 5, 3, 2 and 1 bytes), and date is newest first, from five
        // days after T down to T.
        QTest::newRow("size") << int(smSize) << false
                              << QStringList{"c.TXT", "a.txt", "B.txt", "Readme.", "a.txt", "b.doc"};
        QTest::newRow("date") << int(smStamp) << false
                              << QStringList{"b.doc", "B.txt", "a.txt", "a.txt", "c.TXT", "Readme."};
        QTest::newRow("category") << int(smCategory) << false
                                  << QStringList{"a.txt", "c.TXT", "B.txt", "Readme.", "b.doc", "a.txt"};
        QTest::newRow("category reversed")
            << int(smCategory) << true << QStringList{"a.txt", "b.doc", "Readme.", "B.txt", "c.TXT", "a.txt"};
    }
    void sortOrders()
    {
        QFETCH(int, mode);
        QFETCH(bool, reverse);
        QFETCH(QStringList, expected);
        setDirectories({QStringLiteral("\\z\\"), QStringLiteral("\\m\\")});
        add(0, QStringLiteral("a.txt"), 5, 5, cfForward, T + 1 * Day);
        add(1, QStringLiteral("b.doc"), 1, 1, cfDelete, T + 5 * Day);
        add(0, QStringLiteral("Readme."), 3, 3, cfSkip, T);
        add(1, QStringLiteral("B.txt"), 5, 5, cfSkip, T + 4 * Day);
        add(0, QStringLiteral("c.TXT"), 9, 9, cfForward, T + Day);
        add(1, QStringLiteral("a.txt"), 2, 2, cfBackward, T + 2 * Day);
        Parameters.ThisSortMode = static_cast<cSortMode>(mode);
        Parameters.ThisReverseOrder = reverse;
        cPreviewModel m;
        // With true, Fill re-sorts by ThisSortMode and ThisReverseOrder and makes the folders anew
        // before building rows; keys() then shows the new list order.
        m.Fill(true);
        QCOMPARE(keys(), expected);
        // Each neighbouring pair is checked against CandidatesCompare, not only the six expected
        // keys.
        for (int i = 0; i + 1 < Candidates.Count(); ++i)
            QVERIFY(CandidatesCompare(Candidates[i], Candidates[i + 1]) <= 0);
        // Folders were made again from the new order, each with its rows below it.
        QVERIFY(Folders.Count() > 0);
        // With every folder open and no filter down, each folder and each pair has exactly one
        // row, and row 0 is a folder.
        QCOMPARE(m.Count(), Folders.Count() + Candidates.Count());
        QVERIFY(m.IsFolder(0));
    }

    // The weight table stands for the collator on names of printable ASCII characters, and names
    // with other characters go to the collator: random names sort the same either way.
    void fastComparisonAgreesWithTheCollator()
    {
        // The two accented letters make some names fail IsPrintableAscii, so both the table path
        // and the collator path are used.
        const QString alphabet = QStringLiteral("aAbBzZ09 _-.~!()[]{}'+,;=@#$%&^`") + QChar(0xE9) + QChar(0x00C4);
        // A fixed seed makes any failing pair come back on the next run, and it is printed as
        // "a|b".
        QRandomGenerator rng(7);
        QStringList names;
        for (int i = 0; i < 3000; ++i) {
            QString s;
            // The upper end of bounded is exclusive, so names are one to six characters long.
            const int n = int(rng.bounded(1, 7));
            for (int k = 0; k < n; ++k)
                s += alphabet.at(int(rng.bounded(int(alphabet.size()))));
            names << s;
        }
        for (int i = 0; i + 1 < names.size(); ++i) {
            const QString& a = names[i];
            const QString& b = names[i + 1];
            const int expected = LocaleCompare(a, b);
            // Each name is split after two characters, so it is the concatenation that is
            // compared, not the parts; a one-character name has an empty second part.
            const int got = CollateConcatenations(a.left(2), a.mid(2), IsPrintableAscii(a), b.left(2), b.mid(2),
                                                  IsPrintableAscii(b));
            // LocaleCompare's result is reduced to its sign, since only -1, 0 or 1 is compared.
            QVERIFY2((expected < 0 ? -1 : expected > 0 ? 1 : 0) == got, qPrintable(a + QLatin1Char('|') + b));
        }
        // In English and in the C locale the table stands for the collator.
        const QLocale::Language language = QLocale::system().language();
        // For other languages only the agreement above is checked.
        if (language == QLocale::C || language == QLocale::English)
            QVERIFY(CollationTableUsable());
    }

    // Within a bank the buttons that are down are alternatives; the two banks must both pass;
    // a folder keeps its row when none of its pairs passes.
    void filters_data()
    {
        QTest::addColumn<QString>("down"); // A1..A4 problem filters, B1..B4 category filters
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("[+... \\a\\]"), sub = QStringLiteral("[+... \\a\\sub\\]"),
                      b = QStringLiteral("[+... \\b\\]");
        // With no button down, a bank passes every pair.
        QTest::newRow("none: every pair")
            << "" << QStringList{a, "x1.txt", "x2.txt", sub, "y1.txt", "y2.txt", b, "z1.txt", "z2.txt"};
        // All four categories pass the category bank, so only the problem bank narrows the list:
        // x2, y1, y2 and z1 remain.
        QTest::newRow("all eight: every pair with a problem")
            << "A1 A2 A3 A4 B1 B2 B3 B4" << QStringList{a, "x2.txt", sub, "y1.txt", "y2.txt", b, "z1.txt"};
        QTest::newRow("double modifications") << "A1" << QStringList{a, sub, "y1.txt", b};
        QTest::newRow("size differences") << "A2" << QStringList{a, "x2.txt", sub, b};
        QTest::newRow("different properties") << "A3" << QStringList{a, sub, b, "z1.txt"};
        QTest::newRow("path too long") << "A4" << QStringList{a, sub, "y2.txt", b};
        QTest::newRow("forward") << "B1" << QStringList{a, "x1.txt", sub, "y2.txt", b};
        QTest::newRow("skip") << "B2" << QStringList{a, "x2.txt", sub, b, "z2.txt"};
        QTest::newRow("delete") << "B3" << QStringList{a, sub, "y1.txt", b};
        QTest::newRow("backward") << "B4" << QStringList{a, sub, b, "z1.txt"};
        QTest::newRow("forward or backward") << "B1 B4" << QStringList{a, "x1.txt", sub, "y2.txt", b, "z1.txt"};
        // x2 has a size difference but is skipped, and no size-difference pair is to be deleted,
        // so no pair passes both banks and only the three folder rows remain.
        QTest::newRow("size differences to be deleted") << "A2 B3" << QStringList{a, sub, b};
        QTest::newRow("size differences skipped") << "A2 B2" << QStringList{a, "x2.txt", sub, b};
    }
    void filters()
    {
        QFETCH(QString, down);
        QFETCH(QStringList, expected);
        threeFolders();
        cParameters& p = Parameters;
        p.ThisDoubleModificationsFilter = down.contains(QLatin1String("A1"));
        p.ThisSizeDifferencesFilter = down.contains(QLatin1String("A2"));
        p.ThisDifferentPropertiesFilter = down.contains(QLatin1String("A3"));
        p.ThisPathTooLongFilter = down.contains(QLatin1String("A4"));
        p.ThisForwardFilter = down.contains(QLatin1String("B1"));
        p.ThisSkipFilter = down.contains(QLatin1String("B2"));
        p.ThisDeleteFilter = down.contains(QLatin1String("B3"));
        p.ThisBackwardFilter = down.contains(QLatin1String("B4"));
        cPreviewModel m;
        // Fill(false) builds rows over the folders that threeFolders made.
        m.Fill(false);
        QCOMPARE(rows(m), expected);
        m.Calculate();
        // Folder counts cover every pair, shown or not.
        QCOMPARE(Folders[1]->DeleteCount + Folders[1]->ForwardCount, 2);
    }

    // One folder opens and closes in place; the focus row and the selection below follow.
    void toggleFolder()
    {
        threeFolders();
        Parameters.ThisForwardFilter = true;
        Parameters.ThisSkipFilter = true;
        cPreviewModel m;
        m.Fill(false);
        QCOMPARE(rows(m), QStringList({"[+... \\a\\]", "x1.txt", "x2.txt", "[+... \\a\\sub\\]", "y2.txt",
                                       "[+... \\b\\]", "z2.txt"}));
        m.SetSelected(6, true);
        m.ItemIndex = 6;
        m.ToggleFolder(m.Folder(0), 0);
        QCOMPARE(rows(m), QStringList({"[-... \\a\\]", "[+... \\a\\sub\\]", "y2.txt", "[+... \\b\\]", "z2.txt"}));
        QCOMPARE(m.ItemIndex, 4);
        QVERIFY(m.Selected(4));
        QCOMPARE(m.SelCount(), 1);
        // Opening again inserts only the pairs that pass the filters.
        m.ToggleFolder(m.Folder(0), 0);
        QCOMPARE(rows(m).mid(0, 3), QStringList({"[+... \\a\\]", "x1.txt", "x2.txt"}));
        // Reopening puts the two rows back, moving the focus from 4 back to 6.
        QCOMPARE(m.ItemIndex, 6);
        // Closing the last folder with a selected pair drops that selection.
        m.ToggleFolder(m.Folder(5), 5);
        QCOMPARE(m.SelCount(), 0);
        QCOMPARE(m.ItemIndex, 5);
    }

    // The folding commands: which folders they touch, the anchor row afterwards, and nothing at
    // all when no folder's state changes or the list is not grouped by path.
    void foldingCommands_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("selectedFolder"); // the folder whose first pair row is selected
        QTest::addColumn<QString>("openAfter");  // open state of the folders a, a\sub and b
        QTest::addColumn<bool>("changed");
        using F = cPreviewModel::Folding;
        QTest::newRow("close this") << int(F::This) << false << int(smPath) << 1 << "101" << true;
        QTest::newRow("open this, already open") << int(F::This) << true << int(smPath) << 1 << "111" << false;
        QTest::newRow("close with subdirectories") << int(F::Subs) << false << int(smPath) << 0 << "001" << true;
        QTest::newRow("close path") << int(F::Path) << false << int(smPath) << 1 << "001" << true;
        QTest::newRow("close path of a top folder") << int(F::Path) << false << int(smPath) << 2 << "110" << true;
        QTest::newRow("close all") << int(F::All) << false << int(smPath) << 1 << "000" << true;
        // Other sort modes rebuild the list as one folder, as the one-character openAfter shows,
        // and these commands leave it as it is.
        QTest::newRow("subdirectories when sorted by name")
            << int(F::Subs) << false << int(smName) << 0 << "1" << false;
        QTest::newRow("path when sorted by size") << int(F::Path) << false << int(smSize) << 0 << "1" << false;
    }
    void foldingCommands()
    {
        QFETCH(int, which);
        QFETCH(bool, open);
        QFETCH(int, mode);
        QFETCH(int, selectedFolder);
        QFETCH(QString, openAfter);
        QFETCH(bool, changed);
        threeFolders();
        Parameters.ThisSortMode = static_cast<cSortMode>(mode);
        cPreviewModel m;
        // threeFolders already made the path order; other modes need Fill(true) to re-sort and
        // regroup.
        m.Fill(mode != smPath);
        QCOMPARE(Folders.Count(), openAfter.size());
        const cFolder* folder = Folders[selectedFolder];
        // Folders start open, so the row after a folder's row is its first pair.
        const int row = m.FindObject(folder) + 1;
        m.SetSelected(row, true);
        // -2 is not a row, so a run that reports a change cannot pass by leaving the anchor
        // untouched.
        int anchor = -2;
        QCOMPARE(m.OpenClose(static_cast<cPreviewModel::Folding>(which), open, anchor), changed);
        QString state;
        for (const auto& f : Folders)
            state += f->Open ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(state, openAfter);
        if (changed) {
            // The selected row's folder is selected and the focus row after the refill.
            QCOMPARE(anchor, m.FindObject(folder));
            QCOMPARE(m.SelCount(), 1);
            QVERIFY(m.Selected(anchor));
            QCOMPARE(m.ItemIndex, anchor);
        } else {
            // When nothing changes, the rows and the selection are left alone.
            QVERIFY(m.Selected(row));
        }
    }

    // Setting and advancing one pair's category, with the refusals for a missing side; no other
    // bit of the flag word changes.
    void changeCandidateFlags_data()
    {
        QTest::addColumn<QString>("sides"); // "both", "src", "dest"
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("expected");
        // A category that needs a side the pair lacks is refused and the old category is kept:
        // backward needs a destination, and forward needs a source.
        QTest::newRow("both: forward to backward") << "both" << int(cfForward) << int(cfBackward) << int(cfBackward);
        QTest::newRow("both: skip to delete") << "both" << int(cfSkip) << int(cfDelete) << int(cfDelete);
        QTest::newRow("source only: backward refused") << "src" << int(cfForward) << int(cfBackward) << int(cfForward);
        QTest::newRow("source only: delete") << "src" << int(cfForward) << int(cfDelete) << int(cfDelete);
        QTest::newRow("destination only: forward refused") << "dest" << int(cfSkip) << int(cfForward) << int(cfSkip);
        QTest::newRow("destination only: backward") << "dest" << int(cfSkip) << int(cfBackward) << int(cfBackward);
        // A flag of 0 advances the category forward, skip, delete, backward and round to forward
        // again, passing over a category the pair's sides refuse: a source-only delete goes to
        // forward, and a destination-only backward goes to skip.
        QTest::newRow("both: cycle forward") << "both" << int(cfForward) << 0 << int(cfSkip);
        QTest::newRow("both: cycle skip") << "both" << int(cfSkip) << 0 << int(cfDelete);
        QTest::newRow("both: cycle delete") << "both" << int(cfDelete) << 0 << int(cfBackward);
        QTest::newRow("both: cycle backward") << "both" << int(cfBackward) << 0 << int(cfForward);
        QTest::newRow("source only: cycle delete") << "src" << int(cfDelete) << 0 << int(cfForward);
        QTest::newRow("destination only: cycle backward") << "dest" << int(cfBackward) << 0 << int(cfSkip);
        QTest::newRow("destination only: cycle delete") << "dest" << int(cfDelete) << 0 << int(cfBackward);
    }
    void changeCandidateFlags()
    {
        QFETCH(QString, sides);
        QFETCH(int, start);
        QFETCH(int, flag);
        QFETCH(int, expected);
        // These other bits must come through every change untouched.
        const quint16 others = cfContents | cfSizeDifference | cfVerify;
        cCandidate* pc = add(0, QStringLiteral("f.txt"), sides == QLatin1String("dest") ? -1 : 5,
                             sides == QLatin1String("src") ? -1 : 5, quint16(start | others));
        cPreviewModel::ChangeCandidateFlags(pc, quint16(flag));
        QCOMPARE(int(pc->Flags), expected | others);
    }

    // Buttons act on every selected row: a folder's pairs all change, hidden ones included, a
    // pair without a source keeps its category; rows stay where they are until the next refill.
    void categoryOfSelectedRows()
    {
        threeFolders();
        Parameters.ThisDeleteFilter = true;
        cPreviewModel m;
        m.Fill(false);
        QCOMPARE(rows(m), QStringList({"[+... \\a\\]", "[+... \\a\\sub\\]", "y1.txt", "[+... \\b\\]"}));
        m.SetSelected(1, true); // \a\sub\: y1 (destination only) and y2 (hidden)
        m.SetSelected(3, true); // \b\: z1 (destination only), z2
        // Forward is refused for the destination-only y1 and z1, which keep delete and backward;
        // y2 stays forward and z2 goes from skip to forward.
        m.ForwardSkipDeleteBackward(cfForward);
        // Candidates are in sorted order x1, x2, y1, y2, z1, z2, so indexes 2 to 5 are y1 to z2.
        QCOMPARE(Candidates[2]->Flags & cfCategory, int(cfDelete));
        QCOMPARE(Candidates[3]->Flags & cfCategory, int(cfForward));
        QCOMPARE(Candidates[4]->Flags & cfCategory, int(cfBackward));
        QCOMPARE(Candidates[5]->Flags & cfCategory, int(cfForward));
        m.SetSelected(1, false);
        m.SetSelected(3, false);
        m.SetSelected(2, true);
        // Skip is allowed with only a destination, so y1 changes.
        m.ForwardSkipDeleteBackward(cfSkip);
        QCOMPARE(Candidates[2]->Flags & cfCategory, int(cfSkip));
        // Hidden by the delete filter now, but still shown until the list is filled again.
        QCOMPARE(rows(m).at(2), QStringLiteral("y1.txt"));
        m.Calculate();
        QCOMPARE(Folders[1]->SkipCount, 1);
        QCOMPARE(Folders[1]->ForwardCount, 1);
        m.Fill(false);
        // The refill applies the delete filter to y1's new category, and its row goes.
        QCOMPARE(rows(m), QStringList({"[+... \\a\\]", "[+... \\a\\sub\\]", "[+... \\b\\]"}));
    }

    void findingRows()
    {
        threeFolders();
        cPreviewModel m;
        m.Fill(false);
        // The rows are [\a\] 0, x1, x2, [\a\sub\] 3, y1, y2, [\b\] 6, z1, z2, and FindFolder(row)
        // gives the folder row at or above the given row.
        QCOMPARE(m.FindFolder(5), 3);
        QCOMPARE(m.FindFolder(3), 3);
        QCOMPARE(m.FindFolder(-1), -1);
        // Titles are matched ignoring case.
        QCOMPARE(m.FindFolder(QStringLiteral("... \\A\\SUB\\")), 3);
        QCOMPARE(m.FindFolder(QStringLiteral("nothing")), -1);
        QCOMPARE(m.FindObject(Candidates[4]), 7);
        // MyItemIndex is -1 with no focus and nothing selected. It returns ItemIndex with no
        // selection, the selected row when exactly one row is selected, and ItemIndex again once
        // two are selected.
        QCOMPARE(m.MyItemIndex(), -1);
        m.ItemIndex = 2;
        QCOMPARE(m.MyItemIndex(), 2);
        m.SetSelected(5, true);
        QCOMPARE(m.MyItemIndex(), 5);
        m.SetSelected(1, true);
        QCOMPARE(m.MyItemIndex(), 2);
    }

    // The count panel: singular and plural by each count, abbreviated words for a narrow panel,
    // the transfer size in MB with three decimals.
    void countTexts()
    {
        setDirectories({QStringLiteral("\\d\\")});
        // Forward: o is a source-only orphan, and p and q are pairs. Skip: s is a destination-only
        // orphan, plus the 1234 k pairs. Delete: d is a source-only orphan, and e and f are pairs.
        // Backward: b is a destination-only orphan.
        add(0, QStringLiteral("o.txt"), 1048576, -1, cfForward | cfContents);
        add(0, QStringLiteral("p.txt"), 524288, 3, cfForward | cfContents);
        add(0, QStringLiteral("q.txt"), 7, 7, cfForward);
        add(0, QStringLiteral("s.txt"), -1, 7, cfSkip);
        add(0, QStringLiteral("d.txt"), 5, -1, cfDelete);
        add(0, QStringLiteral("e.txt"), 5, 5, cfDelete);
        add(0, QStringLiteral("f.txt"), 5, 5, cfDelete);
        add(0, QStringLiteral("b.txt"), -1, 1000, cfBackward | cfContents);
        for (int i = 0; i < 1234; ++i)
            add(0, QStringLiteral("k%1.txt").arg(i), 1, 1, cfSkip);
        MakeFolders();
        cPreviewModel m;
        m.Calculate();
        const cCountTexts wide = cPreviewModel::CountTexts(false);
        QCOMPARE(wide.ForwardDetails, QStringLiteral("1 orphan + 2 pairs ="));
        QCOMPARE(wide.ForwardTotal, QStringLiteral("3"));
        QCOMPARE(wide.SkipDetails,
                 QStringLiteral("0 orphans source + 1 orphan destination + %1 pairs =").arg(FormatNumber(1234)));
        QCOMPARE(wide.SkipTotal, FormatNumber(1235));
        QCOMPARE(wide.DeleteDetails, QStringLiteral("= 1 orphan source + 0 orphans destination + 2 pairs"));
        QCOMPARE(wide.BackwardDetails, QStringLiteral("= 1 orphan + 0 pairs"));
        QCOMPARE(wide.BackwardTotal, QStringLiteral("1"));
        // Only pairs with cfContents count toward the transfer, in MB of 1048576 bytes: o and p
        // move 1.5 MB forward, b moves 1000 bytes back, and q's 7 bytes are left out.
        QCOMPARE(wide.Transfer, FormatNumber(1.5 + 1000.0 / 1048576.0, 3) + QStringLiteral(" MB transfer"));
        const cCountTexts narrow = cPreviewModel::CountTexts(true);
        // The narrow texts use O for orphan, P for pair, and S and D for source and destination.
        QCOMPARE(narrow.ForwardDetails, QStringLiteral("1 O + 2 P ="));
        QCOMPARE(narrow.SkipDetails, QStringLiteral("0 O S + 1 O D + %1 P =").arg(FormatNumber(1234)));
        QCOMPARE(narrow.DeleteDetails, QStringLiteral("= 1 O S + 0 O D + 2 P"));
        QVERIFY(FormatNumber(1234) != QStringLiteral("1234")); // thousands separated
        // The folder's skip count equals the skip total, 1 + 1234.
        QCOMPARE(Folders[0]->SkipCount, 1235);
    }

    // Free space: no figure shows nothing and never lacks; an unreachable drive says so.
    void freeSpaceTexts_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<qint64>("final");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lacking");
        // A free figure of -1 gives no text and is never lacking, whatever the final value; -2
        // reports an unreachable drive as lacking.
        QTest::newRow("no figure") << qint64(-1) << qint64(-500) << QString() << false;
        QTest::newRow("unreachable") << qint64(-2) << qint64(-2) << "drive not reachable" << true;
        // -1572864 bytes is 1.5 MB short, 3145728 bytes is 3 MB left, and exactly 0 still counts
        // as remaining.
        QTest::newRow("lacking") << qint64(0) << qint64(-1572864) << FormatNumber(1.5, 3) + " MB lacking" << true;
        QTest::newRow("remain") << qint64(10) << qint64(3145728) << FormatNumber(3, 3) + " MB remain" << false;
        QTest::newRow("exactly full") << qint64(10) << qint64(0) << FormatNumber(0, 3) + " MB remain" << false;
    }
    void freeSpaceTexts()
    {
        QFETCH(qint64, free);
        QFETCH(qint64, final);
        QFETCH(QString, text);
        QFETCH(bool, lacking);
        // Both outputs start opposite to the expected ones, so each row checks that both are
        // written.
        QString t = QStringLiteral("old");
        bool l = !lacking;
        FreeSpaceText(free, final, t, l);
        QCOMPARE(t, text);
        QCOMPARE(l, lacking);
    }

    // The free-space texts after a recount, from each side's space and what the run changes.
    void calculateFreeSpace()
    {
        setDirectories({QStringLiteral("\\d\\")});
        add(0, QStringLiteral("big.bin"), 3145728, 1048576, cfForward | cfContents);
        // A SrcFree of -1 means no figure, so the source text stays empty.
        Parameters.SrcFree = -1;
        Parameters.DestFree = 1048576;
        cPreviewModel m;
        // Forward replaces 1 MB on the destination with 3 MB: 1 MB free + 1 MB - 3 MB leaves 1 MB
        // lacking.
        m.Calculate();
        QCOMPARE(Parameters.SrcString, QString());
        QVERIFY(!Parameters.SrcLacking);
        QCOMPARE(Parameters.DestString, FormatNumber(1, 3) + QStringLiteral(" MB lacking"));
        QVERIFY(Parameters.DestLacking);
        cPreviewModel::ChangeCandidateFlags(Candidates[0], cfSkip);
        m.Calculate();
        // As skip nothing is written, so the 1 MB that is free remains.
        QCOMPARE(Parameters.DestString, FormatNumber(1, 3) + QStringLiteral(" MB remain"));
    }

    void setMaxPath()
    {
        Parameters.SrcDrive0 = QStringLiteral("S:");
        Parameters.DestDrive0 = QStringLiteral("D:");
        setDirectories({QStringLiteral("\\d\\")});
        Parameters.DestDirectories.clear();
        // Only the destination directory is long; the limit is counted on the drive, that
        // directory and the new name.
        Parameters.DestDirectories.add(QStringLiteral("\\") + QString(250, QLatin1Char('x')) + QStringLiteral("\\"));
        cCandidate* pc = add(0, QStringLiteral("a.txt"), 1, 1, cfForward | cfContents);
        cPreviewModel::SetMaxPath(pc, QString(6, QLatin1Char('n'))); // 2 + 252 + 6 = 260
        QCOMPARE(int(pc->Flags), cfForward | cfContents);
        cPreviewModel::SetMaxPath(pc, QString(7, QLatin1Char('n'))); // 261
        // One character past the limit turns forward into skip and adds cfPathTooLong, keeping
        // cfContents.
        QCOMPARE(int(pc->Flags), cfSkip | cfContents | cfPathTooLong);
        cPreviewModel::SetMaxPath(pc, QStringLiteral("short"));
        // A short name clears cfPathTooLong but leaves the category at skip.
        QCOMPARE(int(pc->Flags), cfSkip | cfContents);
    }

    // The selection analysis for the kinds of selection the window tells apart, and the commands
    // each allows.
    void selectionAnalysis_data()
    {
        QTest::addColumn<QList<int>>("selected"); // rows
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("fSize");
        QTest::addColumn<QString>("allowed"); // the rules that hold, by name
        // Rows (grouped by path): 0 [\a\], 1 x1 (src 10), 2 x2 (both 20/20), 3 [\a\sub\],
        // 4 y1 (dest 30), 5 y2 (both 40/5), 6 [\b\], 7 z1 (dest 50), 8 z2 (src 60), 9 [\c\],
        // 10 w1 (src 30), 11 w2 (src 30), 12 w3 (dest 30)
        const QString folderOnly = "OpenThis OpenSubs Category ShowDir Copy2 Shortcut Directories ExpandReduce";
        QTest::newRow("nothing") << QList<int>{} << int(smPath) << 0 << false
                                 << "ShowDir Copy2 Shortcut Directories ExpandReduce";
        // x2 has 20 bytes on both sides, so fSize holds and Compare2 is allowed; y2's 40 against 5
        // bytes loses Compare2.
        QTest::newRow("one pair, equal sizes")
            << QList<int>{2} << int(smPath) << 0x0009 << true
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Rename1 Compare1 Compare2";
        QTest::newRow("one pair, different sizes")
            << QList<int>{5} << int(smPath) << 0x0009 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Rename1 Compare1";
        // Against a pair with both sides, a source-only pair lacks Open1, Open3 and both Compare
        // rules.
        QTest::newRow("one source-only pair")
            << QList<int>{1} << int(smPath) << 0x0011 << false
            << "OpenThis OpenSubs Category OpenBtn Open2 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Rename1";
        QTest::newRow("source and destination orphans, another directory")
            << QList<int>{1, 4} << int(smPath) << 0x0096 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Compare1";
        // Two orphans of opposite sides in one directory allow Rename23; in different directories,
        // as in the row above, they do not.
        QTest::newRow("destination above source, same directory")
            << QList<int>{7, 8} << int(smPath) << 0x0166 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Rename23 Compare1";
        QTest::newRow("two sources, same directory, equal sizes")
            << QList<int>{10, 11} << int(smPath) << 0x0156 << true
            << "OpenThis OpenSubs Category OpenBtn Open2 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2 Compare1 Compare2";
        QTest::newRow("two pairs with both sides") << QList<int>{2, 5} << int(smPath) << 0x0002 << false
                                                   << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir "
                                                      "Copy1 Copy2 Copy3 Shortcut Identify Directories Files "
                                                      "FilesAsType FilesMnu ExpandReduce ShowName1 ShowName2";
        QTest::newRow("three orphans of both kinds")
            << QList<int>{1, 4, 8} << int(smPath) << 0x4000 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce";
        QTest::newRow("three orphans of both kinds in one directory")
            << QList<int>{10, 11, 12} << int(smPath) << 0x4100 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce Rename23";
        QTest::newRow("orphans and a pair with both sides")
            << QList<int>{1, 2, 4} << int(smPath) << 0 << false
            << "OpenThis OpenSubs Category OpenBtn Open1 Open2 Open3 ShowDir Copy1 Copy2 Copy3 Shortcut Identify "
               "Directories Files FilesAsType FilesMnu ExpandReduce";
        // A folder in the selection cuts the commands down to the folder set, plus Copy1 for the
        // pair.
        QTest::newRow("one pair and one folder")
            << QList<int>{1, 3} << int(smPath) << 0 << false << folderOnly + " Copy1";
        QTest::newRow("one folder by path")
            << QList<int>{3} << int(smPath) << 0x0600 << false << folderOnly + " ShowName1";
        QTest::newRow("two folders by path")
            << QList<int>{0, 3} << int(smPath) << 0x1800 << false << folderOnly + " ShowName1";
        // Outside path order, a folder row loses ShowDir, Copy2, Shortcut and Directories, which
        // even an empty selection allows.
        QTest::newRow("one folder by name") << QList<int>{0} << int(smName) << 0x0200 << false << "OpenThis Category";
        QTest::newRow("one folder by type") << QList<int>{0} << int(smType) << 0x0200 << false
                                            << "OpenThis Category Identify FilesAsType FilesMnu ExpandReduce";
    }
    void selectionAnalysis()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(bool, fSize);
        QFETCH(QString, allowed);
        threeFolders();
        Parameters.SrcDirectories.add(QStringLiteral("\\c\\"));
        Parameters.DestDirectories.add(QStringLiteral("\\c\\"));
        add(3, QStringLiteral("w1.txt"), 30, -1, cfForward);
        add(3, QStringLiteral("w2.txt"), 30, -1, cfForward);
        add(3, QStringLiteral("w3.txt"), -1, 30, cfBackward);
        MakeFolders();
        Parameters.Programm.pShowA = QStringLiteral("fm");
        Parameters.Programm.pCompareA = QStringLiteral("cmp");
        Parameters.ThisSortMode = static_cast<cSortMode>(mode);
        cPreviewModel m;
        m.Fill(false);
        // Other modes group everything under one folder, "all", whose Last is the last candidate,
        // so the row numbers listed above do not apply; only row 0, that folder, is used.
        if (mode != smPath) {
            // Other groupings: a single folder row.
            Folders.Clear();
            Folders.Emplace(QStringLiteral("all"), 0, false, -1);
            Folders[0]->Last = Candidates.Count() - 1;
            m.Fill(false);
        }
        for (int row : selected)
            m.SetSelected(row, true);
        // The analysis reads the model's selection, and CommandRules then derives every command
        // switch from that analysis.
        const cSelectionAnalysis a = AnalyseSelection(m);
        QCOMPARE(int(a.SelectionState), state);
        QCOMPARE(a.fSize, fSize);
        const cCommandRules r = CommandRules(a);
        const QList<std::pair<const char*, bool>> all = {{"OpenThis", r.OpenThis},   {"OpenSubs", r.OpenSubs},
                                                         {"Category", r.Category},   {"OpenBtn", r.OpenBtn},
                                                         {"Open1", r.Open1},         {"Open2", r.Open2},
                                                         {"Open3", r.Open3},         {"ShowDir", r.ShowDir},
                                                         {"Copy1", r.Copy1},         {"Copy2", r.Copy2},
                                                         {"Copy3", r.Copy3},         {"Shortcut", r.Shortcut},
                                                         {"Identify", r.Identify},   {"Directories", r.Directories},
                                                         {"Files", r.Files},         {"FilesAsType", r.FilesAsType},
                                                         {"FilesMnu", r.FilesMnu},   {"ExpandReduce", r.ExpandReduce},
                                                         {"ShowName1", r.ShowName1}, {"ShowName2", r.ShowName2},
                                                         {"Rename1", r.Rename1},     {"Rename23", r.Rename23},
                                                         {"Compare1", r.Compare1},   {"Compare2", r.Compare2}};
        QStringList got;
        for (const auto& [name, on] : all)
            if (on)
                got << QString::fromLatin1(name);
        QStringList expected = allowed.split(QLatin1Char(' '));
        // Both lists are sorted, so the order of names in the allowed column does not matter.
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
        // With two pairs selected, the analysis records both rows in selection order.
        if (state & ssTwoPairs) {
            QCOMPARE(a.SelectionIndex1, selected[0]);
            QCOMPARE(a.SelectionIndex2, selected[1]);
        }
    }
};

DORVAN_TEST_MAIN(TestPreviewModel)
#include "tst_previewmodel.moc"
