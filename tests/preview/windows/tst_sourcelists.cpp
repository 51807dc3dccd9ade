/*
 * Checks the preview's menu commands that copy the selected rows' directories, names or extensions
 * into the profile's search, exclude, compare, enforce and delete lists, or take them out, and how
 * they re-categorise pairs. Each test starts from the nine pairs in four directories that init
 * builds, opens the list dialog through preview and picks rows with select. run then triggers a
 * named action, and whenShown catches the current-list dialog it opens, records its labels and
 * entries and closes it. ScriptedUi answers and records the questions, so each answer must be
 * queued before run. all turns every pair's category into one letter, so a whole re-categorisation
 * compares as one string.
 */
#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "preview/windows/CurrentListDlg.h"
#include "preview/windows/ListDlg.h"
#include "preview/windows/PreviewListBox.h"

#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

// The preview's commands that add the selected rows' directories, names and types to the
// profile's search lists or remove them: the entries made, the questions, the pairs they
// re-categorise (exactly those the change concerns, shown or hidden), and the list dialog.

namespace {

constexpr quint64 T = 133000000000000000ULL; // 2022
constexpr quint64 Minute = 600000000ULL;

// A zero time leaves a default cFileInfo, which these tests use as a missing side; any other time
// also gets size 10.
cFileInfo side(quint64 time)
{
    cFileInfo info;
    if (time) {
        info.LastWriteTime = time;
        info.Size = 10;
    }
    return info;
}

// A pair of directory `dir` whose sides were written at `src` and `dest` (0: missing).
cCandidate* add(int dir, const QString& key, quint64 src, quint64 dest)
{
    // Splits at the last dot, so "Report.DOC" gives name "Report" and extension ".DOC"; every key
    // used here has a dot. Each pair starts as skip.
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    return Candidates.Emplace(dir, key.left(dot), key.mid(dot), side(src), side(dest), quint16(cfSkip));
}

// Re-arms a zero-delay timer until the active modal widget is a D, then hands it to drive once.
// Timers fire from whatever event loop is running, including the one a modal dialog runs, so the
// check happens while the triggered command waits in that dialog.
template <class D>
void whenShown(std::function<void(D&)> drive)
{
    QTimer::singleShot(0, [drive] {
        if (auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget()))
            drive(*dlg);
        else
            whenShown<D>(drive);
    });
}

// What the current-list dialog showed: its count, its name label and its entries.
struct Shown
{
    QString count, name;
    QStringList entries;
};

} // namespace

// The pair pointers are set in init, and the directory comment gives the indexes that add takes.
class TestSourceLists : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;
    // Directories 0 "\", 1 "\a\", 2 "\a\sub\", 3 "\b\".
    cCandidate *root, *aNewer, *aOlder, *aDestOnly, *aSrcOnly, *sub, *bReport, *rootReport, *bText;

    // Sorting and building the folder rows must come before the dialog, so its model sees the
    // pairs in order with their folders. show rather than exec keeps the test running.
    std::unique_ptr<TListDlg> preview()
    {
        SortCandidates();
        MakeFolders();
        auto dlg = std::make_unique<TListDlg>();
        dlg->show();
        return dlg;
    }

    // Clears the selection and marks each given row, then calls ListClick so the dialog reacts as
    // it would to a click on the list.
    static void select(TListDlg& dlg, std::initializer_list<const cGeneric*> rows)
    {
        dlg.Model.SelectAll(false);
        for (const cGeneric* g : rows) {
            const int row = dlg.Model.FindObject(g);
            QVERIFY(row >= 0);
            dlg.Model.SetSelected(row, true);
        }
        dlg.ListClick();
    }

    // Runs the menu item and answers the list dialog with OK (after `edit`) or Cancel.
    static Shown run(TListDlg& dlg, const char* item, bool ok = true, std::function<void(TCurrentListDlg&)> edit = {})
    {
        // whenShown must be armed before trigger, because trigger returns only after the modal
        // list dialog has closed. shown is filled inside that dialog's loop and is complete when
        // trigger returns.
        Shown shown;
        whenShown<TCurrentListDlg>([&shown, ok, edit](TCurrentListDlg& list) {
            shown.count = list.CountLbl->text();
            shown.name = list.NameLbl->text();
            shown.entries = list.Entries();
            if (edit)
                edit(list);
            QTest::mouseClick(ok ? list.OKBtn : list.CancelBtn, Qt::LeftButton);
        });
        QAction* action = dlg.findChild<QAction*>(QLatin1String(item));
        // The lambda lets QVERIFY2's plain return work inside a function that returns Shown; the
        // item name becomes the failure message.
        [&] { QVERIFY2(action && action->isEnabled(), item); }();
        action->trigger();
        return shown;
    }

    // Texts of all requests ScriptedUi has recorded since it was made or last cleared, in order.
    QStringList questions() const
    {
        QStringList result;
        for (const ScriptedUi::Request& r : m_ui->requests())
            result << r.text;
        return result;
    }

    // Indexes the string with the pair's category bits: F, S, D or B, and ? for the other
    // positions. The masked value must stay below 9, the string's length.
    static QString categories(std::initializer_list<const cCandidate*> pairs)
    {
        QString s;
        for (const cCandidate* pc : pairs)
            s += QLatin1Char("?FS?D???B"[pc->Flags & cfCategory]);
        return s;
    }
    // The fixed order is the one the letter strings in the tests follow.
    QString all() const
    {
        return categories({root, aNewer, aOlder, aDestOnly, aSrcOnly, sub, bReport, rootReport, bText});
    }

