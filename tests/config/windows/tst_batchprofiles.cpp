/*
 * Tests the batch profile editor by driving its controls as a user would. initTestCase maps drive
 * P: to a temp folder holding three .dvp files and a .txt file, and creates a ScriptedUi that
 * records the messages the dialog asks for. batchOf fills the global Parameters.Batch with rows
 * whose profile names start with one letter, so order, selection and select can read and set rows
 * by that letter. Tests cover adding, reordering with Up, Down and drag and drop through
 * DragAndDrop, what OK writes compared with a directly written file, what Cancel keeps, accessible
 * names, the Verify buttons' message keys, and what Open hands to a fake process launcher.
 */
#include "config/windows/BatchProfilesDlg.h"
#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveList.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "platform/DriveTable.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/ProcessLauncher.h"

#include "config/windows/DragDropFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Maps a drive such as "P:" to a host folder for DriveTable.
DriveEntry entry(const QString& drive, const QString& root)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    return e;
}

} // namespace

// The batch editor driven as a user would: entries added from the edits and the profile list,
// reordered, toggled and removed; what OK writes, what Cancel keeps; the Verify buttons.
class TestBatchProfiles : public QObject
{
    Q_OBJECT

    QString m_root;
    // Created once in initTestCase, cleared before each test in init and deleted in
    // cleanupTestCase; requests() lists the messages asked for since the last clear.
    ScriptedUi* m_ui = nullptr;

    // An exposure failure only warns, so tests that do not need the window painted still run.
    std::unique_ptr<TBatchProfilesDlg> open()
    {
        auto dlg = std::make_unique<TBatchProfilesDlg>();
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning("dialog not exposed");
        return dlg;
    }
    // Starts a batch with the rows named A, B, ... (profiles "A.dvp" on P:\Jobs\).
    static void batchOf(const QString& names)
    {
        // For "AB": two rows, P: \Jobs\A.dvp and P: \Jobs\B.dvp, both with mode 0; an empty string
        // leaves the batch with no rows.
        Parameters.InitBatch();
        Parameters.FileType = ftBatch;
        for (const QChar c : names) {
            Parameters.Batch.bDrives.add("P:");
            Parameters.Batch.bDirectories.add("\\Jobs\\");
            Parameters.Batch.bProfiles.add(QString(c) + ".dvp", 0);
        }
        Parameters.IsDirty = false;
    }
    // The first letter of each row's profile in list order, e.g. "DPW" for Daily, Photos, Weekly.
    static QString order(const TBatchProfilesDlg& dlg)
    {
        QString s;
        for (const cBatchItem& item : dlg.Items())
            s += item.Profile.left(1);
        return s;
    }
    static QString selection(const TBatchProfilesDlg& dlg)
    {
        QString s;
        for (int i = 0; i < dlg.ProfilesLst->count(); ++i)
            if (dlg.ProfilesLst->item(i)->isSelected())
                s += dlg.Item(i).Profile.left(1);
        return s;
    }
    // A point of the entry list's viewport on row `row`, or below the last row.
    static QPoint rowPoint(const TBatchProfilesDlg& dlg, int row)
    {
        QListWidget* list = dlg.ProfilesLst;
        if (row < list->count())
            return list->visualItemRect(list->item(row)).center();
        return list->visualItemRect(list->item(list->count() - 1)).bottomLeft() + QPoint(10, 5);
    }
    // The current row is moved with NoUpdate, so it does not change the selection, which is then
    // set row by row. The default QChar() matches no row and leaves the current row where it was.
    static void select(TBatchProfilesDlg& dlg, const QString& rows, QChar current = QChar())
    {
        dlg.ProfilesLst->clearSelection();
        for (int i = 0; i < dlg.ProfilesLst->count(); ++i) {
            const QChar c = dlg.Item(i).Profile.at(0);
            if (c == current)
                dlg.ProfilesLst->setCurrentRow(i, QItemSelectionModel::NoUpdate);
            dlg.ProfilesLst->item(i)->setSelected(rows.contains(c));
        }
    }

private slots:
    void initTestCase()
    {
        m_root = TestEnvironment::home() + QStringLiteral("/profiles");
        // notes.txt is there to show that only .dvp files are listed.
        QVERIFY(QDir().mkpath(m_root + "/Jobs"));
        for (const char* f : {"Jobs/Daily.dvp", "Jobs/Photos.dvp", "Jobs/Weekly.dvp", "Jobs/notes.txt"})
            TestEnvironment::writeFile(m_root + '/' + f, "x");
        // C: maps to the host root and P: to the test's profiles folder, so the dialog's drive and
        // directory edits resolve into it.
        DriveTable::instance().setEntries({entry("C:", "/"), entry("P:", m_root)});
        // The program's settings file is pointed into the test home.
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        m_ui = new ScriptedUi;
    }
    void cleanupTestCase() { delete m_ui; }
    void init() { m_ui->clear(); }

