#include "config/windows/ConfigInstall.h"
#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveCombo.h"
#include "config/windows/EmptyDirectoriesDlg.h"
#include "config/windows/EmptyFilesDlg.h"
#include "config/windows/ExpressSetupDlg.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "platform/DriveTable.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/AccessibilityEvents.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"
#include "support/TextsFit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

DriveEntry entry(const QString& drive, const QString& root)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    return e;
}

QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size() + 1);
    out.sort();
    return out;
}

// How a row reads: its name, and for a tree with ticks whether it is ticked.
QString reading(const QString& name, const QAccessible::State& s)
{
    return name + (!s.checkable        ? QString()
                   : s.checked         ? QStringLiteral(" (checked)")
                   : s.checkStateMixed ? QStringLiteral(" (partly checked)")
                                       : QStringLiteral(" (not checked)"));
}

// How the row of `index` is to read.
QString expectedReading(const QModelIndex& index, bool ticks)
{
    QAccessible::State s;
    s.checkable = ticks;
    s.checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    s.checkStateMixed = index.data(Qt::CheckStateRole).toInt() == Qt::PartiallyChecked;
    return reading(index.data().toString(), s);
}
} // namespace

// The express setup driven as a user would: ticks, masks and a direction make the profile, and
// the main window runs it; the fixed settings; the questions that keep the window open.
class TestExpressSetup : public QObject
{
    Q_OBJECT

    MainFrmFixture m_files;
    QString m_src, m_dest;
    ScriptedUi* m_ui = nullptr;
    QString m_base;

    // A dialog over the base profile changed by `edit`, shown; questions go to `answers`.
    std::unique_ptr<TExpressSetupDlg> open(QList<int> answers = {}, QStringList* asked = nullptr)
    {
        auto dlg = std::make_unique<TExpressSetupDlg>();
        script(*dlg, answers, asked);
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning("dialog not exposed");
        return dlg;
    }
    static void script(TExpressSetupDlg& dlg, QList<int> answers, QStringList* asked)
    {
        dlg.ExecDialog = [answers, asked](QDialog& d) mutable {
            if (asked)
                asked->append(d.metaObject()->className());
            return answers.isEmpty() ? int(mrNo) : answers.takeFirst();
        };
    }

    void loadProfile(const std::function<void(cParameters&)>& edit = {})
    {
        m_base = m_files.writeProfile("base.dvp", [&](cParameters& p) {
            p.SrcDrive = "S:";
            p.DestDrive = "D:";
            p.DestDirectory = "\\";
            if (edit)
                edit(p);
        });
        QVERIFY(!m_base.isEmpty());
        QVERIFY(Parameters.Read(m_base));
        Parameters.IsDirty = false;
    }

    // Clicks the square of a directory of the source tree (with Shift: the directory alone).
    static void tick(TExpressSetupDlg& dlg, const QString& dir, bool shift)
    {
        TSelectableDirectoryTree* tree = dlg.SrcDirectoryTvw;
        const QModelIndex node = tree->Model()->FindPath(dir);
        QVERIFY(node.isValid());
        tree->scrollTo(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                          tree->SquareRect(node).center());
    }

    // The bytes a profile writes.
    static QByteArray bytesOf(cParameters& p, const QString& name)
    {
        const QString path = TestEnvironment::home() + "/files/" + name;
        if (!p.Write(TestEnvironment::win(path)))
            return {};
        return TestEnvironment::readFile(path);
    }

private slots:
    void initTestCase()
    {
        m_files.makeFolder();
        m_src = TestEnvironment::home() + QStringLiteral("/src");
        m_dest = TestEnvironment::home() + QStringLiteral("/dest");
        for (const char* d : {"Data/Sub", "Data/Old", "Pictures/Deep", "Music"})
            QVERIFY(QDir().mkpath(m_src + '/' + d));
        QVERIFY(QDir().mkpath(m_dest + "/Backup"));
        for (const char* f : {"Data/a.txt", "Data/b.tmp", "Data/My File.doc", "Data/c.doc", "Data/Sub/s.txt",
                              "Data/Old/o.txt", "Pictures/p.txt", "Pictures/Deep/q.txt", "Music/m.txt"})
            TestEnvironment::writeFile(m_src + '/' + f, "x");
        DriveTable::instance().setEntries({entry("C:", "/"), entry("S:", m_src), entry("D:", m_dest)});
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        m_ui = new ScriptedUi;
    }
    void cleanupTestCase() { delete m_ui; }
    void init() { m_ui->clear(); }

