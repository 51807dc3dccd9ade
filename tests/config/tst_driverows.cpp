#include "config/DriveRows.h"
#include "platform/DriveTable.h"
#include "platform/IniFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QTest>

namespace {

DriveEntry entry(const QString& drive, const QString& root, bool volume = false)
{
    DriveEntry e;
    e.drive = drive;
    e.hostRoot = root;
    e.volume = volume;
    return e;
}

QStringList drivesOf(const TDriveRows& rows)
{
    QStringList out;
    for (const DriveRow& r : rows.Rows)
        out << r.drive;
    return out;
}

} // namespace

// The rows of a drive picker: order of the blocks, what a row shows, the drives added by hand.
class TestDriveRows : public QObject
{
    Q_OBJECT

    QString m_base;
    QString m_ini; // Windows path of a settings file

private slots:
    void initTestCase()
    {
        m_base = TestEnvironment::home() + QStringLiteral("/drives");
        for (const char* d : {"c", "d", "g", "nas", "usb", "sys"})
            QDir().mkpath(m_base + '/' + d);
        // The mount table knows the root only: the volume of E: is not mounted.
        TestEnvironment::writeFile(m_base + "/sys/mountinfo", "1 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        DriveTable::SystemPaths paths;
        paths.mountInfo = m_base + "/sys/mountinfo";
        paths.byLabel = m_base + "/sys/by-label";
        paths.byUuid = m_base + "/sys/by-uuid";
        paths.gvfs.clear();
        DriveTable::instance().setSystemPaths(paths);
        DriveTable::instance().setEntries({entry("G:", m_base + "/g"), entry("C:", m_base + "/c"),
                                           entry("\\\\NAS\\SHARE", m_base + "/nas"), entry("D:", m_base + "/d"),
                                           entry("E:", m_base + "/usb", true)});
        m_ini = TestEnvironment::win(m_base + "/c/Dorvan7.ini");
    }

    void blocksInTheirOrder()
    {
        TDriveRows rows;
        rows.DrillDepth = 3;
        rows.ManualDrives = {"\\\\SRV\\X", "Q:"};
        rows.BuildList();
        QCOMPARE(drivesOf(rows), QStringList({"C:", "D:", "E:", "G:", "\\\\NAS\\SHARE", "\\\\SRV\\X", "Q:", "*"}));
        QCOMPARE(rows.nLocal, 4);
        QCOMPARE(rows.nRemote, 5);
        QCOMPARE(rows.nBrowse, 7);
        QCOMPARE(rows.Rows.at(0).type, int(dtFixed));
        QCOMPARE(rows.Rows.at(4).type, int(dtRemote));
        QCOMPARE(rows.Rows.at(6).type, int(dtRemovable)); // a letter without a drive
        // The unplugged volume is not ready, never an empty drive.
        QVERIFY(rows.Rows.at(2).notReady);
        QVERIFY(!rows.Rows.at(1).notReady);

        // Without network browsing the shares are left out.
        rows.DrillDepth = 0;
        rows.ManualDrives.clear();
        rows.BuildList();
        QCOMPARE(drivesOf(rows), QStringList({"C:", "D:", "E:", "G:", "*"}));
        QCOMPARE(rows.nLocal, rows.nRemote);
        QCOMPARE(rows.nRemote, rows.nBrowse);
    }

    void volumeInformation()
    {
        TDriveRows rows;
        rows.ShowVolumeInformation = true;
        rows.BuildList();
        // An unlabelled volume shows "[]"; the file system is the one that holds the folder.
        QCOMPARE(rows.Rows.at(0).label, QStringLiteral("[]"));
        QCOMPARE(rows.Rows.at(0).system, QStringLiteral("ext4"));
        QCOMPARE(rows.Rows.at(2).label, QString()); // E: is not mounted
    }

    void findRowFallsBack()
    {
        TDriveRows rows;
        rows.BuildList();
        QCOMPARE(rows.FindRow("g:"), 3);
        QCOMPARE(rows.FindRow("Z:"), 0); // "C:"
        QCOMPARE(rows.FindRow(""), 0);
        // Without a "C:" row there is no row.
        rows.Rows.removeFirst();
        --rows.nLocal;
        --rows.nRemote;
        --rows.nBrowse;
        QCOMPARE(rows.FindRow("Z:"), -1);
        QCOMPARE(rows.FindRow("*"), -1); // the browse row is no drive
    }

    void addDrive_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letter") << "x:" << true;
        QTest::newRow("share") << "\\\\srv\\x" << true;
        QTest::newRow("folder in a share") << "\\\\srv\\x\\sub" << true;
        QTest::newRow("computer alone") << "\\\\srv" << false;
        QTest::newRow("no computer") << "\\\\\\x" << false;
        QTest::newRow("digit") << "1:" << false;
        QTest::newRow("letter without colon") << "x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addDrive()
    {
        QFETCH(QString, drive);
        QFETCH(bool, valid);
        TDriveRows rows;
        rows.BuildList();
        const int before = rows.count();
        const int row = rows.AddDrive(drive);
        QCOMPARE(row >= 0, valid);
        QCOMPARE(rows.count(), before + (valid ? 1 : 0));
        if (valid) {
            QCOMPARE(rows.Rows.at(row).drive, drive.toUpper());
            QCOMPARE(rows.Rows.at(row).text, drive);
            QCOMPARE(rows.ManualDrives, QStringList{drive.toUpper()});
        }
    }

    void addDriveKeepsNewestFive()
    {
        TDriveRows rows;
        rows.BuildList();
        for (const char* d : {"P:", "Q:", "R:", "S:", "T:"})
            rows.AddDrive(d);
        rows.AddDrive("t:"); // already the newest: one entry
        QCOMPARE(rows.ManualDrives, QStringList({"T:", "S:", "R:", "Q:", "P:"}));
        rows.AddDrive("U:");
        QCOMPARE(rows.ManualDrives, QStringList({"U:", "T:", "S:", "R:", "Q:"}));
        rows.AddDrive("R:");
        QCOMPARE(rows.ManualDrives, QStringList({"R:", "U:", "T:", "S:", "Q:"}));
        // "C:" is local and can be added by hand as well: a second row.
        const int row = rows.AddDrive("C:");
        QCOMPARE(row, rows.nRemote);
        QCOMPARE(drivesOf(rows).count("C:"), 2);
        QCOMPARE(rows.nBrowse, rows.nRemote + 5);
        QCOMPARE(rows.Rows.last().drive, QStringLiteral("*"));

        rows.RemoveManualDrives();
        QVERIFY(rows.ManualDrives.isEmpty());
        QCOMPARE(rows.nBrowse, rows.nRemote);
        QCOMPARE(rows.count(), rows.nBrowse + 1);
    }

    void iniRoundTrip()
    {
        IniFile ini(m_ini);
        QCOMPARE(ini.writeInteger("Drive Lists", "SrcCount", 2), 0u);
        QCOMPARE(ini.writeString("Drive Lists", "Src1", "\\\\SRV\\X"), 0u);
        QCOMPARE(ini.writeString("Drive Lists", "Dest1", "Y:"), 0u);
        // A count above the entries reads the missing one as empty.
        QCOMPARE(DriveRows::ReadIni(m_ini, "Drive Lists", "Src"), QStringList({"\\\\SRV\\X", ""}));
        QCOMPARE(DriveRows::ReadIni(m_ini, "Drive Lists", "Profiles"), QStringList());

        DriveRows::WriteIni(m_ini, "Drive Lists", "Src", {"A:", "B:"});
        DriveRows::WriteIni(m_ini, "Drive Lists", "Src", {"C:"});
        QCOMPARE(DriveRows::ReadIni(m_ini, "Drive Lists", "Src"), QStringList({"C:"}));
        // Higher keys stay in the file; other prefixes are untouched.
        QCOMPARE(IniFile(m_ini).readString("Drive Lists", "Src2", "-"), QStringLiteral("B:"));
        QCOMPARE(DriveRows::ReadIni(m_ini, "Drive Lists", "Dest"), QStringList());
        QCOMPARE(IniFile(m_ini).readString("Drive Lists", "Dest1", "-"), QStringLiteral("Y:"));
    }
};

DORVAN_TEST_MAIN(TestDriveRows)
#include "tst_driverows.moc"
