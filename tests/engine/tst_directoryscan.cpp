/*
 * Tests the directory scan that turns a source tree and a destination tree into the list of file
 * pairs to process. Each test begins from the Parameters that init sets. scan() then clears
 * Candidates and the run counters, calls BuildCandidates between opening and closing the run log,
 * and the test reads back Candidates, the recorded directory lists, the counters and the log text.
 * RecordingUi and RecordingProgress install themselves as the current instances for their
 * lifetime, so every call the scan makes into them lands in an ordered event list. Further tests
 * cover BuildOpposite's path mapping, the locale order of file names, a scan stopped halfway on a
 * wide tree, and GetDeepestDirectories.
 */
#include "engine/Candidates.h"
#include "engine/DirectoryScan.h"
#include "engine/ListingPool.h"
#include "engine/Masks.h"
#include "engine/RunProgress.h"

#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace {

// The seam of the main window as the scan drives it, recorded.
class RecordingUi final : public UserInterface
{
public:
    // Registered on construction and unregistered on destruction, so an instance scoped to one
    // test function receives only that test's calls.
    RecordingUi() { setInstance(this); }
    ~RecordingUi() override { setInstance(nullptr); }
    Button messageBox(const MessageRequest& request) override
    {
        // The key and the text go into separate lists, so a test can check which boxes appeared,
        // in order, apart from their wording.
        events << QStringLiteral("box ") + request.key;
        texts << request.text;
        // Answering with the default lets the scan carry on as if the user had accepted the
        // default choice.
        return defaultAnswer(request);
    }
    void timedError(const QString&, const QStringList&) override {}
    // The "detail " prefix keeps label changes apart from boxes in the one list; an empty label
    // records as "detail " alone.
    void setDetailLabel(const QString& text) override { events << QStringLiteral("detail ") + text; }
    QStringList events;
    QStringList texts;
};

// Records each progress call as one line of text, in call order, for comparison with an expected
// sequence.
class RecordingProgress final : public RunProgress
{
public:
    RecordingProgress() { setInstance(this); }
    ~RecordingProgress() override { setInstance(nullptr); }
    void setProgressRange(int minimum, int maximum) override
    {
        events << QStringLiteral("range %1 %2").arg(minimum).arg(maximum);
    }
    void setProgressPosition(int position) override { events << QStringLiteral("position %1").arg(position); }
    // The bool formats as 1 or 0, which gives the "visible 1" and "visible 0" lines that
    // synchronisingScan expects.
    void setProgressVisible(bool visible) override { events << QStringLiteral("visible %1").arg(visible); }
    QStringList events;
};

} // namespace

class TestDirectoryScan : public QObject
{
    Q_OBJECT

    SyncTree m_tree;
    // m_tree is declared first and so is constructed first, which gives these initialisers valid
    // paths.
    const QString m_src = m_tree.src(), m_dest = m_tree.dest();
    // Source files get m_new and destination files m_old, so a file present on both sides is newer
    // in the source and is expected to pair forward.
    const QDateTime m_old = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    const QDateTime m_new = QDateTime(QDate(2024, 3, 2), QTime(10, 0));

    // Renders each candidate as source directory, Filen and Ext, then Flags in hex, and sorts the
    // lines so that comparisons don't depend on scan order; for example, a.txt in the root with
    // cfForward | cfContents becomes "\a.txt " followed by that hex value.
    QStringList pairs() const
    {
        QStringList result;
        for (const auto& c : Candidates)
            result << QStringLiteral("%1%2%3 %4")
                          .arg(Parameters.SrcDirectories[c->Index], c->Filen, c->Ext)
                          .arg(c->Flags, 0, 16);
        result.sort();
        return result;
    }