private slots:
    // Each test gets a fresh ScriptedUi and fresh parameters. The profile file name appears at the
    // start of the question caption. "\*" as the only search entry and "*.*" for compare put every
    // directory and file in scope. Adding the four directories to both sides makes indexes 0 to 3
    // name them.
    void init()
    {
        m_ui = std::make_unique<ScriptedUi>();
        Parameters = cParameters();
        Parameters.InitProfile();
        cParameters& p = Parameters;
        p.ProfileName = QStringLiteral("C:\\profiles\\Job.dvp");
        p.ThisSortMode = smPath;
        p.Preview.pOpenFolders = true;
        p.TimeDifference = 2;
        p.SearchDirectories.clear();
        p.SearchDirectories.add(QStringLiteral("\\*"));
        p.ExcludeFiles.clear();
        p.CompareFiles.clear();
        p.CompareFiles.add(QStringLiteral("*.*"));
        for (const char* d : {"\\", "\\a\\", "\\a\\sub\\", "\\b\\"}) {
            p.SrcDirectories.add(QString::fromLatin1(d));
            p.DestDirectories.add(QString::fromLatin1(d));
        }
        Candidates.Clear();
        Folders.Clear();
        // A side written at T + Minute is the newer one. rootReport and bText have equal times on
        // both sides, and the sides missing their time stand for absent files.
        root = add(0, QStringLiteral("root.txt"), T, T + Minute);
        aNewer = add(1, QStringLiteral("Report.DOC"), T + Minute, T);
        aOlder = add(1, QStringLiteral("old.txt"), T, T + Minute);
        aDestOnly = add(1, QStringLiteral("gone.txt"), 0, T);
        aSrcOnly = add(1, QStringLiteral("new.doc"), T, 0);
        sub = add(2, QStringLiteral("deep.txt"), T, T + Minute);
        bReport = add(3, QStringLiteral("REPORT.doc"), T, T + Minute);
        rootReport = add(0, QStringLiteral("report.doc"), T, T);
        bText = add(3, QStringLiteral("b.txt"), T, T);
    }
    void cleanup()
    {
        // The UI and the global lists are released after each test, so the next init starts empty.
        m_ui.reset();
        Folders.Clear();
        Candidates.Clear();
    }

    // Three pairs of one directory add one entry and ask one question; Yes sets exactly that
    // directory's pairs, hidden ones too, to skip.
    void addExcludeDirectory()
    {
        // The backward pair of \a\ is hidden by the category filter.
        Parameters.ThisForwardFilter = Parameters.ThisSkipFilter = true;
        // These flags must be set before preview, so the forward and skip filters hide aDestOnly
        // when the model is built.
        aNewer->Flags = cfForward | cfContents;
        aOlder->Flags = cfForward | cfContents;
        aDestOnly->Flags = cfBackward | cfContents;
        auto dlg = preview();
        // -1 shows that aDestOnly has no row. The later all-skip check proves that the command
        // still changes it.
        QCOMPARE(dlg->Model.FindObject(aDestOnly), -1);
        select(*dlg, {aNewer, aOlder, aSrcOnly});
        m_ui->answer(UserInterface::Yes);
        const Shown shown = run(*dlg, "ExpandExcludeDirectoriesItm");
        // The question's lines are separated by \r characters, and the directory is indented by
        // two spaces.
        QCOMPARE(questions(), QStringList{"Do you want to set all files in the directory\r\r  \\a\\\r\rto Skip?"});
        QCOMPARE(m_ui->requests()[0].buttons, unsigned(UserInterface::Yes | UserInterface::No | UserInterface::Help));
        QCOMPARE(m_ui->requests()[0].caption, QStringLiteral("Job.dvp - Dorvan 7"));
        QCOMPARE(all(), QStringLiteral("SSSSSSSSS"));
        QCOMPARE(Parameters.ExcludeDirectories.texts(), QStringList{"\\a\\"});
        QVERIFY(Parameters.IsDirty && Parameters.SourceAltered);
        QCOMPARE(shown.count, QStringLiteral("1 directory added."));
        QCOMPARE(shown.name, QStringLiteral("Current list of directories to be excluded:"));
        QCOMPARE(shown.entries, QStringList{"\\a\\"});
        // No forward pair remains after the change.
        QCOMPARE(dlg->ForwardTotalLbl->text(), QStringLiteral("0"));
    }

    // Pairs of two directories give two questions with All; All on the first applies both. A
    // directory with its subdirectories concerns the pairs below it too; "by time" makes the
    // newer side win and a missing side lose.
    void addSearchDirectoriesWithSubs()
    {
        auto dlg = preview();
        select(*dlg, {aNewer, bText});
        m_ui->answer(UserInterface::All);
        const Shown shown = run(*dlg, "ExpandSearchDirectoriesSubsItm");
        QCOMPARE(questions(), QStringList{"Do you want to set all files in the directory\r\r  \\a\\\r\rand all of its "
                                          "subdirectories to Forward or Backward, respectively?"});
        QCOMPARE(m_ui->requests()[0].buttons,
                 unsigned(UserInterface::Yes | UserInterface::No | UserInterface::All | UserInterface::Help));
        // root, aNewer, aOlder, aDestOnly, aSrcOnly, sub, bReport, rootReport, bText
        QCOMPARE(all(), QStringLiteral("SFBBFBBSF"));
        QCOMPARE(Parameters.SearchDirectories.texts(), (QStringList{"\\*", "\\a\\*", "\\b\\*"}));
        QCOMPARE(shown.count, QStringLiteral("2 directories added."));
    }

    // Removing a directory with its subdirectories from the exclude list sets its pairs and
    // those below it by time; removing a search directory sets them to skip.
    void removeDirectories()
    {
        Parameters.ExcludeDirectories.add(QStringLiteral("\\a\\*"));
        Parameters.SearchDirectories.add(QStringLiteral("\\b\\"));
        auto dlg = preview();
        select(*dlg, {aOlder});
        m_ui->answer(UserInterface::Yes);
        const Shown excluded = run(*dlg, "ReduceExcludeDirectoriesSubsItm");
        QCOMPARE(questions(), QStringList{"Do you want to set all files in the directory\r\r  \\a\\\r\rand all of its "
                                          "subdirectories to Forward or Backward, respectively?"});
        QCOMPARE(excluded.count, QStringLiteral("1 directory removed."));
        QVERIFY(Parameters.ExcludeDirectories.isEmpty());
        // bReport and bText are not concerned, so they keep their initial skip.
        QCOMPARE(all(), QStringLiteral("SFBBFBSSS"));

        for (cCandidate* pc : {bReport, bText})
            pc->Flags = cfForward | cfContents;
        m_ui->clear();
        select(*dlg, {bText});
        m_ui->answer(UserInterface::Yes);
        const Shown searched = run(*dlg, "ReduceSearchDirectoriesItm");
        QCOMPARE(questions(), QStringList{"Do you want to set all files in the directory\r\r  \\b\\\r\rto Skip?"});
        QCOMPARE(searched.count, QStringLiteral("1 directory removed."));
        QCOMPARE(Parameters.SearchDirectories.texts(), QStringList{"\\*"});
        QCOMPARE(all(), QStringLiteral("SFBBFBSSS"));
    }

    // Nothing to add: no question, the profile stays unchanged, the list is still shown.
    void nothingToAdd()
    {
        Parameters.ExcludeDirectories.add(QStringLiteral("\\a\\"));
        auto dlg = preview();
        select(*dlg, {aNewer, aOlder});
        const Shown shown = run(*dlg, "ExpandExcludeDirectoriesItm");
        QCOMPARE(questions(), QStringList());
        QVERIFY(!Parameters.IsDirty && !Parameters.SourceAltered);
        QCOMPARE(shown.count, QStringLiteral("0 directories added."));
        QCOMPARE(shown.entries, QStringList{"\\a\\"});
        QCOMPARE(all(), QStringLiteral("SSSSSSSSS"));
    }

    // Names and types: the entries made from Report.DOC, the question, and the pairs each
    // change sets (same name or extension in any directory, ignoring case).
    void namesAndTypes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("present"); // an entry already in the list
        QTest::addColumn<bool>("enforceBackward");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("categories");
        // Name matches ignore case: aNewer F, bReport B, rootReport F. The entry is made as
        // "Report.doc", with the extension in lower case.
        QTest::newRow("add name to compare")
            << "ExpandCompareFilesItm"
            << "" << false
            << "Do you want to set all files with the name\r\r  Report.doc\r\rto Forward or Backward, respectively?"
            << "1 file added." << QStringList{"*.*", "Report.doc"} << "SFSSSSBFS";
        // Matching by extension also takes in aSrcOnly (new.doc), which becomes F.
        QTest::newRow("add type to compare")
            << "ExpandCompareFilesTypeItm"
            << "" << false
            << "Do you want to set all files with the extension\r\r  .doc\r\rto Forward or Backward, respectively?"
            << "1 file type added." << QStringList{"*.*", "*.doc"} << "SFSSFSBFS";
        // With enforceBackward false, bReport, whose destination is newer, becomes F instead of B.
        QTest::newRow("add type to enforce, alternative skip")
            << "ExpandEnforceFilesTypeItm"
            << "" << false
            << "Do you want to set all files with the extension\r\r  .doc\r\rto Forward or Skip, respectively?"
            << "1 file type added." << QStringList{"*.doc"} << "SFSSFSFFS";
        QTest::newRow("add name to delete")
            << "ExpandDeleteFilesItm"
            << "" << false << "Do you want to set all files with the name\r\r  Report.doc\r\rto Delete?"
            << "1 file added." << QStringList{"Report.doc"} << "SDSSSSDDS";
        QTest::newRow("remove name from exclude")
            << "ReduceExcludeFilesItm"
            << "Report.doc" << false
            << "Do you want to set all files with the name\r\r  Report.doc\r\rto Forward or Backward, respectively?"
            << "1 file removed." << QStringList{} << "SFSSSSBFS";
        QTest::newRow("remove type from compare")
            << "ReduceCompareFilesTypeItm"
            << "*.doc" << false << "Do you want to set all files with the extension\r\r  .doc\r\rto Skip?"
            << "1 file type removed." << QStringList{"*.*"} << "SSSSSSSSS";
        // The delete-type list has no .doc entry, so nothing is removed and no question is asked.
        QTest::newRow("remove type that is not there") << "ReduceDeleteFilesTypeItm"
                                                       << "" << false << ""
                                                       << "0 file types removed." << QStringList{} << "SSSSSSSSS";
    }
    void namesAndTypes()
    {
        QFETCH(QString, item);
        QFETCH(QString, present);
        QFETCH(bool, enforceBackward);
        QFETCH(QString, question);
        QFETCH(QString, count);
        QFETCH(QStringList, entries);
        QFETCH(QString, categories);
        Parameters.EnforceBackward = enforceBackward;
        // A non-empty present entry goes into both the compare and the exclude list before the
        // dialog opens.
        for (TMyStringList* list : {&Parameters.CompareFiles, &Parameters.ExcludeFiles}) {
            if (!present.isEmpty())
                list->add(present);
        }
        auto dlg = preview();
        select(*dlg, {aNewer});
        m_ui->answer(UserInterface::Yes);
        const Shown shown = run(*dlg, item.toLatin1().constData());
        QCOMPARE(questions(), question.isEmpty() ? QStringList() : QStringList{question});
        QCOMPARE(shown.count, count);
        QCOMPARE(shown.entries, entries);
        QCOMPARE(all(), categories);
        // The profile counts as changed exactly when a question was asked.
        QCOMPARE(Parameters.IsDirty, !question.isEmpty());
    }

    // A folder row counts for its first pair in a type command only while sorted by type.
    void folderRows()
    {
        // While sorted by name, a selected folder row gives the type commands nothing to act on,
        // so they are disabled.
        Parameters.ThisSortMode = smName;
        auto dlg = preview();
        select(*dlg, {Folders[0]});
        QVERIFY(!dlg->findChild<QAction*>(QStringLiteral("ExpandExcludeFilesTypeItm"))->isEnabled());

        dlg->Sort3Btn->trigger();
        select(*dlg, {Folders[0]});
        m_ui->answer(UserInterface::No);
        // After switching the sort, folder 0's first pair supplies the extension .doc. The entry
        // is still made when the question is answered No.
        const Shown byType = run(*dlg, "ExpandExcludeFilesTypeItm");
        QCOMPARE(byType.count, QStringLiteral("1 file type added."));
        QCOMPARE(Parameters.ExcludeFiles.texts(), QStringList{"*.doc"});
        QCOMPARE(all(), QStringLiteral("SSSSSSSSS")); // answered No
    }

    // Entries removed in the list dialog leave the profile with OK; Cancel keeps the command's
    // own change.
    void currentListDialog()
    {
        Parameters.SearchDirectories.add(QStringLiteral("\\old\\"));
        auto dlg = preview();
        select(*dlg, {bText});
        m_ui->answer(UserInterface::No);
        // Cancel closes the list without undoing the command: "\b\" stays. Answering No leaves
        // bText unchanged.
        run(*dlg, "ExpandSearchDirectoriesItm", false);
        QCOMPARE(Parameters.SearchDirectories.texts(), (QStringList{"\\*", "\\b\\", "\\old\\"}));

        Parameters.IsDirty = false;
        select(*dlg, {root});
        // An empty edit still passes through OK. Selecting root shows the root directory "\" as
        // the entry.
        const Shown shown = run(*dlg, "ExpandExcludeDirectoriesItm", true, [](TCurrentListDlg&) {});
        QCOMPARE(shown.entries, QStringList{"\\"});
        m_ui->clear();
        Parameters.IsDirty = false;
        select(*dlg, {aNewer});
        run(*dlg, "ReduceSearchDirectoriesItm", true, [](TCurrentListDlg& list) {
            QVERIFY(!list.RemoveBtn->isEnabled());
            list.List->findItems(QStringLiteral("\\old\\"), Qt::MatchExactly).at(0)->setSelected(true);
            QVERIFY(list.RemoveBtn->isEnabled());
            QTest::keyClick(list.List, Qt::Key_Delete);
            QVERIFY(!list.RemoveBtn->isEnabled());
        });
        QCOMPARE(questions(), QStringList());
        QCOMPARE(Parameters.SearchDirectories.texts(), (QStringList{"\\*", "\\b\\"}));
        QVERIFY(Parameters.IsDirty);
    }
};

DORVAN_GUI_TEST_MAIN(TestSourceLists)
#include "tst_sourcelists.moc"