    // Entries made through the dialog are saved exactly as the file writer saves the same batch.
    void builtBatchEqualsOneWrittenDirectly()
    {
        // With no rows, the edits start at C: and "\" with no profile, and Add is disabled.
        batchOf({});
        auto dlg = open();
        QCOMPARE(dlg->DriveEdt->text(), QStringLiteral("C:"));
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\"));
        QCOMPARE(dlg->ProfileEdt->text(), QString());
        QVERIFY(!dlg->AddBtn->isEnabled());
        // The drive's profiles show in the list view once the drive and directory are chosen.
        dlg->DriveEdt->setText("P:");
        QTest::mouseClick(dlg->ReadDriveBtn, Qt::LeftButton);
        dlg->DirectoryEdt->setText("\\jobs");
        QTest::mouseClick(dlg->ShowDirectoryBtn, Qt::LeftButton);
        // Typed as "\jobs", the directory is matched to the folder's case and gets a trailing
        // backslash.
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\Jobs\\"));
        QStringList listed;
        for (int i = 0; i < dlg->ProfileLvw->count(); ++i)
            listed << dlg->ProfileLvw->item(i)->text();
        QCOMPARE(listed, QStringList({"Daily.dvp", "Photos.dvp", "Weekly.dvp"}));
        // One entry from the edit (extension added), two from the list view in its order.
        dlg->ProfileEdt->setText("Daily");
        QTest::mouseClick(dlg->AddBtn, Qt::LeftButton);
        dlg->ProfileLvw->setFocus();
        dlg->ProfileLvw->item(1)->setSelected(true);
        dlg->ProfileLvw->item(2)->setSelected(true);
        // Insert on the list view adds its selected profiles in its order, and the new rows become
        // the selection.
        QTest::keyClick(dlg->ProfileLvw, Qt::Key_Insert);
        QCOMPARE(order(*dlg), QStringLiteral("DPW"));
        QCOMPARE(selection(*dlg), QStringLiteral("PW"));
        // Weekly continues on failure only.
        select(*dlg, "W", 'W');
        QTest::mouseClick(dlg->ToggleBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->ToggleBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        // The dialog is destroyed before the file is written.
        dlg.reset();
        QVERIFY(Parameters.IsDirty);

        const QString made = TestEnvironment::home() + "/made.dvb";
        const QString want = TestEnvironment::home() + "/want.dvb";
        QVERIFY(Parameters.Write(TestEnvironment::win(made)));
        // The same three rows built without the dialog; both files must match byte for byte.
        cParameters direct;
        direct.InitBatch();
        direct.FileType = ftBatch;
        const std::pair<const char*, int> rows[] = {{"Daily.dvp", 0}, {"Photos.dvp", 0}, {"Weekly.dvp", 2}};
        for (const auto& [name, mode] : rows) {
            direct.Batch.bDrives.add("P:");
            direct.Batch.bDirectories.add("\\Jobs\\");
            direct.Batch.bProfiles.add(QString::fromLatin1(name), mode);
        }
        QVERIFY(direct.Write(TestEnvironment::win(want)));
        QCOMPARE(TestEnvironment::readFile(made), TestEnvironment::readFile(want));
    }

    void cancelKeepsTheBatch()
    {
        batchOf("AB");
        auto dlg = open();
        QCOMPARE(dlg->DriveEdt->text(), QStringLiteral("P:")); // the first entry
        // A is removed in the dialog, then Cancel must leave both rows and the dirty flag
        // untouched.
        select(*dlg, "A", 'A');
        QTest::mouseClick(dlg->RemoveBtn, Qt::LeftButton);
        QCOMPARE(order(*dlg), QStringLiteral("B"));
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
        dlg.reset();
        QCOMPARE(Parameters.Batch.bProfiles.texts(), QStringList({"A.dvp", "B.dvp"}));
        QVERIFY(!Parameters.IsDirty);
    }

    void reorder_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("command"); // "up", "down" or "drop <row>"
        QTest::addColumn<QString>("result");
        // Up and Down move the selected rows as a block and wrap at the ends; with everything
        // selected, nothing moves. For a drop, the dragged rows are taken out and inserted at the
        // target row's index in what remains, keeping their order, e.g. ABCDE with A and E dropped
        // on row 2 leaves BCD, and inserting at 2 gives BCAED.
        QTest::newRow("up a block") << "ABCD"
                                    << "BC"
                                    << "up"
                                    << "BCAD";
        QTest::newRow("up wraps the top block") << "ABCD"
                                                << "AB"
                                                << "up"
                                                << "CDAB";
        QTest::newRow("up all") << "ABCD"
                                << "ABCD"
                                << "up"
                                << "ABCD";
        QTest::newRow("down wraps the bottom block") << "ABCD"
                                                     << "CD"
                                                     << "down"
                                                     << "CDAB";
        QTest::newRow("down a row") << "ABCD"
                                    << "B"
                                    << "down"
                                    << "ACBD";
        QTest::newRow("drop from both sides") << "ABCDE"
                                              << "AE"
                                              << "drop 2"
                                              << "BCAED";
        QTest::newRow("drop from below") << "ABCDE"
                                         << "E"
                                         << "drop 2"
                                         << "ABECD";
        QTest::newRow("drop below the last") << "ABCDE"
                                             << "A"
                                             << "drop 5"
                                             << "BCDEA";
    }
    void reorder()
    {
        QFETCH(QString, rows);
        QFETCH(QString, selected);
        QFETCH(QString, command);
        QFETCH(QString, result);
        batchOf(rows);
        auto dlg = open();
        // The first selected row is made current.
        select(*dlg, selected, selected.at(0));
        if (command == "up")
            QTest::mouseClick(dlg->UpBtn, Qt::LeftButton);
        else if (command == "down")
            QTest::mouseClick(dlg->DownBtn, Qt::LeftButton);
        else
            QVERIFY(
                DragAndDrop(dlg->ProfilesLst, dlg->ProfilesLst->viewport(), rowPoint(*dlg, command.mid(5).toInt())));
        QCOMPARE(order(*dlg), result);
        // The same rows stay selected, the current row stays current.
        QString still = selection(*dlg);
        // Sorted because `selected` is written alphabetically, while selection() reads in list
        // order.
        std::sort(still.begin(), still.end());
        QCOMPARE(still, selected);
        // The row that was current before the move is still current after it.
        QCOMPARE(dlg->Item(dlg->ProfilesLst->currentRow()).Profile.left(1), selected.left(1));
        dlg->reject();
    }