    void masksSplitAndJoin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("masks");
        QTest::newRow("quoted") << "*.doc \"My File.txt\" *.xls" << QStringList({"*.doc", "*.xls", "My File.txt"});
        QTest::newRow("double blanks") << "*.doc   *.xls  " << QStringList({"*.doc", "*.xls"});
        QTest::newRow("unmatched quote") << "\"a b" << QStringList({"\"a", "b"});
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("leading blanks") << "  *.doc *.xls" << QStringList({"*.doc", "*.xls"});
        QTest::newRow("blanks only") << "   " << QStringList();
    }
    void masksSplitAndJoin()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, masks);
        TMyStringList list(true);
        TExpressSetupDlg::GetFileNamesFromString(text, list);
        QCOMPARE(list.texts(), masks);
        // What the window writes into its edit splits back into the same masks.
        TMyStringList again(true);
        TExpressSetupDlg::GetFileNamesFromString(TExpressSetupDlg::MaskText(list), again);
        QCOMPARE(again.texts(), masks);
    }

    // Ticks, masks and "Backup" make the profile a hand-written one equals; the main window
    // then runs it at once and copies exactly the chosen files.
    void backupBuildsTheProfileAndRuns()
    {
        loadProfile([](cParameters& p) {
            p.AppName = "kept";
            p.EnforceFiles.add("*.ini");
        });
        cParameters expected;
        QVERIFY(expected.Read(m_base));

        WidgetUserInterface widgetUi;
        auto frm = MainFrmFixture::makeWindow(false);
        InstallConfigDialogs(*frm, widgetUi);
        delete m_ui; // the window's seam was registered above; the scripted one answers the run
        m_ui = new ScriptedUi;
        Parameters.Runs = 10; // no beginner's warning
        frm->UpdateMenu();
        QVERIFY(frm->ExpressSetupItm->isEnabled());
        QStringList shown;
        frm->ExecDialog = [&](QDialog& d) {
            shown << d.objectName();
            auto* dlg = qobject_cast<TExpressSetupDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            script(*dlg, {}, nullptr);
            dlg->show();
            if (!QTest::qWaitForWindowExposed(dlg))
                return int(QDialog::Rejected);
            tick(*dlg, "\\Data\\", false);
            tick(*dlg, "\\Pictures\\", true);
            dlg->DestDirectoryTvw->setCurrentIndex(dlg->DestDirectoryTvw->Model()->FindPath("\\Backup\\"));
            dlg->CompareEdt->setText("*.txt  \"My File.doc\"");
            dlg->ExcludeEdt->setText("*.tmp");
            dlg->ShowPreviewChk->setChecked(false);
            QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
            return dlg->result();
        };
        frm->ExpressSetupItm->trigger();
        QCOMPARE(shown.value(0), QStringLiteral("ExpressSetupDlg")); // then the summary of the run

        expected.SearchDirectories.clear();
        expected.SearchDirectories.add("\\Data\\*");
        expected.SearchDirectories.add("\\Pictures\\");
        expected.CompareFiles.clear();
        expected.CompareFiles.add("*.txt");
        expected.CompareFiles.add("My File.doc");
        expected.ExcludeFiles.clear();
        expected.ExcludeFiles.add("*.tmp");
        expected.DestDirectory = "\\Backup\\";
        expected.TouchSrc = false;
        expected.TouchDest = true;
        expected.ShowPreview = false;
        expected.EnforceFiles.clear();
        expected.OrphanModeD2 = omSkip;
        expected.OrphanModeB = omForwardBackward;
        expected.OrphanModeS1 = omBackward;
        expected.OrphanModeS2 = omSkip;
        expected.ShortenPaths = 1;
        expected.CreateSrcDirs = expected.CreateDestDirs = true;
        expected.MidnightHours = 2;
        expected.Percentage = true;
        expected.PercentageThreshold = 50;
        expected.PercentageCount = 30;
        expected.DoubleModificationsWarn = expected.SizeDifferencesCompare = expected.SizeDifferencesWarn = true;
        expected.SizeDifferencesFactor = 3;
        expected.DoubleModificationsDefault = expected.SizeDifferencesDefault = 0;
        expected.TrayIcon2 = false;
        expected.Problem1Message = expected.Problem2Message = expected.Problem3Message = expected.Problem4Message =
            true;
        expected.Problem1Sound = expected.Problem2Sound = expected.Problem3Sound = expected.Problem4Sound = true;
        expected.ShowExtra = true;
        expected.Event1Sound = expected.Event2Sound = expected.Event3Sound = expected.Event4Sound =
            expected.Event5Sound = true;
        expected.Event1Centered = expected.Event2Centered = true;
        expected.TimeDifference = 2;
        expected.IgnoreDST = 1;
        expected.SafeCopy = expected.Recycle = true;
        QCOMPARE(Parameters.AppName, QStringLiteral("kept"));
        const QByteArray want = bytesOf(expected, "expected.dvp");
        QVERIFY(!want.isEmpty());
        QCOMPARE(bytesOf(Parameters, "made.dvp"), want);

        // The run started at once.
        QCOMPARE(filesBelow(m_dest + "/Backup"),
                 QStringList({"Data/My File.doc", "Data/Old/o.txt", "Data/Sub/s.txt", "Data/a.txt", "Pictures/p.txt"}));
    }

    // A destination the tree cannot show (a folder the run is to create, a drive that is not in
    // the list) stays as the profile has it while the user leaves the destination side alone; a
    // folder the user picks replaces it.
    void untouchedDestinationStays_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("pick"); // a folder picked in the tree, or empty
        QTest::addColumn<QString>("wantDirectory");
        QTest::newRow("folder not made yet") << "D:"
                                             << "\\NotYet\\"
                                             << ""
                                             << "\\NotYet\\";
        QTest::newRow("drive not in the list") << "Q:"
                                               << "\\Backup\\"
                                               << ""
                                               << "\\Backup\\";
        QTest::newRow("folder picked") << "D:"
                                       << "\\NotYet\\"
                                       << "\\Backup\\"
                                       << "\\Backup\\";
    }
    void untouchedDestinationStays()
    {
        QFETCH(QString, drive);
        QFETCH(QString, directory);
        QFETCH(QString, pick);
        QFETCH(QString, wantDirectory);
        loadProfile([&](cParameters& p) {
            p.DestDrive = drive;
            p.DestDirectory = directory;
            p.SearchDirectories.add("\\Music\\*");
            p.CompareFiles.add("*.*");
        });
        auto dlg = open();
        if (!pick.isEmpty())
            dlg->DestDirectoryTvw->setCurrentIndex(dlg->DestDirectoryTvw->Model()->FindPath(pick));
        dlg->DontRunChk->setChecked(true);
        QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        dlg.reset();
        QCOMPARE(Parameters.DestDrive, drive);
        QCOMPARE(Parameters.DestDirectory, wantDirectory);
    }

    // Masks typed after a leading blank reach the profile: none is dropped, and the compare
    // list is not taken for empty (which would offer "*.*" in place of the user's masks).
    void masksAfterALeadingBlank()
    {
        loadProfile([](cParameters& p) {
            p.SearchDirectories.add("\\Music\\*");
            p.CompareFiles.add("*.*");
            p.ExcludeFiles.add("*.old");
        });
        QStringList asked;
        auto dlg = open({}, &asked);
        for (QLineEdit* edit : {dlg->CompareEdt, dlg->ExcludeEdt}) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, edit == dlg->CompareEdt ? QStringLiteral(" *.txt") : QStringLiteral(" *.tmp *.bak"));
        }
        dlg->DontRunChk->setChecked(true);
        QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
        QCOMPARE(asked, QStringList());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        dlg.reset();
        QCOMPARE(Parameters.CompareFiles.texts(), QStringList{"*.txt"});
        QCOMPARE(Parameters.ExcludeFiles.texts(), QStringList({"*.bak", "*.tmp"}));
    }

    // Mask lists longer than the edits' typing limit come back whole: the limit is for typing.
    void longMaskListsSurvive()
    {
        QStringList compare, exclude;
        for (int i = 100; i < 140; ++i) {
            compare << QStringLiteral("*.cmp%1").arg(i);
            exclude << QStringLiteral("*.ext%1").arg(i);
        }
        loadProfile([&](cParameters& p) {
            p.SearchDirectories.add("\\Music\\*");
            for (const QString& mask : std::as_const(compare))
                p.CompareFiles.add(mask);
            for (const QString& mask : std::as_const(exclude))
                p.ExcludeFiles.add(mask);
        });
        const QStringList wantCompare = Parameters.CompareFiles.texts();
        const QStringList wantExclude = Parameters.ExcludeFiles.texts();
        auto dlg = open();
        QVERIFY(dlg->ExcludeEdt->text().size() > 255);
        // Typing at the end of the long text adds nothing.
        dlg->ExcludeEdt->setFocus();
        dlg->ExcludeEdt->end(false);
        QTest::keyClicks(dlg->ExcludeEdt, QStringLiteral("x"));
        dlg->DontRunChk->setChecked(true);
        QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        dlg.reset();
        QCOMPARE(Parameters.CompareFiles.texts(), wantCompare);
        QCOMPARE(Parameters.ExcludeFiles.texts(), wantExclude);
    }

    // The destination tree shows folders made while the window is open: F5 reads the open
    // folders again, and so does opening a folder again after closing it.
    void destinationTreeShowsFoldersMadeMeanwhile()
    {
        const auto cleanUp = qScopeGuard([this] {
            QDir(m_dest + "/Made").removeRecursively();
            QDir(m_dest + "/Backup/First").removeRecursively();
            QDir(m_dest + "/Backup/Later").removeRecursively();
        });
        QVERIFY(QDir().mkpath(m_dest + "/Backup/First"));
        loadProfile();
        auto dlg = open();
        TDirectoryTree* tree = dlg->DestDirectoryTvw;
        QVERIFY(QDir().mkpath(m_dest + "/Made"));
        bool exact = false;
        tree->Model()->FindPath("\\Made\\", &exact);
        QVERIFY(!exact);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F5);
        tree->Model()->FindPath("\\Made\\", &exact);
        QVERIFY(exact);

        // Backup, opened and closed with the keyboard, shows the folder made meanwhile.
        const QModelIndex backup = tree->Model()->FindPath("\\Backup\\", &exact);
        QVERIFY(exact);
        const auto children = [&] {
            QStringList names;
            for (int r = 0; r < tree->Model()->rowCount(backup); ++r)
                names << tree->Model()->index(r, 0, backup).data().toString();
            return names;
        };
        tree->setCurrentIndex(backup);
        QTest::keyClick(tree, Qt::Key_Right);
        QVERIFY(tree->isExpanded(backup));
        QVERIFY(children().contains("First"));
        QTest::keyClick(tree, Qt::Key_Left);
        QVERIFY(!tree->isExpanded(backup));
        QVERIFY(QDir().mkpath(m_dest + "/Backup/Later"));
        QVERIFY(!children().contains("Later"));
        QTest::keyClick(tree, Qt::Key_Right);
        QVERIFY(tree->isExpanded(backup));
        QVERIFY(children().contains("Later"));
    }

    // Opened again over a profile, the source tree shows every ticked folder: the folders above
    // each are open, and the view is scrolled to them past the many folders before them, while
    // the drive stays the selected node.
    void sourceTreeOpensToTheTicks()
    {
        const auto cleanUp = qScopeGuard([this] {
            for (int i = 0; i < 60; ++i)
                QDir(m_src + QStringLiteral("/Box%1").arg(i, 2, 10, QLatin1Char('0'))).removeRecursively();
        });
        for (int i = 0; i < 60; ++i)
            QVERIFY(QDir().mkpath(m_src + QStringLiteral("/Box%1").arg(i, 2, 10, QLatin1Char('0'))));
        loadProfile([](cParameters& p) {
            p.SearchDirectories.add("\\Data\\Sub\\*");
            p.SearchDirectories.add("\\Pictures\\Deep\\");
        });
        auto dlg = open();
        TSelectableDirectoryTree* tree = dlg->SrcDirectoryTvw;
        const TDirectoryTreeModel* m = tree->Model();
        // The node of a folder as loaded, found without opening anything on the way.
        const auto node = [m](const QStringList& names) {
            QModelIndex at = m->rootIndex();
            for (const QString& name : names) {
                const QModelIndex parent = at;
                at = {};
                for (int r = 0; r < m->rowCount(parent); ++r)
                    if (m->index(r, 0, parent).data().toString() == name)
                        at = m->index(r, 0, parent);
            }
            return at;
        };
        for (const QStringList& path : {QStringList{"Data", "Sub"}, QStringList{"Pictures", "Deep"}}) {
            const QModelIndex ticked = node(path);
            QVERIFY2(ticked.isValid(), qPrintable(path.join('/')));
            QVERIFY(m->State(ticked) != 0);
            for (QModelIndex above = ticked.parent(); above.isValid(); above = above.parent())
                QVERIFY2(tree->isExpanded(above), qPrintable(above.data().toString()));
            QVERIFY(tree->viewport()->rect().contains(tree->visualRect(ticked)));
        }
        QCOMPARE(tree->GetSelection(), QStringLiteral("\\"));
        QVERIFY(!tree->isExpanded(node({"Music"})));
    }

    // Walked by keys, a folder tree tells assistive technology of each row the user moves to:
    // every focus event names the row now current, focused and selected, and in the tree with
    // ticks whether its folder is ticked, or partly (only below).
    void keysReadTheRowTheUserIsOn_data()
    {
        QTest::addColumn<bool>("ticks");
        QTest::newRow("source, with ticks") << true;
        QTest::newRow("destination") << false;
    }
    void keysReadTheRowTheUserIsOn()
    {
        QFETCH(bool, ticks);
        loadProfile([](cParameters& p) {
            p.DestDrive = "S:"; // the same folders on both sides
            p.SearchDirectories.add("\\Data\\Sub\\*");
            p.SearchDirectories.add("\\Music\\");
        });
        auto dlg = open();
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        TDirectoryTree* tree = ticks ? dlg->SrcDirectoryTvw : dlg->DestDirectoryTvw;
        tree->expand(tree->Model()->FindPath("\\Data\\"));
        tree->expand(tree->Model()->FindPath("\\Pictures\\"));
        tree->setFocus();
        QVERIFY(tree->hasFocus());
        tree->setCurrentIndex(tree->Model()->rootIndex());
        HeardEvents heard;
        int moves = 0;
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Up,
                                  Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Down}) {
            const QModelIndex before = tree->currentIndex();
            heard.events.clear();
            QTest::keyClick(tree, key);
            const QModelIndex now = tree->currentIndex();
            const QList<HeardEvents::Event> focus = heard.of(QAccessible::Focus);
            const QString where = QStringLiteral("key %1 to \"%2\"").arg(int(key), 0, 16).arg(now.data().toString());
            if (now == before) {
                QVERIFY2(focus.isEmpty(), qPrintable(where));
                continue;
            }
            ++moves;
            QVERIFY2(!focus.isEmpty(), qPrintable(where + QStringLiteral(": no focus event")));
            for (const HeardEvents::Event& e : focus) {
                QCOMPARE(reading(e.name, e.state), expectedReading(now, ticks));
                QVERIFY2(e.state.focused && e.state.selected, qPrintable(where));
            }
        }
        QCOMPARE(moves, 11);
    }

    // As the window opens the keyboard is on the source drive: no row of either tree reads focused
    // (the current row is where the keyboard goes in the tree).
    void noRowReadsFocusedAtFirst()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        HeardEvents heard;
        auto dlg = open();
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QCOMPARE(QApplication::focusWidget(), dlg->SrcDriveCbo);
        QVERIFY(heard.of(QAccessible::Focus).size() >= 1);
        for (const HeardEvents::Event& e : heard.of(QAccessible::Focus))
            QVERIFY2(e.object == dlg->SrcDriveCbo, qPrintable(e.name));
        for (TDirectoryTree* tree : {static_cast<TDirectoryTree*>(dlg->SrcDirectoryTvw), dlg->DestDirectoryTvw}) {
            QVERIFY(tree->currentIndex().isValid());
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(tree);
            QVERIFY(read->childCount() > 1);
            for (int i = 0; i < read->childCount(); ++i)
                QVERIFY2(!read->child(i)->state().focused, qPrintable(read->child(i)->text(QAccessible::Name)));
        }
    }

    // A tick tells of every row shown that it changed, the ticked row first, then the folders
    // above it that are now partly ticked or no longer, nearest first, then those below it.
    void ticksTellOfTheirParents()
    {
        loadProfile();
        auto dlg = open();
        QApplication::setActiveWindow(dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        TSelectableDirectoryTree* tree = dlg->SrcDirectoryTvw;
        TDirectoryTreeModel* m = tree->Model();
        const QModelIndex data = m->FindPath("\\Data\\");
        tree->expand(data);
        tree->setFocus();
        tree->setCurrentIndex(m->FindPath("\\Data\\Sub\\"));
        HeardEvents heard;
        const auto changes = [&] {
            QStringList read;
            // Each as a change of the checked state, which the accessibility bus carries.
            for (const HeardEvents::Event& e : heard.of(QAccessible::StateChanged))
                read << reading(e.name, e.state) + (e.changed.checked ? QString() : QStringLiteral(" unheard"));
            heard.events.clear();
            return read;
        };
        const QString drive = m->rootIndex().data().toString();
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(changes(), QStringList({"Sub (checked)", "Data (partly checked)", drive + " (partly checked)"}));
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(changes(), QStringList({"Sub (not checked)", "Data (not checked)", drive + " (not checked)"}));
        // Data with all below it: Old and Sub are shown.
        QTest::keyClick(tree, Qt::Key_Up);
        QTest::keyClick(tree, Qt::Key_Up);
        QCOMPARE(tree->currentIndex(), data);
        QTest::keyClick(tree, Qt::Key_Space);
        QCOMPARE(changes(),
                 QStringList({"Data (checked)", drive + " (partly checked)", "Old (checked)", "Sub (checked)"}));
    }

    // F5 reads the selected folder also while it is closed, and a closed folder opened after an
    // F5 shows what is there now, whether its list was read ahead or opened before.
    void f5ReadsClosedFolders()
    {
        const auto cleanUp = qScopeGuard([this] {
            QDir(m_dest + "/Fresh").removeRecursively();
            QDir(m_dest + "/Keep").removeRecursively();
        });
        QVERIFY(QDir().mkpath(m_dest + "/Fresh"));
        QVERIFY(QDir().mkpath(m_dest + "/Keep/Old"));
        loadProfile();
        auto dlg = open();
        TDirectoryTree* tree = dlg->DestDirectoryTvw;
        TDirectoryTreeModel* m = tree->Model();
        const auto children = [m](const QModelIndex& folder) {
            QStringList names;
            for (int r = 0; r < m->rowCount(folder); ++r)
                names << m->index(r, 0, folder).data().toString();
            return names;
        };
        const QModelIndex fresh = m->FindPath("\\Fresh\\");
        const QModelIndex keep = m->FindPath("\\Keep\\");
        QVERIFY(!tree->isExpanded(fresh) && !tree->isExpanded(keep));
        QVERIFY(!m->hasChildren(fresh)); // read ahead: no sub-folders
        tree->setFocus();
        tree->setCurrentIndex(fresh);
        QVERIFY(QDir().mkpath(m_dest + "/Fresh/Later"));
        QVERIFY(QDir().mkpath(m_dest + "/Keep/New"));
        QTest::keyClick(tree, Qt::Key_F5);
        QVERIFY(m->hasChildren(fresh)); // it can be opened now
        QTest::keyClick(tree, Qt::Key_Right);
        QVERIFY(tree->isExpanded(fresh));
        QCOMPARE(children(fresh), QStringList{"Later"});
        tree->expand(keep);
        QCOMPARE(children(keep), QStringList({"New", "Old"}));
    }

    // Cancel starts no run, although "Do not run immediately" is left unticked: the profile as
    // it stands would copy, but nothing reaches the destination and no summary follows.
    void cancelRunsNothing()
    {
        loadProfile([](cParameters& p) {
            p.SearchDirectories.add("\\Music\\*");
            p.CompareFiles.add("*.*");
            p.DestDirectory = "\\Cancelled\\";
            p.ShowPreview = false;
        });
        WidgetUserInterface widgetUi;
        auto frm = MainFrmFixture::makeWindow(false);
        InstallConfigDialogs(*frm, widgetUi);
        delete m_ui;
        m_ui = new ScriptedUi;
        Parameters.Runs = 10;
        frm->UpdateMenu();
        QStringList shown;
        frm->ExecDialog = [&](QDialog& d) {
            shown << d.objectName();
            auto* dlg = qobject_cast<TExpressSetupDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            script(*dlg, {}, nullptr);
            dlg->show();
            if (!QTest::qWaitForWindowExposed(dlg))
                return int(QDialog::Rejected);
            dlg->DontRunChk->setChecked(false); // OK would run at once
            QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
            return dlg->result();
        };
        frm->ExpressSetupItm->trigger();
        QCOMPARE(shown, QStringList{"ExpressSetupDlg"});
        QVERIFY(!QFileInfo::exists(m_dest + "/Cancelled"));
        QVERIFY(m_ui->stepLabels().isEmpty());
        QVERIFY(m_ui->events().isEmpty());
    }

    // Pressing a direction sets it at once, even when a question keeps the window open and the
    // user then cancels; the questions block OK until answered.
    void emptyListsKeepTheWindowOpen()
    {
        loadProfile([](cParameters& p) {
            p.TouchSrc = true;
            p.TouchDest = true;
        });
        QStringList asked;
        auto dlg = open({int(mrNo)}, &asked);
        dlg->CompareEdt->clear();
        QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
        QCOMPARE(asked, QStringList{"TEmptyDirectoriesDlg"});
        QVERIFY(dlg->isVisible());
        QVERIFY(!Parameters.TouchSrc);
        QVERIFY(Parameters.TouchDest);
        // All ticks the selected directory with its sub-directories; the file question follows.
        asked.clear();
        dlg->SrcDirectoryTvw->TDirectoryTree::SetSelection("\\Music\\");
        script(*dlg, {int(mrAll), int(mrNo)}, &asked);
        QTest::mouseClick(dlg->SyncBtn, Qt::LeftButton);
        QCOMPARE(asked, QStringList({"TEmptyDirectoriesDlg", "TEmptyFilesDlg"}));
        QVERIFY(dlg->isVisible());
        QStringList ticks;
        dlg->SrcDirectoryTvw->GetSelections(ticks);
        QCOMPARE(ticks, QStringList{"\\Music\\*"});
        // Without the fixed settings an enforce mask of the profile is enough.
        Parameters.EnforceFiles.add("*.ini");
        dlg->SetDefaultsChk->setChecked(false);
        asked.clear();
        QTest::mouseClick(dlg->RestoreBtn, Qt::LeftButton);
        QCOMPARE(asked, QStringList());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        dlg.reset();
        QCOMPARE(Parameters.SearchDirectories.texts(), QStringList{"\\Music\\*"});
        QCOMPARE(Parameters.CompareFiles.texts(), QStringList());
        QCOMPARE(Parameters.EnforceFiles.texts(), QStringList{"*.ini"}); // not reset
        QVERIFY(Parameters.TouchSrc);
        QVERIFY(!Parameters.TouchDest);
        QVERIFY(Parameters.IsDirty);
    }

    // Remembered directories the tree of a drive cannot show are asked about and, unless
    // forgotten, stay in the search list; "Forget" keeps only what is ticked.
    void rememberedDirectoriesFollowTheDrive()
    {
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        m_ui->answer(UserInterface::Yes);
        auto dlg = open();
        QVERIFY(m_ui->requests().isEmpty()); // S: shows \Data\ as a tick
        dlg->SrcDriveCbo->SetSelection("D:");
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().key, QStringLiteral("CANNOTSHOW"));
        QVERIFY(m_ui->requests().first().text.contains("  \\Data\\\r"));
        tick(*dlg, "\\Backup\\", false);
        dlg->CompareEdt->setText("*.*");
        QTest::mouseClick(dlg->BackupBtn, Qt::LeftButton);
        dlg.reset();
        QCOMPARE(Parameters.SrcDrive, QStringLiteral("D:"));
        QCOMPARE(Parameters.SearchDirectories.texts(), QStringList({"\\Backup\\*", "\\Data\\"}));

        // Forgotten: only the tick of the current tree is stored.
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        m_ui->answer(UserInterface::Yes);
        dlg = open();
        dlg->SrcDriveCbo->SetSelection("D:");
        dlg->SrcForgetItm->trigger();
        tick(*dlg, "\\Backup\\", false);
        QTest::mouseClick(dlg->SyncBtn, Qt::LeftButton);
        dlg.reset();
        QCOMPARE(Parameters.SearchDirectories.texts(), QStringList{"\\Backup\\*"});

        // Answered No: forgotten at once.
        loadProfile([](cParameters& p) { p.SearchDirectories.add("\\Data\\"); });
        m_ui->answer(UserInterface::No);
        dlg = open();
        dlg->SrcDriveCbo->SetSelection("D:");
        QCOMPARE(dlg->Keepers.count(), 0);
        dlg->reject();
        dlg.reset();
        QCOMPARE(Parameters.SearchDirectories.texts(), QStringList{"\\Data\\"}); // Cancel keeps the profile
    }

    // In a larger font every text fits and no label lies over its field; the window keeps its
    // designed least size.
    void textsFitTheFont()
    {
        loadProfile();
        for (qreal factor : {1.0, 1.7}) {
            TextsFit::LargerFont font(factor);
            {
                const TExpressSetupDlg unshown; // not yet fitted to this small test screen
                QVERIFY(unshown.minimumWidth() >= 800 && unshown.minimumHeight() >= 600);
            }
            auto dlg = open();
            QTRY_COMPARE(TextsFit::clipped(dlg.get()), QStringList());
        }
    }

    // The underlined letters: each belongs to one control and reaches it.
    void lettersReachTheirControls()
    {
        loadProfile([](cParameters& p) {
            p.TouchSrc = false;
            p.TouchDest = true;
        });
        auto dlg = open();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QStringList letters;
        for (const QWidget* w : dlg->findChildren<QWidget*>()) {
            const auto* b = qobject_cast<const QAbstractButton*>(w);
            const auto* l = qobject_cast<const QLabel*>(w);
            const QString text = b ? b->text() : l ? l->text() : QString();
            const qsizetype amp = text.indexOf(u'&');
            if (amp >= 0 && amp + 1 < text.size())
                letters << text.mid(amp + 1, 1).toUpper();
        }
        QCOMPARE(letters.size(), 9);
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
        const bool preview = dlg->ShowPreviewChk->isChecked();
        QTest::keyClick(dlg.get(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(dlg->ShowPreviewChk->isChecked(), !preview);
        QTest::keyClick(dlg.get(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(dlg->ExcludeEdt->hasFocus());
        // Sync sets the direction at once, even while its questions keep the window open.
        QTest::keyClick(dlg.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(Parameters.TouchSrc && Parameters.TouchDest);
    }
};

DORVAN_GUI_TEST_MAIN(TestExpressSetup)
#include "tst_expresssetup.moc"
