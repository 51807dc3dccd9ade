/*
 * Exercises the drive list, the drive combo and the directory trees with mouse, keyboard and
 * painting. A fake drive table maps C:, D: and a share onto directories under the test home.
 * Pickers come from makePicker, which points them at one ini holding a single hand-added drive.
 * init rewrites that drive before each slot and stubs the network browser to cancel, unless a slot
 * swaps in another result. The tree slots read C:, whose only directory is Data, holding Old and
 * New.
 */
#include "config/windows/DirectoryTree.h"
#include "config/windows/DriveCombo.h"
#include "config/windows/DriveList.h"
#include "platform/DriveTable.h"
#include "platform/IniFile.h"

#include "support/GuiTestMain.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Maps a drive name to the host directory that stands for it.
DriveEntry entry(const QString& drive, const QString& root)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    return e;
}

} // namespace

// The drive pickers and the selectable tree as the user works them.
class TestPickers : public QObject
{
    Q_OBJECT

    QString m_base;
    // The Windows-style path of the ini inside C:'s host root. Pickers read and write their
    // hand-added drives there.
    QString m_ini;

    // Every setting is assigned before Init, because Init builds the rows from them. That includes
    // the Src entries of the ini section.
    template <class Picker>
    std::unique_ptr<Picker> makePicker()
    {
        auto p = std::make_unique<Picker>();
        p->IniFileName = m_ini;
        p->IniSection = QStringLiteral("Drive Lists");
        p->IniPrefix = QStringLiteral("Src");
        p->Language = llEnglish;
        p->DrillDepth = 3;
        p->Init();
        return p;
    }

private slots:
    void initTestCase()
    {
        m_base = TestEnvironment::home() + QStringLiteral("/pickers");
        // Data/Old and Data/New are the only directories the tree slots rely on.
        for (const char* d : {"c/Data/Old", "c/Data/New", "d", "nas"})
            QVERIFY(QDir().mkpath(m_base + '/' + d));
        DriveTable::instance().setEntries(
            {entry("C:", m_base + "/c"), entry("D:", m_base + "/d"), entry("\\\\NAS\\SHARE", m_base + "/nas")});
        m_ini = TestEnvironment::win(m_base + "/c/Dorvan7.ini");
    }

    void init()
    {
        IniFile ini(m_ini);
        // Resets the ini to one hand-added drive, so each list starts with the same five rows.
        QCOMPARE(ini.writeInteger("Drive Lists", "SrcCount", 1), 0u);
        QCOMPARE(ini.writeString("Drive Lists", "Src1", "\\\\SRV\\X"), 0u);
        TDrivePicker::BrowseNetwork = [](QWidget*) { return QString(); };
    }

    void listRowsSelectionAndIni()
    {
        auto list = makePicker<TDriveList>();
        QCOMPARE(list->count(), 5); // C:, D:, the share, the one added by hand, browse
        QCOMPARE(list->toolTip(), QStringLiteral("Right-click for commands"));
        QCOMPARE(list->currentRow(), -1); // Init chooses nothing
        QSignalSpy changes(list.get(), &TDriveList::Change);
        // A lower-case name matches its row, while an unknown drive falls back to C:. Each of the
        // two calls emits Change.
        list->SetSelection("d:");
        QCOMPARE(list->Selection(), QStringLiteral("D:"));
        list->SetSelection("Z:");
        QCOMPARE(list->Selection(), QStringLiteral("C:"));
        QCOMPARE(changes.count(), 2);

        // The user picks a row.
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // A click on row 2 selects the share and emits the third Change.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QCOMPARE(list->Selection(), QStringLiteral("\\\\NAS\\SHARE"));
        QCOMPARE(changes.count(), 3);

        // A hand-added drive goes in at row 3, keeping its typed case, while Selection reports it
        // in upper case. Text that is not a drive is rejected and the selection stays.
        list->AddDrive("q:");
        QCOMPARE(list->Selection(), QStringLiteral("Q:"));
        QCOMPARE(list->currentRow(), 3);
        QCOMPARE(list->item(3)->text(), QStringLiteral("q:"));
        list->AddDrive("no drive");
        QCOMPARE(list->Selection(), QStringLiteral("Q:"));

        // "Remove added by hand" while one of them is current falls back to "C:".
        QAction* manual = list->Popup()->findChild<QAction*>("ManualItm");
        QVERIFY(manual);
        manual->trigger();
        QCOMPARE(list->Selection(), QStringLiteral("C:"));
        QCOMPARE(list->count(), 4);
        // After the list is destroyed, the ini records no hand-added drives.
        list.reset();
        QCOMPARE(IniFile(m_ini).readInteger("Drive Lists", "SrcCount", -1), 0);
    }

