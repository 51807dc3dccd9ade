/*
 * Drives the source dialog offscreen over a small folder tree that the drive table maps to S:,
 * with each test loading a fresh profile into the global Parameters and then pressing the dialog's
 * controls. Nested dialogs never block, because each test's ExecDialog returns scripted answers
 * and can record which dialogs asked. Messages go to one ScriptedUi, which is created once and
 * cleared before every test, so each test sees only its own requests. The checks read back the
 * dialog's lists, the Parameters dirty flag, or the bytes of a profile written after OK or Cancel.
 */
#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveList.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/SourceDlg.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "platform/DriveTable.h"
#include "preview/windows/ShowLinkDlg.h"

#include "config/windows/DragDropFixture.h"
#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Maps one drive name to a host folder. initTestCase maps C: to the root and S: to the test's
// source tree.
DriveEntry entry(const QString& drive, const QString& root)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    return e;
}

// Returns the item texts in display order, so each comparison also checks the order of the list.
QStringList texts(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

// The source dialog driven as a user would: what it writes back on OK, what Cancel keeps, the
// check on OK and its two questions.
class TestSourceDlg : public QObject
{
    Q_OBJECT

    MainFrmFixture m_files;
    // The host folder behind S:. It holds the folders Data/Sub, Data/Old and Pictures, and the
    // five files in Data.
    QString m_src;
    // Owned here: created in initTestCase and deleted in cleanupTestCase. init clears only the
    // requests it has recorded.
    ScriptedUi* m_ui = nullptr;

    // A dialog over a profile with source S:, shown; questions go to `answers`, in order.
    std::unique_ptr<TSourceDlg> open(QList<int> answers = {}, QStringList* asked = nullptr)
    {
        // ExecDialog runs every nested dialog instead of exec. The lambda is mutable and holds its
        // own copy of the answers, so takeFirst uses them up in order. When they run out, each
        // further question gets mrNo; for example, {mrAll} answers the first question with mrAll
        // and the second with mrNo.
        auto dlg = std::make_unique<TSourceDlg>();
        dlg->ExecDialog = [answers, asked](QDialog& d) mutable {
            if (asked)
                asked->append(d.objectName());
            // For the empty-directories question it also records whether Yes was offered, which
            // the wildcard row of emptyListQuestions expects to be disabled.
            if (auto* q = qobject_cast<TEmptyDirectoriesDlg*>(&d); q && asked)
                asked->append(q->YesBtn->isEnabled() ? "yes enabled" : "yes disabled");
            return answers.isEmpty() ? int(mrNo) : answers.takeFirst();
        };
        dlg->show();
        // Only warns, because QVERIFY returns without a value and cannot be used in a function
        // that returns the dialog.
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning("dialog not exposed");
        return dlg;
    }

    // Writes base.dvp with S: as its source drive and any changes from `edit`, then reads it into
    // Parameters. An empty function adds nothing.
    void loadProfile(const std::function<void(cParameters&)>& edit)
    {
        const QString path = m_files.writeProfile("base.dvp", [&](cParameters& p) {
            p.SrcDrive = "S:";
            if (edit)
                edit(p);
        });
        QVERIFY(!path.isEmpty());
        QVERIFY(Parameters.Read(path));
        // Cleared so that a later IsDirty check shows only what the dialog did.
        Parameters.IsDirty = false;
    }

private slots:
    void initTestCase()
    {
        m_files.makeFolder();
        m_src = TestEnvironment::home() + QStringLiteral("/src");
        for (const char* d : {"Data/Sub", "Data/Old", "Pictures"})
            QVERIFY(QDir().mkpath(m_src + '/' + d));
        for (const char* f : {"Data/README", "Data/Photo.JPG", "Data/a.txt", "Data/b.doc", "Data/c.txt"})
            TestEnvironment::writeFile(m_src + '/' + f, "x");
        // Only the two drives listed here exist for the dialog's drive list and tree.
        DriveTable::instance().setEntries({entry("C:", "/"), entry("S:", m_src)});
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        m_ui = new ScriptedUi;
    }
    void cleanupTestCase() { delete m_ui; }
    void init() { m_ui->clear(); }

    void shownWithTheProfile()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\*"); });
        auto dlg = open();
        // Only the fixed start of the title is compared; the text after it is not checked.
        QCOMPARE(dlg->windowTitle().left(9), QStringLiteral("Source - "));
        QCOMPARE(dlg->DriveEdt->text(), QStringLiteral("S:"));
        QCOMPARE(dlg->DriveLst->Selection(), QStringLiteral("S:"));
        // The first search entry is shown as a folder. For "\Data\*" the edit and the tree get
        // "\Data\".
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\Data\\")); // without its "*"
        QCOMPARE(dlg->DirectoryTvw->GetSelection(), QStringLiteral("\\Data\\"));
        QCOMPARE(dlg->FileEdt->text(), QStringLiteral("*.*"));
        QCOMPARE(texts(dlg->SearchDirectoriesLst), QStringList{"\\Data\\*"});
        // The folder's files, in ascending order of name; a name without extension has ".".
        QStringList files;
        for (int i = 0; i < dlg->FileLvw->topLevelItemCount(); ++i)
            files << dlg->FileLvw->topLevelItem(i)->text(0) + '|' + dlg->FileLvw->topLevelItem(i)->text(1);
        // Sorted without regard to case: "Photo" comes after "c". Extensions are shown in lower
        // case, so "Photo.JPG" shows ".jpg", and a name with no extension gets ".".
        QCOMPARE(files, QStringList({"a|.txt", "b|.doc", "c|.txt", "Photo|.jpg", "README|."}));
        // A click on "Name" reverses the order, one on "Type" sorts by extension.
        dlg->FileLvwColumnClick(0);
        QCOMPARE(dlg->FileLvw->topLevelItem(0)->text(0), QStringLiteral("README"));
        dlg->FileLvwColumnClick(1);
        // Sorted by type, the "." of README comes before ".doc", so README leads again.
        QCOMPARE(dlg->FileLvw->topLevelItem(0)->text(1), QStringLiteral("."));
        QCOMPARE(dlg->FileLvw->topLevelItem(1)->text(1), QStringLiteral(".doc"));

        // Picking a folder in the tree shows it in the edit.
        dlg->DirectoryTvw->setCurrentIndex(dlg->DirectoryTvw->Model()->FindPath("\\Pictures\\"));
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\Pictures\\"));
        dlg->reject();
    }

    // A click on Add leaves the list view the active control: all its selected files are
    // added, as names or as types.
    void addButtonsTakeTheListViewSelection()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\*"); });
        auto dlg = open();
        dlg->Notebook->setCurrentIndex(1);
        dlg->FileLvw->setFocus();
        // Rows 0 and 3 follow the name order checked in shownWithTheProfile.
        dlg->FileLvw->topLevelItem(0)->setSelected(true); // a.txt
        dlg->FileLvw->topLevelItem(3)->setSelected(true); // Photo.jpg
        // The entries added are the ones selected afterwards.
        const auto added = [&dlg] {
            QStringList names;
            for (const QListWidgetItem* item : dlg->CompareFilesLst->selectedItems())
                names << item->text();
            // Sorted because the order of selectedItems is not fixed. The sort is case-sensitive,
            // so "Photo.jpg" comes before "a.txt".
            names.sort();
            return names;
        };
        QTest::mouseClick(dlg->AddFilesBtn, Qt::LeftButton);
        QCOMPARE(added(), QStringList({"Photo.jpg", "a.txt"}));
        // The list view still has focus after the click, which is why the next button again takes
        // its selection.
        QCOMPARE(dlg->focusWidget(), dlg->FileLvw);
        QTest::mouseClick(dlg->AddFilesTypeBtn, Qt::LeftButton);
        QCOMPARE(added(), QStringList({"*.jpg", "*.txt"}));
        dlg->reject();
    }

    void editedProfileEqualsOneWrittenFieldByField()
    {
        loadProfile({});
        auto dlg = open();
        dlg->DirectoryEdt->setText("\\Data\\");
        // With sub-directories, "\Data\" goes to the search list as "\Data\*", as the expected
        // profile below shows.
        QTest::mouseClick(dlg->AddDirectoriesSubsBtn, Qt::LeftButton);
        dlg->DirectoryEdt->setText("\\data\\old");
        // SetImage picks the list that the Add buttons fill; here, the exclude list.
        dlg->SetImage(dlg->ExcludeDirectoriesLst);
        QTest::mouseClick(dlg->AddDirectoriesBtn, Qt::LeftButton);
        // A trailing backslash is added, and the case is kept as typed.
        QCOMPARE(texts(dlg->ExcludeDirectoriesLst), QStringList{"\\data\\old\\"});
        dlg->Notebook->setCurrentIndex(1);
        QVERIFY(dlg->FilesPnl->isVisible());
        dlg->FileEdt->setText("Photo.JPG");
        dlg->SetImage(dlg->EnforceFilesLst);
        // As a type, "Photo.JPG" becomes "*.jpg" in the enforce list. As a name, the next click
        // puts "Photo.jpg" in the exclude list.
        QTest::mouseClick(dlg->AddFilesTypeBtn, Qt::LeftButton);
        dlg->SetImage(dlg->ExcludeFilesLst);
        QTest::mouseClick(dlg->AddFilesBtn, Qt::LeftButton);
        // Moving to another list drops what is there already.
        dlg->ExcludeFilesLst->item(0)->setSelected(true);
        dlg->MoveFiles(dlg->ExcludeFilesLst, dlg->DeleteFilesLst);
        // A lone lower-case letter is accepted, and the profile is still written with "S:".
        dlg->DriveEdt->setText("s");
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        dlg.reset();
        QVERIFY(Parameters.IsDirty);
        QVERIFY(Parameters.Write(m_files.win("edited.dvp")));

        const QString expected = m_files.writeProfile("expected.dvp", [](cParameters& p) {
            p.SrcDrive = "S:";
            p.SearchDirectories.add("\\Data\\*");
            p.ExcludeDirectories.add("\\data\\old\\");
            p.EnforceFiles.add("*.jpg");
            p.DeleteFiles.add("Photo.jpg"); // the extension as EnhanceFile writes it
        });
        QVERIFY(!expected.isEmpty());
        // The two profiles are compared byte for byte, so every field the dialog writes must match
        // the one written by hand.
        QCOMPARE(TestEnvironment::readFile(m_files.m_dir + "/edited.dvp"),
                 TestEnvironment::readFile(m_files.m_dir + "/expected.dvp"));
    }

    void cancelChangesNothing()
    {
        loadProfile([](cParameters& p) {
            p.SearchDirectories.add("\\Data\\*");
            p.ExcludeFiles.add("*.tmp");
        });
        // Taken before the dialog opens. Writing Parameters again after Cancel must give the same
        // bytes.
        const QByteArray before = TestEnvironment::readFile(m_files.m_dir + "/base.dvp");
        auto dlg = open();
        dlg->DriveEdt->setText("C:");
        dlg->SearchDirectoriesLst->item(0)->setSelected(true);
        // Removes the entry only from the dialog's list. Escape then rejects, and nothing reaches
        // Parameters.
        dlg->RemoveDirectoriesBtnClick();
        QCOMPARE(dlg->SearchDirectoriesLst->count(), 0);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        dlg.reset();
        QVERIFY(!Parameters.IsDirty);
        QVERIFY(Parameters.Write(m_files.win("base.dvp")));
        QCOMPARE(TestEnvironment::readFile(m_files.m_dir + "/base.dvp"), before);
    }

    void invalidDriveKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("ok");
        // A digit and a computer name without a share are refused; a variable and a bare letter
        // are accepted.
        QTest::newRow("digit") << "1:" << false;
        QTest::newRow("computer alone") << "\\\\srv" << false;
        QTest::newRow("variable") << "%FIXED_DRIVE_1%" << true;
        QTest::newRow("letter") << "s" << true;
    }
    void invalidDriveKeepsTheDialogOpen()
    {
        QFETCH(QString, drive);
        QFETCH(bool, ok);
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        auto dlg = open();
        // Starts on the files page so that the return to page 0 on refusal can be seen.
        dlg->Notebook->setCurrentIndex(1);
        dlg->DriveEdt->setText(drive);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        QCOMPARE(dlg->result() == QDialog::Accepted, ok);
        QCOMPARE(dlg->isVisible(), !ok);
        if (!ok) {
            QCOMPARE(m_ui->requests().size(), 1);
            QCOMPARE(m_ui->requests().at(0).key, QStringLiteral("MISSINGSPECS"));
            QCOMPARE(dlg->Notebook->currentIndex(), 0);
            // The refused edit is marked with a red style sheet, which the accepted retry below
            // clears again.
            QVERIFY(dlg->DriveEdt->styleSheet().contains("#ff0000"));
            QCOMPARE(QApplication::focusWidget(), dlg->DriveEdt);
            // Put right, the red goes.
            dlg->DriveEdt->setText("S:");
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QVERIFY(dlg->DriveEdt->styleSheet().isEmpty());
        } else {
            QVERIFY(m_ui->requests().isEmpty());
        }
        dlg.reset();
    }

    void emptyListQuestions_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("search");
        QTest::addColumn<QStringList>("compare");
        QTest::addColumn<bool>("accepted");
        const QString dirs = "EmptyDirectoriesDlg";
        const QString files = "EmptyFilesDlg";
        // Neither list has an entry, so both questions are asked. Yes on the directory question
        // adds the edit's folder as typed, and Yes on the files question adds "*.*".
        QTest::newRow("yes, yes") << "\\Data\\" << QList<int>{mrYes, mrYes} << QStringList{dirs, "yes enabled", files}
                                  << QStringList{"\\Data\\"} << QStringList{"*.*"} << true;
        // All adds the folder with "*". No on the files question adds nothing to the compare list
        // and keeps the dialog open.
        QTest::newRow("all, no") << "\\Data\\" << QList<int>{mrAll, mrNo} << QStringList{dirs, "yes enabled", files}
                                 << QStringList{"\\Data\\*"} << QStringList{} << false;
        // For a folder name with a wildcard, Yes is disabled, and All adds the name without "*".
        QTest::newRow("wildcard") << "\\Pict?res\\" << QList<int>{mrAll, mrYes}
                                  << QStringList{dirs, "yes disabled", files} << QStringList{"\\Pict?res\\"}
                                  << QStringList{"*.*"} << true;
        // A typed "\Data\*" answered Yes is added as "\Data\", without its "*".
        QTest::newRow("selection with subs")
            << "\\Data\\*" << QList<int>{mrYes, mrYes} << QStringList{dirs, "yes enabled", files}
            << QStringList{"\\Data\\"} << QStringList{"*.*"} << true;
        // No on the first question ends the check: nothing is added, the files question is never
        // asked, and the dialog stays open.
        QTest::newRow("closed") << "\\Data\\" << QList<int>{mrNo} << QStringList{dirs, "yes enabled"} << QStringList{}
                                << QStringList{} << false;
    }
    void emptyListQuestions()
    {
        QFETCH(QString, directory);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, search);
        QFETCH(QStringList, compare);
        QFETCH(bool, accepted);
        loadProfile([](cParameters& p) {
            p.CompareFiles.clear();
            // An entry in the exclude list does not count toward the compare list, so the files
            // question is still asked.
            p.ExcludeFiles.add("*.bak"); // the exclude list does not count
        });
        QStringList seen;
        auto dlg = open(answers, &seen);
        dlg->DirectoryEdt->setText(directory);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        QCOMPARE(seen, asked);
        QCOMPARE(texts(dlg->SearchDirectoriesLst), search);
        QCOMPARE(texts(dlg->CompareFilesLst), compare);
        QCOMPARE(dlg->result() == QDialog::Accepted, accepted);
        QVERIFY(m_ui->requests().isEmpty()); // no MISSINGSPECS for empty lists
        dlg->reject();
    }

    void toggleAndMoveDirectories_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("toggled");
        // The toggle removes the "*" after a trailing backslash or a variable, or adds one after a
        // backslash. Entries with a wildcard inside a name stay as they are.
        QTest::newRow("subs off") << "\\Data\\*"
                                  << "\\Data\\";
        QTest::newRow("subs on") << "\\Data\\"
                                 << "\\Data\\*";
        QTest::newRow("wildcard in a name") << "\\Da*"
                                            << "\\Da*";
        QTest::newRow("question mark") << "\\D?ta\\"
                                       << "\\D?ta\\";
        QTest::newRow("variable") << "%MYDOCS_DIRECTORY%*"
                                  << "%MYDOCS_DIRECTORY%";
    }
    void toggleAndMoveDirectories()
    {
        QFETCH(QString, entry);
        QFETCH(QString, toggled);
        loadProfile([&](cParameters& p) { p.SearchDirectories.add(entry); });
        auto dlg = open();
        dlg->SearchDirectoriesLst->item(0)->setSelected(true);
        dlg->ToggleSubdirectoriesBtnClick();
        QCOMPARE(dlg->SearchDirectoriesLst->item(0)->text(), toggled);
        dlg->reject();
    }

    void movingKeepsNoTwins()
    {
        loadProfile([](cParameters& p) {
            p.SearchDirectories.add("\\A\\*");
            p.ExcludeDirectories.add("\\A\\");
        });
        auto dlg = open();
        dlg->SearchDirectoriesLst->item(0)->setSelected(true);
        // The exclude list already holds "\A\", so the moved "\A\*" leaves the search list and the
        // exclude list keeps one "\A\".
        dlg->MoveDirectories(dlg->SearchDirectoriesLst, dlg->ExcludeDirectoriesLst);
        QCOMPARE(texts(dlg->SearchDirectoriesLst), QStringList());
        QCOMPARE(texts(dlg->ExcludeDirectoriesLst), QStringList{"\\A\\"});
        // Adding what the list holds with "*" adds nothing.
        dlg->SetImage(dlg->ExcludeDirectoriesLst);
        dlg->DirectoryEdt->setText("\\A\\");
        dlg->AddDirectoriesBtnClick(dlg->AddDirectoriesSubsBtn);
        QCOMPARE(texts(dlg->ExcludeDirectoriesLst), QStringList{"\\A\\"});
        dlg->reject();
    }

    // A folder dropped from the tree: with its sub-directories, alone while Shift is held.
    void dropFromTheTree()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        auto dlg = open();
        dlg->DirectoryTvw->setCurrentIndex(dlg->DirectoryTvw->Model()->FindPath("\\Pictures\\"));
        // The lists of file names do not take folders; a list with nothing selected gives none.
        const QPoint inside(10, 10);
        // DragAndDrop returns whether the drop was taken. Both of these drops are refused.
        QVERIFY(!DragAndDrop(dlg->DirectoryTvw, dlg->CompareFilesLst->viewport(), inside));
        QVERIFY(!DragAndDrop(dlg->SearchDirectoriesLst, dlg->ExcludeDirectoriesLst->viewport(), inside));
        // With Shift held, the folder is added without "*".
        QVERIFY(DragAndDrop(dlg->DirectoryTvw, dlg->ExcludeDirectoriesLst->viewport(), inside, Qt::ShiftModifier));
        QCOMPARE(texts(dlg->ExcludeDirectoriesLst), QStringList{"\\Pictures\\"});
        QVERIFY(!dlg->ExcludeDirectoriesImg->isHidden()); // the drop made it the target
        dlg->DirectoryTvw->setCurrentIndex(dlg->DirectoryTvw->Model()->FindPath("\\Data\\Old\\"));
        // Called directly with false, the drop adds the tree's current folder with "*", as the
        // comparison shows.
        dlg->DirectoriesLstDragDrop(dlg->SearchDirectoriesLst, dlg->DirectoryTvw, false);
        QCOMPARE(texts(dlg->SearchDirectoriesLst), QStringList({"\\Data\\", "\\Data\\Old\\*"}));
        // Dragged out of a list onto the window's background: removed from the list.
        dlg->SearchDirectoriesLst->clearSelection();
        dlg->SearchDirectoriesLst->item(1)->setSelected(true);
        // Dropped near the lower-left corner of the dialog, away from its controls.
        QVERIFY(DragAndDrop(dlg->SearchDirectoriesLst, dlg.get(), QPoint(4, dlg->height() - 4)));
        QCOMPARE(texts(dlg->SearchDirectoriesLst), QStringList{"\\Data\\"});
        // Dropped on a control that refuses it (the list itself among them), it stays.
        dlg->SearchDirectoriesLst->item(0)->setSelected(true);
        for (QWidget* control : {dlg->SearchDirectoriesLst->viewport(), dlg->DirectoryTvw->viewport(),
                                 static_cast<QWidget*>(dlg->DirectoryEdt), static_cast<QWidget*>(dlg->OKBtn)}) {
            QVERIFY(!DragAndDrop(dlg->SearchDirectoriesLst, control, inside));
            QCOMPARE(texts(dlg->SearchDirectoriesLst), QStringList{"\\Data\\"});
        }
        dlg->reject();
    }

    void identifyShowsOneDialogPerExtension()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        QStringList seen;
        auto dlg = std::make_unique<TSourceDlg>();
        // Each link dialog is shown and recorded as its text plus the buttons that are visible.
        // Every dialog is answered mrOk.
        dlg->ExecDialog = [&seen](QDialog& d) {
            auto* link = qobject_cast<TShowLinkDlg*>(&d);
            if (link) {
                d.show();
                seen << link->Info1Lbl->text() + (link->OKBtn->isVisible() ? " ok" : "") +
                            (link->NoBtn->isVisible() ? " no" : "");
            }
            return int(mrOk);
        };
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        for (int i = 0; i < dlg->FileLvw->topLevelItemCount(); ++i) {
            const QString ext = dlg->FileLvw->topLevelItem(i)->text(1);
            // Three files are selected: a and c with ".txt", and b with ".doc". There are two
            // extensions, so two dialogs are expected, ".doc" first.
            dlg->FileLvw->topLevelItem(i)->setSelected(ext == ".txt" || ext == ".doc");
        }
        dlg->IdentifyItmClick();
        // Only OK is visible in each dialog; No stays hidden.
        QCOMPARE(seen, QStringList({"The type of files with the extension \".doc\" is: ok",
                                    "The type of files with the extension \".txt\" is: ok"}));
        // Identify leaves the source directories in Parameters empty.
        QCOMPARE(Parameters.SrcDirectories.count(), 0); // the run's fields are as they were
        dlg->reject();
    }
};

DORVAN_GUI_TEST_MAIN(TestSourceDlg)
#include "tst_sourcedlg.moc"
