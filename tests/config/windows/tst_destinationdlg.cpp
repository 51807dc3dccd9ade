#include "config/OptionsPageOverride.h"
#include "config/windows/DestinationDlg.h"
#include "config/windows/DirectoryTree.h"
#include "config/windows/DiskDlg.h"
#include "config/windows/DriveList.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "platform/DriveTable.h"

#include "mainwindow/windows/MainFrmFixture.h"
#include "support/GuiTestMain.h"
#include "support/ScriptedUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Builds a drive table row that maps a drive to a host folder, with the volume label empty unless
// given.
DriveEntry entry(const QString& drive, const QString& root, const QString& label = {})
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    e.label = label;
    return e;
}

} // namespace

// The destination and disk dialogs driven as a user would.
class TestDestinationDlg : public QObject
{
    Q_OBJECT

    MainFrmFixture m_files;
    // Created in initTestCase and deleted in cleanupTestCase; init clears its requests so each
    // test counts only its own.
    ScriptedUi* m_ui = nullptr;

    // Writes base.dvp with the destination every test starts from, then applies edit, so a test
    // states only what differs. IsDirty is cleared after Read so that a later true can only come
    // from the dialog.
    void loadProfile(const std::function<void(cParameters&)>& edit = {})
    {
        const QString path = m_files.writeProfile("base.dvp", [&](cParameters& p) {
            p.DestDrive = "S:";
            p.DestDirectory = "\\Backup\\";
            if (edit)
                edit(p);
        });
        QVERIFY(!path.isEmpty());
        QVERIFY(Parameters.Read(path));
        Parameters.IsDirty = false;
    }

    // Shown and waited for so that mouse clicks, key clicks and focus checks reach a mapped
    // window; a window that is not exposed only warns.
    std::unique_ptr<TDestinationDlg> open()
    {
        auto dlg = std::make_unique<TDestinationDlg>();
        dlg->show();
        if (!QTest::qWaitForWindowExposed(dlg.get()))
            qWarning("dialog not exposed");
        return dlg;
    }

private slots:
    void initTestCase()
    {
        m_files.makeFolder();
        const QString dest = TestEnvironment::home() + QStringLiteral("/dest");
        for (const char* d : {"Backup/Mon", "Other"})
            QVERIFY(QDir().mkpath(dest + '/' + d));
        // C: maps to the host root; S: maps to the dest folder with the label BACKUP, which the
        // disk dialog's Read button later takes.
        DriveTable::instance().setEntries({entry("C:", "/"), entry("S:", dest, "BACKUP")});
        IniFileName = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/Dorvan7.ini"));
        m_ui = new ScriptedUi;
    }
    void cleanupTestCase() { delete m_ui; }
    void init() { m_ui->clear(); }

    void shownWithTheProfile()
    {
        loadProfile([](cParameters& p) { p.VariationMode = vmEvenOdd; });
        auto dlg = open();
        QCOMPARE(dlg->windowTitle().left(14), QStringLiteral("Destination - "));
        QCOMPARE(dlg->DriveEdt->text(), QStringLiteral("S:"));
        QCOMPARE(dlg->DriveLst->Selection(), QStringLiteral("S:"));
        QCOMPARE(dlg->DirectoryTvw->GetSelection(), QStringLiteral("\\Backup\\"));
        // Seven variation modes are offered, and vmEvenOdd shows as Even / odd.
        QCOMPARE(dlg->VariationCbo->count(), 7);
        QCOMPARE(dlg->VariationCbo->currentText(), QStringLiteral("Even / odd"));
        // A folder picked in the tree goes to the edit.
        dlg->DirectoryTvw->setCurrentIndex(dlg->DirectoryTvw->Model()->FindPath("\\Other\\"));
        QCOMPARE(dlg->DirectoryEdt->text(), QStringLiteral("\\Other\\"));
        dlg->reject();
    }