    // A screen reader reads each entry as it is drawn: place, profile and continue mode, also
    // after the mode is toggled.
    void entriesReadAsDrawn()
    {
        // Turned on for this test only and off at the end, so the other tests run without it.
        QAccessible::setActive(true);
        batchOf("AB");
        auto dlg = open();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dlg->ProfilesLst);
        QVERIFY(list);
        QCOMPARE(list->child(1)->role(), QAccessible::ListItem);
        // Each name is drive, directory and profile, then the mode's text.
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("P:\\Jobs\\A.dvp, Always continue"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("P:\\Jobs\\B.dvp, Always continue"));
        select(*dlg, "B", 'B');
        QTest::mouseClick(dlg->ToggleBtn, Qt::LeftButton);
        // One toggle from mode 0 reads "Continue on success".
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("P:\\Jobs\\B.dvp, Continue on success"));
        dlg->reject();
        QAccessible::setActive(false);
    }

    // Profiles dragged from the list view onto the entries, entries dragged onto the window's
    // free surface, and drags the list does not take.
    void dragsInAndOut()
    {
        batchOf("AB");
        auto dlg = open();
        dlg->DirectoryEdt->setText("\\Jobs\\");
        QTest::mouseClick(dlg->ShowDirectoryBtn, Qt::LeftButton);
        QCOMPARE(dlg->ProfileLvw->count(), 3);
        dlg->ProfileLvw->item(0)->setSelected(true); // Daily
        dlg->ProfileLvw->item(2)->setSelected(true); // Weekly
        // On row 0: before it, in the list view's order, selection unchanged.
        select(*dlg, "B", 'B');
        // Dropped on row 0, the profiles go before A in the list view's order (Daily, Weekly).
        // Unlike Insert, the drop leaves the existing selection as it was, and new rows start in
        // cmAlways.
        QVERIFY(DragAndDrop(dlg->ProfileLvw, dlg->ProfilesLst->viewport(), rowPoint(*dlg, 0)));
        QCOMPARE(order(*dlg), QStringLiteral("DWAB"));
        QCOMPARE(selection(*dlg), QStringLiteral("B"));
        QCOMPARE(int(dlg->Item(0).ContinueMode), int(cmAlways));
        // Below the last row: appended.
        dlg->ProfileLvw->clearSelection();
        dlg->ProfileLvw->item(1)->setSelected(true); // Photos
        // Row 4 equals the row count, so rowPoint gives the point below the last row and Photos is
        // appended.
        QVERIFY(DragAndDrop(dlg->ProfileLvw, dlg->ProfilesLst->viewport(), rowPoint(*dlg, 4)));
        QCOMPARE(order(*dlg), QStringLiteral("DWABP"));
        // The tree's folders are no entries.
        QVERIFY(!DragAndDrop(dlg->DirectoryTvw, dlg->ProfilesLst->viewport(), rowPoint(*dlg, 0)));
        QCOMPARE(order(*dlg), QStringLiteral("DWABP"));
        // Entries dropped on the window's free surface are removed; the list view's are not.
        select(*dlg, "WA", 'W');
        // 8 pixels below the list's bottom-left corner, in the dialog's coordinates; the check
        // below shows that no child control sits there.
        const QPoint surface = dlg->ProfilesLst->geometry().bottomLeft() + QPoint(0, 8);
        QVERIFY(!dlg->childAt(surface) || dlg->childAt(surface) == dlg.get());
        // A drag from the list view is refused on the surface.
        QVERIFY(!DragAndDrop(dlg->ProfileLvw, dlg.get(), surface));
        QCOMPARE(order(*dlg), QStringLiteral("DWABP"));
        // Dropped on a control that refuses it, they stay.
        for (QWidget* control : {dlg->ProfileLvw->viewport(), dlg->DirectoryTvw->viewport(),
                                 static_cast<QWidget*>(dlg->ProfileEdt), static_cast<QWidget*>(dlg->OKBtn)}) {
            QVERIFY(!DragAndDrop(dlg->ProfilesLst, control, QPoint(4, 4)));
            QCOMPARE(order(*dlg), QStringLiteral("DWABP"));
        }
        // A drag of the selected entries W and A is taken on the surface and removes them: DWABP
        // becomes DBP.
        QVERIFY(DragAndDrop(dlg->ProfilesLst, dlg.get(), surface));
        QCOMPARE(order(*dlg), QStringLiteral("DBP"));
        dlg->reject();
    }

    // A click on Add leaves the list view the active control: all its selected profiles are
    // added.
    void addButtonTakesTheListViewSelection()
    {
        batchOf("A");
        auto dlg = open();
        dlg->ProfileLvw->setFocus();
        dlg->ProfileLvw->item(0)->setSelected(true); // Daily
        dlg->ProfileLvw->item(2)->setSelected(true); // Weekly
        // The click leaves focus on the list view, as the last check shows, so the list view's
        // selection is what Add takes: Daily and Weekly are appended and selected.
        QTest::mouseClick(dlg->AddBtn, Qt::LeftButton);
        QCOMPARE(order(*dlg), QStringLiteral("ADW"));
        QCOMPARE(selection(*dlg), QStringLiteral("DW"));
        QCOMPARE(dlg->focusWidget(), dlg->ProfileLvw);
        dlg->reject();
    }

    // The list view marks the entry's profile; opening or closing a folder of the tree selects
    // that folder, whose profiles the list view then shows.
    void pickersFollowTheEntry()
    {
        // A single row whose profile, Photos.dvp, the list view must mark when it opens.
        batchOf({});
        Parameters.Batch.bDrives.add("P:");
        Parameters.Batch.bDirectories.add("\\Jobs\\");
        Parameters.Batch.bProfiles.add("Photos.dvp", 0);
        auto dlg = open();
        const auto selected = [&dlg] {
            QStringList names;
            for (const QListWidgetItem* item : dlg->ProfileLvw->selectedItems())
                names << item->text();
            return names;
        };
        QCOMPARE(selected(), QStringList{"Photos.dvp"});
        TDirectoryTree* tree = dlg->DirectoryTvw;
        // Collapsing the root selects "\", where P: holds only the Jobs folder, so the list view
        // empties.
        tree->collapse(tree->Model()->FindPath("\\"));
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\"));
        QCOMPARE(dlg->ProfileLvw->count(), 0);
        // Expanding Jobs selects it; the list view shows its three profiles and marks the entry's
        // Photos.dvp again.
        tree->expand(tree->Model()->FindPath("\\Jobs\\"));
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\Jobs\\"));
        QCOMPARE(dlg->ProfileLvw->count(), 3);
        QCOMPARE(selected(), QStringList{"Photos.dvp"});
        dlg->reject();
    }

    void verifyButtons_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("good") << "P:"
                              << "\\Jobs\\"
                              << "Daily.dvp" << QStringList({"GOODDRIVE", "GOODDIRECTORY", "GOODPROFILE"});
        // Each bad value differs from the good one: a drive without a colon, a directory without
        // backslashes, and a profile containing '|'.
        QTest::newRow("bad") << "P"
                             << "Jobs"
                             << "a|b.dvp" << QStringList({"BADDRIVE", "BADDIRECTORY", "BADPROFILE"});
    }
    void verifyButtons()
    {
        QFETCH(QString, drive);
        QFETCH(QString, directory);
        QFETCH(QString, profile);
        QFETCH(QStringList, keys);
        batchOf({});
        auto dlg = open();
        dlg->DriveEdt->setText(drive);
        dlg->DirectoryEdt->setText(directory);
        dlg->ProfileEdt->setText(profile);
        // Each Verify button asks one message, so the keys come in click order.
        QTest::mouseClick(dlg->VerifyDriveBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->VerifyDirectoryBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->VerifyProfileBtn, Qt::LeftButton);
        QStringList seen;
        for (const auto& r : m_ui->requests())
            seen << r.key;
        QCOMPARE(seen, keys);
        dlg->reject();
    }

    // Open starts one new program per selected entry, its path as one argument, unresolved.
    void openStartsTheProgram()
    {
        FakeProcessLauncher fake;
        // The fake records each start instead of starting a program.
        ProcessLauncher::setInstance(&fake);
        batchOf("AB");
        // Row B's directory holds a placeholder, which must reach the argument as typed, not
        // expanded.
        Parameters.Batch.bDirectories.setString(1, "\\%YEAR%\\");
        auto dlg = open();
        select(*dlg, "AB", 'A');
        QTest::mouseClick(dlg->OpenBtn, Qt::LeftButton);
        // One call per selected row, in list order.
        QCOMPARE(fake.calls.size(), 2);
        QCOMPARE(fake.calls.at(0).arguments, QStringList{"P:\\Jobs\\A.dvp"});
        QCOMPARE(fake.calls.at(1).arguments, QStringList{"P:\\%YEAR%\\B.dvp"});
        dlg->reject();
    }
};

DORVAN_GUI_TEST_MAIN(TestBatchProfiles)
#include "tst_batchprofiles.moc"
