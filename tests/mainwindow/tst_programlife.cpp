/*
 * Checks how the program starts and ends: where the settings file is placed by switches and
 * executable name, what shutdown writes and removes, which file the first showing opens and what
 * it arms afterwards, and how dropped folders and files become profile or batch entries. Tests
 * give the command line and executable path through the ProgramInfo overrides.
 * StartProgramSettings and EndProgramSettings are called in pairs, with the global Parameters and
 * IniFileName read between them. cleanup clears the overrides and closes the settings file after
 * every test.
 */
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "mainwindow/DroppedFiles.h"
#include "mainwindow/ProgramLife.h"
#include "mainwindow/StartupRules.h"
#include "platform/DriveTable.h"
#include "platform/IniFile.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"

#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Folder = SpecialFolders::Folder;

class TestProgramLife : public QObject
{
    Q_OBJECT

private:
    // Host folder used as the executable's folder; /ini2 and the portable name put the settings
    // file here.
    QString m_programDir;
    // Writes a default profile with the given run and tray flags into the test home and returns
    // its Windows-form path, or an empty string if writing fails.
    QString makeProfile(const QString& name, bool autoRun, bool tray, bool trayNotAtStart)
    {
        cParameters p;
        p.InitProfile();
        p.FillDefaultProfile();
        p.AutoRun = autoRun;
        p.TrayIcon1 = tray;
        p.TrayIcon2 = trayNotAtStart;
        const QString path = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/") + name);
        if (!p.Write(path))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        m_programDir = TestEnvironment::home() + QStringLiteral("/program");
        QDir().mkpath(m_programDir);
    }

    // Runs after every test, so each start sees the real command line and executable path again
    // and no settings file left open.
    void cleanup()
    {
        ProgramInfo::clearParametersOverride();
        ProgramInfo::setExecutablePathOverride(QString());
        CloseIniFile();
    }

    // Where the settings file lives, by the switches and the portable name.
    void settingsFolder_data()
    {
        // /ini3 and /ini2 each outrank /ini1, and switches match in any case. The two portable
        // rows show the name match is case-sensitive: Dorvan7portable is portable and creates
        // nothing, while dorvan7PORTABLE falls back to the common data folder.
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("expectedHostFolder");
        QTest::addColumn<bool>("created");
        const QString maker = QStringLiteral("/Talvek Development");
        const QString prog = TestEnvironment::home() + QStringLiteral("/program");
        QTest::newRow("no switch") << "dorvan7" << QStringList{}
                                   << SpecialFolders::hostPath(Folder::CommonAppData) + maker << true;
        QTest::newRow("/ini1") << "dorvan7" << QStringList{"/ini1"}
                               << SpecialFolders::hostPath(Folder::UserAppData) + maker << true;
        QTest::newRow("/INI2 in capitals") << "dorvan7" << QStringList{"/INI2"} << prog << true;
        QTest::newRow("/ini3") << "dorvan7" << QStringList{"/ini3"}
                               << SpecialFolders::hostPath(Folder::CommonDocuments) + maker << true;
        QTest::newRow("/ini3 beats /ini1") << "dorvan7" << QStringList{"/ini1", "/ini3"}
                                           << SpecialFolders::hostPath(Folder::CommonDocuments) + maker << true;
        QTest::newRow("/ini2 beats /ini1") << "dorvan7" << QStringList{"/ini1", "/ini2"} << prog << true;
        QTest::newRow("portable name") << "Dorvan7portable" << QStringList{} << prog << false;
        QTest::newRow("portable name in other case")
            << "dorvan7PORTABLE" << QStringList{} << SpecialFolders::hostPath(Folder::CommonAppData) + maker << true;
    }
    void settingsFolder()
    {
        QFETCH(QString, exeName);
        QFETCH(QStringList, params);
        QFETCH(QString, expectedHostFolder);
        QFETCH(bool, created);
        ScriptedUi ui;
        // A settings file left by an earlier row is removed first, so its existence afterwards
        // shows that this start created it.
        QFile::remove(expectedHostFolder + QStringLiteral("/Dorvan7.ini"));
        ProgramInfo::setExecutablePathOverride(m_programDir + QLatin1Char('/') + exeName);
        ProgramInfo::setParametersOverride(params);
        StartProgramSettings();
        // IniFileName is in Windows form: the translated host folder, a backslash, then the file
        // name.
        QCOMPARE(IniFileName, TestEnvironment::win(expectedHostFolder) + QStringLiteral("\\Dorvan7.ini"));
        // A portable program uses what is beside it and makes nothing.
        QCOMPARE(QFile::exists(expectedHostFolder + QStringLiteral("/Dorvan7.ini")), created);
        QVERIFY(TheIniFile() != nullptr);
        // The settings object starts as the new untitled profile comparing every file.
        QCOMPARE(Parameters.FileType, ftProfile);
        QVERIFY(Parameters.IsNew);
        QVERIFY(Parameters.CompareFiles.indexOf(QStringLiteral("*.*")) >= 0);
        EndProgramSettings();
    }