    void browseRowCancelled()
    {
        auto list = makePicker<TDriveList>();
        list->SetSelection("D:");
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QSignalSpy changes(list.get(), &TDriveList::Change);
        // The browse row is always the last one.
        const int browse = list->count() - 1;
        list->scrollToItem(list->item(browse));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(browse)).center());
        // A cancelled browse leaves the list on the browse row. The selection stays D: and no
        // Change is sent.
        QCOMPARE(list->currentRow(), browse); // the list keeps the browse row
        QCOMPARE(list->item(browse)->text(), QStringLiteral("Browse network...")); // read as it shows
        QCOMPARE(list->Selection(), QStringLiteral("D:"));
        QCOMPARE(changes.count(), 0);

        auto combo = makePicker<TDriveCombo>();
        combo->SetSelection("D:");
        combo->show();
        QVERIFY(QTest::qWaitForWindowExposed(combo.get()));
        QSignalSpy comboChanges(combo.get(), &TDriveCombo::Change);
        QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("Browse network..."));
        // End moves the combo to its last item, the browse entry. A cancel puts it back on D:, at
        // index 1.
        QTest::keyClick(combo.get(), Qt::Key_End);
        QCOMPARE(combo->currentIndex(), 1); // the combo shows the previous drive again
        QCOMPARE(combo->Selection(), QStringLiteral("D:"));
        QCOMPARE(comboChanges.count(), 0);

        // A share chosen in the browser is added by hand.
        TDrivePicker::BrowseNetwork = [](QWidget*) { return QStringLiteral("\\\\BOX\\PHOTOS"); };
        QTest::keyClick(combo.get(), Qt::Key_End);
        QCOMPARE(combo->Selection(), QStringLiteral("\\\\BOX\\PHOTOS"));
        QCOMPARE(comboChanges.count(), 1);
        // The chosen share joins the drive already read from the ini in ManualDrives.
        QCOMPARE(combo->rows().ManualDrives, QStringList({"\\\\BOX\\PHOTOS", "\\\\SRV\\X"}));
    }

    void ticksWithTheMouse()
    {
        TSelectableDirectoryTree tree;
        tree.resize(300, 300);
        tree.SetLanguage(tlEnglish);
        QCOMPARE(tree.toolTip(), QStringLiteral("Press Shift to not propagate to subdirectories"));
        tree.Read("C:");
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        TDirectoryTreeModel* m = tree.Model();
        const QModelIndex data = m->FindPath("\\Data\\");
        tree.expand(data);
        // A click on Data's square ticks it with its sub-directories and changes the root's state
        // as well.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.SquareRect(data).center());
        QCOMPARE(m->State(data), 5);
        QCOMPARE(m->State(m->rootIndex()), 4); // Data is its only directory
        // Shift limits the click to Data itself. Afterwards GetSelections lists only the two
        // sub-directories, each ending in *.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, tree.SquareRect(data).center());
        QCOMPARE(m->State(data), 4);
        QStringList s;
        tree.GetSelections(s);
        QCOMPARE(s, QStringList({"\\Data\\New\\*", "\\Data\\Old\\*"}));
        // A click on the name only selects.
        const QModelIndex old = m->FindPath("\\Data\\Old\\");
        QRect name = tree.visualRect(old);
        // The click lands eight pixels past the square, so it only selects the directory and
        // leaves its state unchanged.
        name.setLeft(tree.SquareRect(old).right() + 8);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(tree.GetSelection(), QStringLiteral("\\Data\\Old\\"));
        QCOMPARE(m->State(old), 5);
    }

    // The squares take the colours of a check box in the scheme in use: ticks in the text colour on
    // the field colour, so a dark scheme shows light ticks on a dark field (and a light one black
    // on white, as before).
    void squaresFollowThePalette_data()
    {
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230);
    }
    void squaresFollowThePalette()
    {
        QFETCH(QColor, field);
        QFETCH(QColor, text);
        TSelectableDirectoryTree tree;
        QPalette pal = tree.palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(group, QPalette::Base, field);
            pal.setColor(group, QPalette::Text, text);
        }
        tree.setPalette(pal);
        tree.resize(300, 300);
        tree.Read("C:");
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        TDirectoryTreeModel* m = tree.Model();
        const QModelIndex data = m->FindPath("\\Data\\");
        const QModelIndex root = m->rootIndex();
        tree.expand(data);
        tree.setCurrentIndex(root);
        QList<int> placed, failed;
        // SetSelections returns 0 here, reporting placed and failed entries through the two lists.
        QCOMPARE(tree.SetSelections({"\\Data\\Old\\*"}, placed, failed), 0);
        const QModelIndex old = m->FindPath("\\Data\\Old\\");
        const QModelIndex fresh = m->FindPath("\\Data\\New\\");
        const QImage shot = TestEnvironment::paintedImage(tree.viewport());
        // The left part of a square is the directory itself, the right part its sub-directories.
        const auto left = [&](const QModelIndex& i) {
            const QRect r = tree.SquareRect(i);
            // Offsets 5 and 13 from the square's left edge sample its left and right halves.
            return shot.pixelColor(r.left() + 5, r.center().y());
        };
        const auto right = [&](const QModelIndex& i) {
            const QRect r = tree.SquareRect(i);
            return shot.pixelColor(r.left() + 13, r.center().y());
        };
        QCOMPARE(left(old), text);
        QCOMPARE(right(old), text);
        QCOMPARE(left(fresh), field);
        QCOMPARE(right(fresh), field);
        // Data: not ticked itself, some of its sub-directories: between field and text.
        QCOMPARE(left(data), field);
        const QColor some = right(data);
        // The mixed shade must stand at least 40 lightness units from the field and 100 from the
        // text. This rejects a square painted as either plain colour.
        QVERIFY2(qAbs(some.lightness() - field.lightness()) >= 40 && qAbs(some.lightness() - text.lightness()) >= 100,
                 qPrintable(some.name()));
    }

    // Space ticks the current directory as a click on its square does, Shift+Space the directory
    // alone; the arrow keys still move between directories.
    void ticksWithTheKeyboard()
    {
        TSelectableDirectoryTree tree;
        tree.resize(300, 300);
        tree.Read("C:");
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        tree.setFocus();
        TDirectoryTreeModel* m = tree.Model();
        const QModelIndex data = m->FindPath("\\Data\\");
        tree.setCurrentIndex(data);
        // Space on Data ticks it with its subtree, the same result a click gives. A second Space
        // clears it back to 0.
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(m->State(data), 5);
        QCOMPARE(m->State(m->rootIndex()), 4);
        QTest::keyClick(&tree, Qt::Key_Space);
        QCOMPARE(m->State(data), 0);
        // Shift+Space ticks Data alone, so its entry has no trailing *.
        QTest::keyClick(&tree, Qt::Key_Space, Qt::ShiftModifier);
        QStringList s;
        tree.GetSelections(s);
        QCOMPARE(s, QStringList({"\\Data\\"}));
        tree.expand(data);
        // Down still moves the current row, here to New. Space then adds New with its subtree.
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(tree.GetSelection(), QStringLiteral("\\Data\\New\\"));
        QTest::keyClick(&tree, Qt::Key_Space);
        s.clear();
        tree.GetSelections(s);
        QCOMPARE(s, QStringList({"\\Data\\", "\\Data\\New\\*"}));
    }

    void plainTreeSelection()
    {
        TDirectoryTree tree;
        QSignalSpy changes(&tree, &TDirectoryTree::Change);
        // Reading a drive selects its root without emitting Change.
        tree.Read("C:");
        QCOMPARE(tree.GetSelection(), QStringLiteral("\\"));
        // The match is case-insensitive, and the missing last level leaves the deepest existing
        // directory selected. No Change follows from SetSelection.
        tree.SetSelection("\\DATA\\Old\\Missing\\");
        QCOMPARE(tree.GetSelection(), QStringLiteral("\\Data\\Old\\"));
        QCOMPARE(changes.count(), 0);
        // Moving the current index, as the user does, emits Change once.
        tree.setCurrentIndex(tree.Model()->rootIndex());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(tree.GetSelection(), QStringLiteral("\\"));
    }
};

DORVAN_GUI_TEST_MAIN(TestPickers)
#include "tst_pickers.moc"