    void editedProfileEqualsOneWrittenFieldByField()
    {
        loadProfile();
        auto dlg = open();
        // Lower case without a colon, and a folder without backslashes: the expected profile holds
        // S: and \Other\, so OK stores both in that form.
        dlg->DriveEdt->setText("s");
        dlg->DirectoryEdt->setText("Other");
        // Index 2 is stored as vmDayOfWeek, as the expected profile shows.
        dlg->VariationCbo->setCurrentIndex(2);
        dlg->ExecDialog = [](QDialog& d) {
            // The cast holds because the Disk button is the only thing here that runs this hook.
            auto& disk = static_cast<TDiskDlg&>(d);
            disk.show();
            disk.CheckLabelChk->setChecked(true);
            disk.CheckLabelEdt->setText("BACKUP");
            disk.EjectDiskChk->setChecked(true);
            QTest::mouseClick(disk.OKBtn, Qt::LeftButton);
            return disk.result();
        };
        QTest::mouseClick(dlg->DiskBtn, Qt::LeftButton);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The dialog is destroyed first. Comparing a written file with one made from the expected
        // fields checks every field at once, including those the dialog should leave alone.
        dlg.reset();
        QVERIFY(Parameters.IsDirty);
        QVERIFY(Parameters.Write(m_files.win("edited.dvp")));
        QVERIFY(!m_files
                     .writeProfile("expected.dvp",
                                   [](cParameters& p) {
                                       p.DestDrive = "S:";
                                       p.DestDirectory = "\\Other\\";
                                       p.VariationMode = vmDayOfWeek;
                                       p.CheckLabel = "BACKUP";
                                       p.EjectDisk = true;
                                   })
                     .isEmpty());
        QCOMPARE(TestEnvironment::readFile(m_files.m_dir + "/edited.dvp"),
                 TestEnvironment::readFile(m_files.m_dir + "/expected.dvp"));
    }

    void cancelChangesNothing()
    {
        loadProfile([](cParameters& p) { p.VariationMode = vmGenerations; });
        // Read before the dialog opens, so that equal bytes at the end show the profile is as it
        // was loaded.
        const QByteArray before = TestEnvironment::readFile(m_files.m_dir + "/base.dvp");
        auto dlg = open();
        dlg->DriveEdt->setText("C:");
        dlg->DirectoryEdt->setText("\\Other\\");
        dlg->VariationCbo->setCurrentIndex(0);
        // The disk dialog cancelled as well.
        dlg->ExecDialog = [](QDialog& d) {
            static_cast<TDiskDlg&>(d).EjectDiskChk->setChecked(true);
            d.reject();
            return d.result();
        };
        // The disk dialog, rejected with Eject ticked, must leave EjectDisk unchanged, and Escape
        // then rejects the destination dialog.
        dlg->DiskBtnClick();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        dlg.reset();
        QVERIFY(!Parameters.IsDirty);
        // Written over base.dvp. Identical bytes show that neither cancelled dialog changed any
        // field, and IsDirty stayed false.
        QVERIFY(Parameters.Write(m_files.win("base.dvp")));
        QCOMPARE(TestEnvironment::readFile(m_files.m_dir + "/base.dvp"), before);
    }