    // Shutdown writes the program-wide sections, the last file and the run counter, and removes
    // the temporary folder.
    void endWritesSectionsAndRemovesTemp()
    {
        ScriptedUi ui;
        ProgramInfo::setParametersOverride({});
        StartProgramSettings();
        // The temporary folder comes as a Windows path; toHost returning 0 means it translated to
        // a host folder that must already exist.
        const QString temp = MyGetTempPath(false);
        QVERIFY(!temp.isEmpty());
        QString tempHost;
        QVERIFY(DriveTable::instance().toHost(temp, tempHost) == 0);
        QVERIFY(QFileInfo(tempHost).isDir());
        // A file left inside means shutdown has to remove a folder that is not empty.
        QFile(tempHost + QStringLiteral("/left over")).open(QIODevice::WriteOnly);
        Parameters.Runs = 7;
        Parameters.Programm.pLastFile = QStringLiteral("C:\\x\\last.dvp");
        Parameters.TopFile[3] = QStringLiteral("C:\\x\\three.dvp");
        Parameters.OldFile[1] = QStringLiteral("C:\\x\\recent.dvp");
        Parameters.Programm.pShowInfo = true;
        // The name is kept before EndProgramSettings closes the settings file, which is then
        // opened on its own to read what was written.
        const QString ini = IniFileName;
        EndProgramSettings();
        QVERIFY(!QFileInfo::exists(tempHost));
        QVERIFY(TheIniFile() == nullptr);
        IniFile f(ini);
        QCOMPARE(f.readInteger(QStringLiteral("Use"), QStringLiteral("Runs"), 0), 7);
        QCOMPARE(f.readString(QStringLiteral("Program Options"), QStringLiteral("LastFile"), QString()),
                 QStringLiteral("C:\\x\\last.dvp"));
        QVERIFY(f.readSections().contains(QStringLiteral("Top Twelve")));
        QVERIFY(f.readSections().contains(QStringLiteral("Old Files")));
        // The next start reads them back.
        StartProgramSettings();
        QCOMPARE(Parameters.Runs, 7);
        QCOMPARE(Parameters.TopFile[3], QStringLiteral("C:\\x\\three.dvp"));
        QCOMPARE(Parameters.OldFile[1], QStringLiteral("C:\\x\\recent.dvp"));
        QVERIFY(Parameters.Programm.pShowInfo);
        EndProgramSettings();
    }