    QString runLog() const
    {
        QFile f(m_tree.path() + QStringLiteral("/run.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        // Skips the two-byte byte-order mark and reads the rest as UTF-16 units, dropping an odd
        // trailing byte; a missing log gives an empty string.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }

    // fStop is cleared because an earlier stopped scan leaves it set, which would end this scan at
    // once; the log is opened before the scan so its search lines are written, and closed
    // afterwards, before tests read run.log.
    void scan()
    {
        Candidates.Clear();
        ResetRunCounters();
        fStop = false;
        MyLog.Open();
        BuildCandidates();
        MyLog.Close();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tree.isValid());

        // Fixture shared by all tests: a pair on both sides, a name without an extension, a file
        // matching both the compare and the delete mask, a pair whose names differ only in case,
        // the x and y subtrees for the exclude masks, a destination-only folder, and a name the
        // host layer drops.
        SyncTree::makeFile(m_src + QStringLiteral("/a.txt"), m_new);
        SyncTree::makeFile(m_dest + QStringLiteral("/a.txt"), m_old);
        SyncTree::makeFile(m_src + QStringLiteral("/README"), m_new);
        SyncTree::makeFile(m_src + QStringLiteral("/both.del"), m_new);
        SyncTree::makeFile(m_src + QStringLiteral("/Report.TXT"), m_new);
        SyncTree::makeFile(m_dest + QStringLiteral("/report.txt"), m_old);
        SyncTree::makeFile(m_src + QStringLiteral("/x/f1.txt"), m_new);
        SyncTree::makeFile(m_src + QStringLiteral("/x/sub/f2.txt"), m_new);
        SyncTree::makeFile(m_src + QStringLiteral("/y/g.txt"), m_new);
        SyncTree::makeFile(m_src + QStringLiteral("/y/deep/h.txt"), m_new);
        SyncTree::makeFile(m_dest + QStringLiteral("/only/o.txt"), m_new);
        // A name Windows cannot carry: the host layer leaves it out and the scan reports it.
        SyncTree::makeFile(m_src + QStringLiteral("/bad\\name.txt"), m_new);
    }

    // Runs before every test function, so the settings a test changes don't carry into the next
    // one; the files from initTestCase stay in place throughout.
    void init()
    {
        Parameters = cParameters();
        // The log and detail lines name folders under these drive prefixes, as synchronisingScan
        // checks.
        Parameters.SrcDrive0 = QStringLiteral("S:");
        Parameters.DestDrive0 = QStringLiteral("D:");
        Parameters.ActualDestDirectory = QStringLiteral("\\");
        Parameters.SearchDirectories0 = SyncTree::listOf({QStringLiteral("\\*")});
        // "\x\" excludes only the files of x itself, while "\y\*" excludes the whole y tree, as
        // the expected directory list shows.
        Parameters.ExcludeDirectories0 = SyncTree::listOf({QStringLiteral("\\x\\"), QStringLiteral("\\y\\*")});
        Parameters.CompareFiles0 = SyncTree::listOf({QStringLiteral("*.*")});
        Parameters.DeleteFiles0 = SyncTree::listOf({QStringLiteral("*.del")});
        // With both sides touched, a destination-only file follows OrphanModeB and pairs backward;
        // backupLeavesDeleteFilesOut clears ThisTouchSrc, and OrphanModeD2's skip then drops it.
        Parameters.ThisTouchSrc = Parameters.ThisTouchDest = true;
        Parameters.OrphanModeB = omForwardBackward;
        Parameters.OrphanModeD2 = omSkip;
        Parameters.Attributes = 6;
        // The largest qint64 as MaxSize keeps every fixture file within the size limit.
        Parameters.MaxSize = std::numeric_limits<qint64>::max();
        Parameters.Log.lActive = true;
        Parameters.Log.lSearch = true;
        Parameters.Log.lFileName = TestEnvironment::win(m_tree.path() + QStringLiteral("/run.log"));
    }

    void synchronisingScan()
    {
        RecordingUi ui;
        RecordingProgress progress;
        // ShowExtra makes the scan announce each folder through setDetailLabel, which the ui
        // events checked at the end depend on.
        Parameters.ShowExtra = true;
        scan();
        QVERIFY(!fStop);
        // Expected flags for pairs copied forward and backward, in the same hex form that pairs()
        // produces.
        const QString F = QString::number(cfForward | cfContents, 16), B = QString::number(cfBackward | cfContents, 16);
        QStringList expected({
            QStringLiteral("\\a.txt ") + F,
            // the delete mask wins over the compare mask
            QStringLiteral("\\both.del ") + QString::number(cfDelete, 16),
            QStringLiteral("\\only\\o.txt ") + B,
            QStringLiteral("\\README. ") + F,
            // one pair for names differing in case only, marked so
            QStringLiteral("\\Report.TXT ") + QString::number(cfForward | cfContents | cfCaseFolded, 16),
            QStringLiteral("\\x\\sub\\f2.txt ") + F,
        });
        // Sorted because pairs() sorts its own result.
        expected.sort();
        QCOMPARE(pairs(), expected);
        // \x\ leaves out its own files only; \y\* the whole tree. The folder found only in the
        // destination is recorded under its mapped-back source name.
        QCOMPARE(Parameters.SrcDirectories.texts(),
                 QStringList({QStringLiteral("\\"), QStringLiteral("\\x\\sub\\"), QStringLiteral("\\only\\")}));
        // ActualDestDirectory is the root, and the root maps every folder to itself, so both lists
        // match.
        QCOMPARE(Parameters.DestDirectories.texts(), Parameters.SrcDirectories.texts());
        QCOMPARE(cDirsSearched, 3);
        // \: a, README, Report/report, both.del; \x\sub\: f2; \only\: o.
        QCOMPARE(cFilesExamined, 6);
        // The README candidate is found by Filen because pairs() can't show how its empty
        // extension is stored; it turns out to be stored as ".".
        const cCandidate* readme = nullptr;
        for (const auto& c : Candidates)
            if (c->Filen == u"README")
                readme = c.get();
        QVERIFY(readme);
        QCOMPARE(readme->Ext, QStringLiteral("."));

        const QString log = runLog();
        QVERIFY2(log.contains(QStringLiteral("Searching in S:\\x\\sub\\ and D:\\x\\sub\\")), qPrintable(log));
        // No line at all names a folder under \y\, since "\y\*" removes that tree before it is
        // searched.
        QVERIFY(!log.contains(QStringLiteral("S:\\y\\")));
        // The unrepresentable name is reported once, as the only error of the scan.
        QVERIFY2(log.contains(QStringLiteral("ERROR: \"S:\\bad\\name.txt\" is left out")), qPrintable(log));
        QCOMPARE(cError, 1);

        // Range 0 to 1, start at 0 and show, reach 1 when done, then hide and reset to 0.
        QCOMPARE(progress.events, QStringList({QStringLiteral("range 0 1"), QStringLiteral("position 0"),
                                               QStringLiteral("visible 1"), QStringLiteral("position 1"),
                                               QStringLiteral("visible 0"), QStringLiteral("position 0")}));
        QVERIFY(ui.events.contains(QStringLiteral("detail in S:\\x\\sub\\ and D:\\x\\sub\\")));
        // The last call clears the folder label.
        QCOMPARE(ui.events.last(), QStringLiteral("detail "));
    }

    void backupLeavesDeleteFilesOut()
    {
        // With the source untouched, the scan runs as a backup.
        Parameters.ThisTouchSrc = false;
        // Excluding "bad*" drops the unrepresentable name before it can be reported.
        Parameters.ExcludeFiles0 = SyncTree::listOf({QStringLiteral("bad*")});
        scan();
        const QStringList found = pairs();
        QVERIFY(!found.join(u' ').contains(QStringLiteral("both.del")));
        // Only in the destination, D2 skip: left out.
        QVERIFY(!found.join(u' ').contains(QStringLiteral("o.txt")));
        QVERIFY(found.contains(QStringLiteral("\\a.txt ") + QString::number(cfForward | cfContents, 16)));
        // An excluded name is not reported.
        QCOMPARE(cError, 0);
    }

    void specialSearchEntry()
    {
        // \*sub processes only directories whose name ends in "sub", with their subtrees.
        Parameters.SearchDirectories0 = SyncTree::listOf({QStringLiteral("\\*sub")});
        // No exclude masks, so only the search entry limits which folders are processed.
        Parameters.ExcludeDirectories0 = TMyStringList();
        scan();
        // The root itself is not listed; only the folder matching "\*sub" is.
        QCOMPARE(Parameters.SrcDirectories.texts(), QStringList({QStringLiteral("\\x\\sub\\")}));
        QCOMPARE(pairs(),
                 QStringList({QStringLiteral("\\x\\sub\\f2.txt ") + QString::number(cfForward | cfContents, 16)}));
    }

    void directoryMaskWithoutFormEndsTheRun()
    {
        // The wildcard sits within a folder name, unlike the "\*", "\*sub" and "\y\*" forms used
        // above, and the run ends with ERegExprError thrown out of BuildCandidates.
        Parameters.ExcludeDirectories0 = SyncTree::listOf({QStringLiteral("\\data\\a*b")});
        Candidates.Clear();
        QVERIFY_THROWS_EXCEPTION(ERegExprError, BuildCandidates());
    }

    // Each row maps dir by replacing its leading deleteOffset with insertOffset, comparing whole
    // folders and ignoring case; for example, "\Users\owner\Mail\" with "\Users\owner" replaced by
    // "\Backup\" gives "\Backup\Mail\".
    void buildOpposite_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("deleteOffset");
        QTest::addColumn<QString>("insertOffset");
        QTest::addColumn<QString>("expected"); // empty: SHORTENPATHSWRONG
        QTest::addColumn<QString>("reported"); // the offset the problem names
        QTest::newRow("common directory cut") << "\\Users\\owner\\Mail\\"
                                              << "\\Users\\owner"
                                              << "\\Backup\\"
                                              << "\\Backup\\Mail\\"
                                              << "";
        QTest::newRow("no shortening") << "\\Users\\owner\\Mail\\"
                                       << ""
                                       << "\\Backup\\"
                                       << "\\Backup\\Users\\owner\\Mail\\"
                                       << "";
        // An empty deleteOffset removes nothing, and the root as insertOffset adds nothing, so the
        // path comes back unchanged.
        QTest::newRow("root destination maps to itself") << "\\Users\\Mail\\"
                                                         << ""
                                                         << "\\"
                                                         << "\\Users\\Mail\\"
                                                         << "";
        QTest::newRow("ignores case") << "\\USERS\\Owner\\Mail\\"
                                      << "\\users\\owner\\"
                                      << "\\B\\"
                                      << "\\B\\Mail\\"
                                      << "";
        QTest::newRow("mapped back") << "\\Backup\\Mail\\"
                                     << "\\Backup\\"
                                     << "\\Users\\owner"
                                     << "\\Users\\owner\\Mail\\"
                                     << "";
        // The offset is named as a folder: "\Workshop\" does start with the text "\Work".
        QTest::newRow("cut only at a folder boundary") << "\\Workshop\\"
                                                       << "\\Work"
                                                       << "\\B\\"
                                                       << ""
                                                       << "\\Work\\";
        // deleteOffset lacks its leading backslash and is still reported as "\Work\".
        QTest::newRow("offset elsewhere") << "\\Other\\"
                                          << "Work\\"
                                          << "\\B\\"
                                          << ""
                                          << "\\Work\\";
    }

    void buildOpposite()
    {
        QFETCH(QString, dir);
        QFETCH(QString, deleteOffset);
        QFETCH(QString, insertOffset);
        QFETCH(QString, expected);
        QFETCH(QString, reported);
        RecordingUi ui;
        // All three problem messages are enabled, so a failing row is sure to show its box.
        Parameters.Problem1Message = Parameters.Problem2Message = Parameters.Problem3Message = true;
        fStop = false;
        // A failing row sets fStop and counts an error, so both start cleared for each row.
        cError = 0;
        QCOMPARE(BuildOpposite(dir, deleteOffset, insertOffset), expected);
        // Failure shows as an empty result together with fStop set and exactly one error; success
        // leaves both untouched.
        QCOMPARE(fStop, expected.isEmpty());
        QCOMPARE(cError, expected.isEmpty() ? 1 : 0);
        if (expected.isEmpty()) {
            QCOMPARE(ui.events, QStringList({QStringLiteral("box SHORTENPATHSWRONG")}));
            // The message separates the path and the offset with carriage returns and indents the
            // offset by two spaces.
            QVERIFY2(
                ui.texts.first().contains(QStringLiteral("%1\r\rdoes not start with\r\r  %2\r").arg(dir, reported)),
                qPrintable(ui.texts.first()));
        }
        // Left cleared so that the following rows and tests don't start stopped.
        fStop = false;
    }

    // Many folders, read ahead on the pool's workers: every scan sees the trees as they are
    // then, also after a scan that was stopped halfway, and leaves no listing behind.
    void wideTreeScansAlikeEveryTime()
    {
        // A tree of its own, separate from m_tree, so the counts below come only from these files.
        SyncTree tree;
        // 40 source folders with 3 files each give 120 forward pairs; the ten capitalised
        // destination copies still pair forward, because names match ignoring case and the source
        // copies are newer.
        for (int i = 0; i < 40; ++i) {
            const QString d = QStringLiteral("/d%1").arg(i);
            SyncTree::makeFile(tree.src() + d + QStringLiteral("/top.txt"), m_new);
            SyncTree::makeFile(tree.src() + d + QStringLiteral("/s/one.txt"), m_new);
            SyncTree::makeFile(tree.src() + d + QStringLiteral("/s/two.txt"), m_new);
            // The first ten are in the destination as well, named in capitals.
            if (i < 10)
                SyncTree::makeFile(tree.dest() + QStringLiteral("/D%1/s/ONE.txt").arg(i), m_old);
        }
        // Five destination-only folders give the 5 backward pairs.
        for (int i = 0; i < 5; ++i)
            SyncTree::makeFile(tree.dest() + QStringLiteral("/e%1/only.txt").arg(i), m_new);
        Parameters.ExcludeDirectories0 = TMyStringList();
        // Counts forward and backward flags over all candidates; a candidate could add to both.
        const auto counts = [] {
            int forward = 0, backward = 0;
            for (const auto& c : Candidates) {
                forward += (c->Flags & cfForward) ? 1 : 0;
                backward += (c->Flags & cfBackward) ? 1 : 0;
            }
            return std::pair(forward, backward);
        };

        scan();
        QCOMPARE(counts(), std::pair(120, 5));
        // The root, 40 d folders, their 40 s subfolders and the 5 e folders.
        QCOMPARE(cDirsSearched, 1 + 80 + 5);
        // No folder listing may be left pending in the pool after a complete scan.
        QCOMPARE(ListingPool::instance().outstanding(), qsizetype(0));

        // A scan stopped halfway.
        class StoppingUi final : public UserInterface
        {
        public:
            StoppingUi() { setInstance(this); }
            ~StoppingUi() override { setInstance(nullptr); }
            Button messageBox(const MessageRequest& request) override { return defaultAnswer(request); }
            void timedError(const QString&, const QStringList&) override {}
            // Sets fStop on the twelfth folder announcement; once fStop is set, the || skips the
            // increment, so it stays set.
            void setDetailLabel(const QString&) override { fStop = fStop || ++folders == 12; }
            int folders = 0;
        };
        {
            StoppingUi ui;
            // Turned on only for this scan, because detail labels are what drive the stop; turned
            // off again so the final scan runs without them.
            Parameters.ShowExtra = true;
            scan();
            Parameters.ShowExtra = false;
            QVERIFY(fStop);
            QVERIFY(counts().first < 120);
        }
        // A scan that stopped halfway must leave the pool empty as well.
        QCOMPARE(ListingPool::instance().outstanding(), qsizetype(0));

        // One new source file and one removed destination-only file must change the counts to 121
        // and 4, which shows the next scan reads the trees afresh.
        SyncTree::makeFile(tree.src() + QStringLiteral("/d39/s/three.txt"), m_new);
        QVERIFY(QFile::remove(tree.dest() + QStringLiteral("/e4/only.txt")));
        scan();
        QCOMPARE(counts(), std::pair(121, 4));
    }

    // A folder's pairs come in the user locale's order of their names (ignoring case), also
    // where names share their first 8 or 16 characters, are prefixes of others, have no dot or
    // carry characters beyond ASCII.
    void filesComeInTheLocaleOrder()
    {
        SyncTree tree;
        const QStringList names{QStringLiteral("IMG_2023123456.jpg"),
                                QStringLiteral("img_2023123456-1.jpg"),
                                QStringLiteral("IMG_20231234567.jpg"),
                                QStringLiteral("IMG_2023123456.jpeg"),
                                QStringLiteral("IMG_2023123456"),
                                QStringLiteral("Budget 21.dat"),
                                QStringLiteral("budget 210.dat"),
                                QStringLiteral("Budget 2100.dat"),
                                QStringLiteral("Budget 2"),
                                QStringLiteral("a_b.txt"),
                                QStringLiteral("a-b.txt"),
                                QStringLiteral("a b.txt"),
                                QStringLiteral("A~b.txt"),
                                QStringLiteral("ab.txt"),
                                QStringLiteral("a.txt"),
                                QStringLiteral("résumé 71.jpg"),
                                QStringLiteral("Resume 71.jpg"),
                                QStringLiteral("Übersicht 3.pdf"),
                                QStringLiteral("uebersicht 3.pdf"),
                                QStringLiteral("0123456789abcdef0123.c"),
                                QStringLiteral("0123456789ABCDEF012.c")};
        for (const QString& name : names)
            SyncTree::makeFile(tree.src() + QLatin1Char('/') + name, m_new);
        // With no exclude or delete masks, every name becomes an ordinary pair in the root.
        Parameters.ExcludeDirectories0 = TMyStringList();
        Parameters.DeleteFiles0 = TMyStringList();
        scan();
        QStringList found;
        for (const auto& c : Candidates)
            found << c->Filen + c->Ext;
        QStringList expected;
        for (const QString& name : names)
            expected << (name.contains(QLatin1Char('.')) ? name : name + QLatin1Char('.'));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return LocaleCompare(a, b) < 0; });
        for (qsizetype i = 1; i < expected.size(); ++i)
            QVERIFY(LocaleCompare(expected[i - 1], expected[i]) < 0); // no ties: one right order
        // found keeps Candidates' own order unsorted, so this compares the scan's order itself
        // with LocaleCompare's.
        QCOMPARE(found, expected);
    }

    void deepestDirectories()
    {
        TMyStringList deepest;
        // "\a\" is dropped because "\a\b\" and "\a\c\" lie below it, while "\ab\" stays because
        // sharing the text "\a" doesn't make it a subfolder; the result also comes out sorted,
        // with "\d\" moved from first to last.
        GetDeepestDirectories(
            SyncTree::listOf({QStringLiteral("\\d\\"), QStringLiteral("\\a\\b\\"), QStringLiteral("\\a\\"),
                              QStringLiteral("\\a\\c\\"), QStringLiteral("\\ab\\")}),
            deepest);
        QCOMPARE(deepest.texts(), QStringList({QStringLiteral("\\a\\b\\"), QStringLiteral("\\a\\c\\"),
                                               QStringLiteral("\\ab\\"), QStringLiteral("\\d\\")}));
    }
};

DORVAN_TEST_MAIN(TestDirectoryScan)
#include "tst_directoryscan.moc"