    void checkOnOk_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("driveRed");
        QTest::addColumn<bool>("directoryRed");
        // Each row gives the drive and folder text and which edits should turn red (#ff0000). 1:
        // and the network path fail as drives, | and < fail in a folder name, and the variables
        // %FIXED_DRIVE_1% and %DAY% pass.
        QTest::newRow("both bad") << "1:"
                                  << "\\a|b\\" << true << true;
        QTest::newRow("drive bad") << "\\\\srv"
                                   << "\\Backup\\" << true << false;
        QTest::newRow("directory bad") << "S:"
                                       << "\\a<b\\" << false << true;
        QTest::newRow("variables") << "%FIXED_DRIVE_1%"
                                   << "\\Backup\\%DAY%\\" << false << false;
    }
    void checkOnOk()
    {
        QFETCH(QString, drive);
        QFETCH(QString, directory);
        QFETCH(bool, driveRed);
        QFETCH(bool, directoryRed);
        loadProfile();
        auto dlg = open();
        dlg->DriveEdt->setText(drive);
        dlg->DirectoryEdt->setText(directory);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        const bool bad = driveRed || directoryRed;
        // Any red field keeps the dialog open; otherwise OK accepts it.
        QCOMPARE(dlg->result() == QDialog::Accepted, !bad);
        QCOMPARE(dlg->DriveEdt->styleSheet().contains("#ff0000"), driveRed);
        QCOMPARE(dlg->DirectoryEdt->styleSheet().contains("#ff0000"), directoryRed);
        // A single MISSINGSPECS message however many fields are bad, and none when all pass.
        QCOMPARE(m_ui->requests().size(), bad ? 1 : 0);
        if (bad) {
            QCOMPARE(m_ui->requests().at(0).key, QStringLiteral("MISSINGSPECS"));
            // The focus is on the last invalid field.
            QCOMPARE(QApplication::focusWidget(), directoryRed ? dlg->DirectoryEdt : dlg->DriveEdt);
        }
        dlg->reject();
    }

    void optionsOpenOnTheDirectoryPage()
    {
        loadProfile();
        auto dlg = open();
        int opened = 0;
        // Replaced so that no options window opens; the check runs inside it because
        // OverrideOptionsPage and ThisOptionsPage must be set before it is called.
        dlg->OpenOptions = [&] {
            ++opened;
            QVERIFY(OverrideOptionsPage);
            QCOMPARE(ThisOptionsPage, 16);
        };
        QTest::mouseClick(dlg->OptionsBtn, Qt::LeftButton);
        QCOMPARE(opened, 1);
        // The flag is global, so it is reset to keep later tests from opening options on a forced
        // page.
        OverrideOptionsPage = false;
        dlg->reject();
    }

    void diskDialog()
    {
        loadProfile([](cParameters& p) { p.OfferFormat = true; });
        // Opened on a variable as the drive, which no fixed drive in this table stands behind, so
        // Read finds no label.
        auto disk = std::make_unique<TDiskDlg>("%FIXED_DRIVE_1%");
        disk->show();
        QCOMPARE(disk->windowTitle().left(7), QStringLiteral("Disk - "));
        QVERIFY(!disk->CheckLabelChk->isChecked());
        // With the label check off, its edit and its buttons are all disabled.
        for (QWidget* w :
             std::initializer_list<QWidget*>{disk->CheckLabelEdt, disk->ReadBtn, disk->DayOfWeekBtn, disk->VerifyBtn})
            QVERIFY(!w->isEnabled());
        // Formatting is not offered here: shown as the profile has it, disabled, with a hint.
        QVERIFY(disk->OfferFormatChk->isChecked());
        QVERIFY(!disk->OfferFormatChk->isEnabled());
        QVERIFY(!disk->OfferFormatChk->toolTip().isEmpty());

        QTest::mouseClick(disk->CheckLabelChk, Qt::LeftButton);
        QVERIFY(disk->ReadBtn->isEnabled());
        QVERIFY(disk->DayOfWeekBtn->isEnabled());
        // Verify stays disabled while the edit is empty; it is enabled once Read has filled in
        // BACKUP.
        QVERIFY(!disk->VerifyBtn->isEnabled());

        // "Read" takes the destination drive's label.
        QTest::mouseClick(disk->ReadBtn, Qt::LeftButton);
        QCOMPARE(disk->CheckLabelEdt->text(), QString()); // no fixed drive behind the variable
        // A second dialog on s, the drive with a label, is worked through its slots without being
        // shown.
        auto fromS = std::make_unique<TDiskDlg>("s");
        fromS->CheckLabelChk->setChecked(true);
        fromS->ReadBtnClick();
        QCOMPARE(fromS->CheckLabelEdt->text(), QStringLiteral("BACKUP"));
        QVERIFY(fromS->VerifyBtn->isEnabled());
        fromS->VerifyBtnClick();
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().at(0).text, QStringLiteral("The label to be checked for is:\r\rBACKUP"));

        disk->CheckLabelEdt->setText("Disk-");
        // The cursor sits after Disk, so the button inserts %DAYOFWEEK% there and not at the end.
        disk->CheckLabelEdt->setCursorPosition(4);
        QTest::mouseClick(disk->DayOfWeekBtn, Qt::LeftButton);
        QCOMPARE(disk->CheckLabelEdt->text(), QStringLiteral("Disk%DAYOFWEEK%-"));

        // Unticked, the label is not stored even though the edit holds one.
        QTest::mouseClick(disk->CheckLabelChk, Qt::LeftButton);
        QTest::mouseClick(disk->OKBtn, Qt::LeftButton);
        // Checked after the dialog is gone. OK with the box unticked stores an empty label, keeps
        // OfferFormat as the profile had it, and marks the profile dirty.
        disk.reset();
        QCOMPARE(Parameters.CheckLabel, QString());
        QVERIFY(Parameters.OfferFormat);
        QVERIFY(Parameters.IsDirty);
    }
};

DORVAN_GUI_TEST_MAIN(TestDestinationDlg)
#include "tst_destinationdlg.moc"