    // Which file the first showing opens and which timers it arms.
    void startupRules_data()
    {
        // Each row sets the held keys and the /MUTE switch, picks which profile the command line
        // names, and expects the file chosen and whether tray minimising and running after opening
        // are armed.
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("commandLineFile"); // "run", "tray", "trayNotAtStart", "missing", "invalid", ""
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QString>("opened"); // "command line", "last", ""
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("run");
        QTest::newRow("file runs after opening")
            << false << false << false << "run" << false << "command line" << false << true;
        QTest::newRow("Shift held: opened, no run")
            << false << true << false << "run" << false << "command line" << false << false;
        QTest::newRow("Ctrl held: nothing opened") << true << false << false << "run" << true << "" << false << false;
        QTest::newRow("mute: run armed") << false << false << true << "run" << false << "command line" << false << true;
        QTest::newRow("tray at start") << false << false << false << "tray" << false << "command line" << true << false;
        QTest::newRow("mute: no minimising")
            << false << false << true << "tray" << false << "command line" << false << false;
        QTest::newRow("tray but not at start")
            << false << false << false << "trayNotAtStart" << false << "command line" << false << false;
        QTest::newRow("missing file: nothing armed")
            << false << false << false << "missing" << false << "command line" << false << false;
        // A named file that cannot be used is never replaced by the last file.
        QTest::newRow("missing file, reopen on: last not opened")
            << false << false << false << "missing" << true << "command line" << false << false;
        QTest::newRow("invalid name, reopen on: last not opened")
            << false << false << true << "invalid" << true << "command line" << false << false;
        QTest::newRow("no file, reopen last") << false << false << false << "" << true << "last" << false << true;
        QTest::newRow("no file, no reopen") << false << false << false << "" << false << "" << false << false;
    }
    void startupRules()
    {
        QFETCH(bool, ctrl);
        QFETCH(bool, shift);
        QFETCH(bool, mute);
        QFETCH(QString, commandLineFile);
        QFETCH(bool, reopen);
        QFETCH(QString, opened);
        QFETCH(bool, tray);
        QFETCH(bool, run);
        ScriptedUi ui;
        // The three profiles differ only in their flags: run.dvp runs automatically, tray.dvp
        // minimises to the tray, and notatstart.dvp also carries the second tray flag.
        const QString runFile = makeProfile(QStringLiteral("run.dvp"), true, false, false);
        const QString trayFile = makeProfile(QStringLiteral("tray.dvp"), false, true, false);
        const QString notAtStartFile = makeProfile(QStringLiteral("notatstart.dvp"), false, true, true);
        QVERIFY(!runFile.isEmpty());
        QString file;
        // "missing" names a file that does not exist and "invalid" a name containing a character
        // Windows file names reject; both still go on the command line.
        if (commandLineFile == QLatin1String("run"))
            file = runFile;
        else if (commandLineFile == QLatin1String("tray"))
            file = trayFile;
        else if (commandLineFile == QLatin1String("trayNotAtStart"))
            file = notAtStartFile;
        else if (commandLineFile == QLatin1String("missing"))
            file = TestEnvironment::win(TestEnvironment::home() + QStringLiteral("/missing.dvp"));
        else if (commandLineFile == QLatin1String("invalid"))
            file = QStringLiteral("C:\\bad|name.dvp");
        QStringList params{QStringLiteral("/sync")};
        if (mute)
            params << QStringLiteral("/MUTE");
        if (!file.isEmpty())
            params << file;
        ProgramInfo::setParametersOverride(params);

        cParameters p;
        p.InitProfile();
        p.Programm.pReopen = reopen;
        // The last file is the run profile, so the reopen row both opens it and arms a run.
        p.Programm.pLastFile = runFile;
        bool fromCommandLine = false;
        // With Ctrl held no name comes back, even with reopen on. A file named on the command line
        // is returned as given, even missing or invalid, and the last file is used only when none
        // was named.
        const QString name = StartupFileName(ctrl, p, &fromCommandLine);
        if (opened.isEmpty())
            QVERIFY(name.isEmpty());
        else
            QCOMPARE(fromCommandLine, opened == QLatin1String("command line"));
        // ok is true only when a name came back and reading it as a profile succeeded, so missing
        // and invalid names give a name but ok false.
        const bool ok = !name.isEmpty() && p.Read(name);
        QCOMPARE(ok, !opened.isEmpty() && commandLineFile != QLatin1String("missing") &&
                         commandLineFile != QLatin1String("invalid"));
        if (opened == QLatin1String("command line"))
            QCOMPARE(name, file);
        // By the rows: a run is armed only for a read profile with AutoRun and without Shift, and
        // mute does not stop it; tray minimising needs the first tray flag without the second, and
        // mute prevents it; a failed read arms nothing.
        const cStartupAutomation armed = StartupAutomation(p, ok, mute, shift);
        QCOMPARE(armed.minimizeToTray, tray);
        QCOMPARE(armed.runAfterOpening, run);
    }

    // Dropped folders and files reach the right list of the profile, entries of a batch file.
    void dropsOnProfile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isDir");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entry");
        // Folders go to the search list without their drive, or without server and share, ending
        // in a star for sub-folders unless Shift is held; Ctrl sends them to the exclude list.
        // Files become *.ext, or their bare name with Shift, and *. when there is no extension.
        QTest::newRow("folder with sub-folders") << "D:\\Photos" << true << false << false << "search"
                                                 << "\\Photos\\*";
        QTest::newRow("folder alone with Shift") << "D:\\Photos" << true << true << false << "search"
                                                 << "\\Photos\\";
        QTest::newRow("folder excluded with Ctrl") << "D:\\Photos" << true << false << true << "excludeDirs"
                                                   << "\\Photos\\*";
        QTest::newRow("share folder") << "\\\\NAS\\SHARE\\Data\\Docs" << true << false << false << "search"
                                      << "\\Data\\Docs\\*";
        QTest::newRow("file by extension") << "E:\\Work\\report.docx" << false << false << false << "compare"
                                           << "*.docx";
        QTest::newRow("file by name with Shift") << "E:\\Work\\report.docx" << false << true << false << "compare"
                                                 << "report.docx";
        QTest::newRow("file excluded by name") << "E:\\Work\\report.docx" << false << true << true << "excludeFiles"
                                               << "report.docx";
        QTest::newRow("file without extension") << "E:\\Work\\README" << false << false << false << "compare"
                                                << "*.";
    }
    void dropsOnProfile()
    {
        QFETCH(QString, path);
        QFETCH(bool, isDir);
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(QString, list);
        QFETCH(QString, entry);
        cParameters p;
        p.InitProfile();
        p.IsNew = false;
        // Picks the list this row should grow, so its size can be compared before and after the
        // drop.
        const TMyStringList* target = list == QLatin1String("search")        ? &p.SearchDirectories
                                      : list == QLatin1String("excludeDirs") ? &p.ExcludeDirectories
                                      : list == QLatin1String("compare")     ? &p.CompareFiles
                                                                             : &p.ExcludeFiles;
        const qsizetype before = target->count();
        AddDroppedItems(p, {{path, isDir}}, shift, ctrl);
        QVERIFY(p.IsDirty);
        QCOMPARE(target->count(), before + 1);
        QVERIFY(target->indexOf(entry) >= 0);
        // Dropped again, with or without the sub-folder star, it adds nothing.
        AddDroppedItems(p, {{path, isDir}}, shift, ctrl);
        // The folder is dropped once more with Shift flipped, so the entry with and without the
        // star must count as the same.
        if (isDir)
            AddDroppedItems(p, {{path, isDir}}, !shift, ctrl);
        QCOMPARE(target->count(), before + 1);
    }

    void dropsOnBatch()
    {
        cParameters p;
        // Only daily.dvp is added; notes.txt and the upper-case LOUD.DVP are not. The entry is
        // split into drive, folder and profile name, and carries cmAlways.
        p.InitBatch();
        AddDroppedItems(p,
                        {{QStringLiteral("C:\\P\\daily.dvp"), false},
                         {QStringLiteral("C:\\P\\notes.txt"), false},
                         {QStringLiteral("C:\\P\\LOUD.DVP"), false}},
                        false, false);
        QCOMPARE(p.Batch.bProfiles.count(), 1);
        QCOMPARE(p.Batch.bDrives[0], QStringLiteral("C:"));
        QCOMPARE(p.Batch.bDirectories[0], QStringLiteral("\\P\\"));
        QCOMPARE(p.Batch.bProfiles[0], QStringLiteral("daily.dvp"));
        QCOMPARE(p.Batch.bProfiles.objects(0), qint32(cmAlways));
        QVERIFY(p.IsDirty);
        // No file open: nothing to add to, and nothing changed.
        cParameters none;
        // A settings object with an unknown file type has no list to take the drop.
        none.FileType = ftUnknown;
        AddDroppedItems(none, {{QStringLiteral("C:\\P"), true}}, false, false);
        QVERIFY(!none.IsDirty);
    }
};

DORVAN_TEST_MAIN(TestProgramLife)
#include "tst_programlife.moc"
