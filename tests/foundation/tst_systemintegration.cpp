/*
 * Tests opening documents, starting programs, showing folders, ending the session, blocking
 * shutdown, privileges, file security and ejecting, with every outside effect caught by fakes.
 * init puts a FakeProcessLauncher in place as the process launcher, creates a ScriptedUi that
 * records message boxes, and resets the open and show templates in Parameters.Programm. Power and
 * eject fakes are installed inside the tests that need them. Files live in a temporary folder
 * under the test home and are handed over in Windows form through win(). The tests check the
 * launcher's recorded calls and the recorded boxes.
 */
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "platform/DriveTable.h"
#include "platform/Ejector.h"
#include "platform/FakeProcessLauncher.h"
#include "platform/PowerControl.h"
#include "platform/Security.h"
#include "platform/WinError.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using TestEnvironment::win;

// Opening documents, starting programs and the file manager, ending the session, the shutdown
// block, file security and ejecting: programs, power and devices only through recording fakes.
class TestSystemIntegration : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // Records each open or start call and returns scripted outcomes.
    FakeProcessLauncher* m_launcher = nullptr;
    // Collects each message box the code would show, with its caption, text, buttons, help topic
    // and key.
    ScriptedUi* m_ui = nullptr;

    // Host path of an entry inside the temporary folder.
    QString host(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // Windows form of that folder with a trailing backslash, as the folder functions expect.
    QString winFolder(const QString& name) const { return win(host(name)) + QLatin1Char('\\'); }
    // Creates an empty file, then sets its mode with chmod so the bits are exact whatever the
    // umask is.
    void makeFile(const QString& name, mode_t mode = 0644)
    {
        QFile f(host(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(host(name)).constData(), mode), 0);
    }

private slots:
    void init();
    void cleanup();

    void openDocumentThroughAssociation();
    void documentWithoutAssociationOpensInDefaultProgram();
    void documentWithoutAssociationOrDefaultShowsBox();
    void failedStartShowsBoxUnlessSilent();
    void fileManager_data();
    void fileManager();
    void fileManagerTwoFolders_data();
    void fileManagerTwoFolders();
    void fileManagerMissingFolderAndBadPath();
    void explorerTemplateUsesDesktopFileManager();
    void missingOpenerReportedOnceByName();

    void winExit_data();
    void winExit();
    void shutdownBlockReason();
    void privileges();

    void compareAndTransferPermissions();
    void transferOwner();
    void securityErrorsNameTheFile();

    void ejectNeedsDriveLetterAndColon();
    void ejectReportsRealOutcome();
};

// Every test begins with a fresh folder, launcher and UI. Both open templates are empty, so no
// default program applies unless a test sets one, and the show template names two placeholders.
void TestSystemIntegration::init()
{
    m_dir = new QTemporaryDir(TestEnvironment::home() + QStringLiteral("/sys-XXXXXX"));
    m_launcher = new FakeProcessLauncher;
    // From here on, every open or start goes to the fake rather than to a real process.
    ProcessLauncher::setInstance(m_launcher);
    m_ui = new ScriptedUi;
    Parameters.Programm.pOpenA.clear();
    Parameters.Programm.pOpenB.clear();
    Parameters.Programm.pShowA = QStringLiteral("/usr/bin/fm");
    Parameters.Programm.pShowB = QStringLiteral("--open %1 %2");
}

// The drive table is cleared because some tests map drive letters into it.
void TestSystemIntegration::cleanup()
{
    delete m_ui;
    delete m_launcher;
    delete m_dir;
    DriveTable::instance().setEntries({});
}

// A document with an association is opened once with Kind::Open, using the host path rather than
// the Windows one.
void TestSystemIntegration::openDocumentThroughAssociation()
{
    makeFile("report.txt");
    MyShellExecute("Caption", win(host("report.txt")), true, "Topic");
    QCOMPARE(m_launcher->calls.size(), 1);
    QCOMPARE(m_launcher->calls.at(0).kind, FakeProcessLauncher::Kind::Open);
    QCOMPARE(m_launcher->calls.at(0).program, host("report.txt"));
    QVERIFY(m_ui->requests().isEmpty());
}

// The first open fails with NoAssociation. The second call then starts the default program, and
// each placeholder in the template becomes the whole path as a single argument, with the
// template's quotes removed.
void TestSystemIntegration::documentWithoutAssociationOpensInDefaultProgram()
{
    // A name that a shell would act on stays one literal argument.
    const QString name = QStringLiteral("a b $(touch x); \"q\".xyz");
    makeFile(name);
    Parameters.Programm.pOpenA = QStringLiteral("/usr/bin/viewer");
    Parameters.Programm.pOpenB = QStringLiteral("--view %1 \"--title=%1\"");
    m_launcher->script(ProcessLauncher::NoAssociation);
    MyShellExecute("Caption", win(host(name)), true, "Topic");
    QCOMPARE(m_launcher->calls.size(), 2);
    const FakeProcessLauncher::Call& start = m_launcher->calls.at(1);
    QCOMPARE(start.kind, FakeProcessLauncher::Kind::Start);
    QCOMPARE(start.program, QStringLiteral("/usr/bin/viewer"));
    QCOMPARE(start.arguments, QStringList({"--view", host(name), "--title=" + host(name)}));
    QVERIFY(m_ui->requests().isEmpty());
}

// The third argument is false, so after NoAssociation no default program is tried and an Ok and
// Help box reports the failure.
void TestSystemIntegration::documentWithoutAssociationOrDefaultShowsBox()
{
    makeFile("data.xyz");
    m_launcher->script(ProcessLauncher::NoAssociation);
    MyShellExecute("Caption", win(host("data.xyz")), false, "Topic");
    QCOMPARE(m_launcher->calls.size(), 1); // TryDefault off: no default program
    QCOMPARE(m_ui->requests().size(), 1);
    const ScriptedUi::Request& box = m_ui->requests().at(0);
    QCOMPARE(box.caption, QStringLiteral("Caption"));
    QCOMPARE(box.text, "Cannot open file\r\r  \"" + win(host("data.xyz")) + "\":\r\r" + GetErrorMessage(31));
    QCOMPARE(box.buttons, unsigned(UserInterface::Ok | UserInterface::Help));
    QCOMPARE(box.helpTopic, QStringLiteral("Topic"));
}

// A failed start returns -1. The box lists the command and its parameters, quoting "a b" because
// of its space and leaving %1 as written.
void TestSystemIntegration::failedStartShowsBoxUnlessSilent()
{
    m_launcher->script(WinError::FileNotFound);
    QCOMPARE(MyWinExec("Caption", "viewer", "prog", {"a b", "%1"}, "Topic", false), -1);
    QCOMPARE(m_ui->requests().size(), 1);
    QCOMPARE(m_ui->requests().at(0).text, "Cannot execute viewer:\r\rCommand:\tprog\rParameters:\t\"a b\" %1\r\r" +
                                              GetErrorMessage(WinError::FileNotFound));
    m_launcher->script(WinError::FileNotFound);
    // When silent is true the failure still returns -1 but shows no box, so the count stays at 1.
    QCOMPARE(MyWinExec("Caption", "", "prog", {}, "", true), -1);
    QCOMPARE(m_ui->requests().size(), 1);
    // With nothing scripted the fake succeeds: the result is 0, the arguments pass through and no
    // working folder is set.
    QCOMPARE(MyWinExec("Caption", "", "prog", {"x"}, "", false), 0);
    QCOMPARE(m_launcher->calls.last().arguments, QStringList{"x"});
    QVERIFY(m_launcher->calls.last().workingDir.isEmpty());
}

void TestSystemIntegration::fileManager_data()
{
    QTest::addColumn<QString>("path");     // below the temporary folder
    QTest::addColumn<QString>("expected"); // the folder the file manager gets
    QTest::newRow("existing folder") << "a/b"
                                     << "a/b";
    // When the folder is gone, the nearest folder above it that still exists is shown.
    QTest::newRow("deleted folder opens its parent") << "a/gone/deeper"
                                                     << "a";
}

void TestSystemIntegration::fileManager()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(host("a/b")));
    // The row data uses '/', so it is turned into backslashes to make a Windows path.
    ShowDirectoryInFileManager("Caption", winFolder(path).replace('/', '\\'), false);
    QCOMPARE(m_launcher->calls.size(), 1);
    QCOMPARE(m_launcher->calls.at(0).program, QStringLiteral("/usr/bin/fm"));
    // With one folder the unused %2 is dropped instead of being passed as an empty argument.
    QCOMPARE(m_launcher->calls.at(0).arguments, QStringList({"--open", host(expected)})); // "%2" removed
    QVERIFY(m_ui->requests().isEmpty());
}

void TestSystemIntegration::fileManagerTwoFolders_data()
{
    QTest::addColumn<QString>("pShowB");
    QTest::addColumn<int>("folders");
    // A template that names only %1 drops the second folder, and "/e, %1" splits into "/e," and
    // the path.
    QTest::newRow("template with the first folder only") << "/e, %1" << 1;
    QTest::newRow("template with both folders") << "--left=%1 --right=%2" << 2;
}

void TestSystemIntegration::fileManagerTwoFolders()
{
    QFETCH(QString, pShowB);
    QFETCH(int, folders);
    QVERIFY(QDir().mkpath(host("one")));
    QVERIFY(QDir().mkpath(host("two")));
    Parameters.Programm.pShowB = pShowB;
    ShowDirectoriesInFileManager("Caption", winFolder("one"), winFolder("two"), false);
    QCOMPARE(m_launcher->calls.size(), 1);
    const QStringList arguments = m_launcher->calls.at(0).arguments;
    QCOMPARE(arguments.join(' ').contains(host("one")), true);
    QCOMPARE(arguments.join(' ').contains(host("two")), folders == 2);
    if (folders == 1)
        QCOMPARE(arguments, QStringList({"/e,", host("one")}));
}

void TestSystemIntegration::fileManagerMissingFolderAndBadPath()
{
    // Q: maps to a folder that is never created, so nothing on the drive exists.
    DriveTable::instance().setEntries({{"Q:", host("drive-q"), {}, false, false, {}}});
    // Nothing exists up to the root of the drive: the box names the path given.
    ShowDirectoryInFileManager("Caption", "Q:\\x\\y\\", false);
    QCOMPARE(m_ui->requests().size(), 1);
    QCOMPARE(m_ui->requests().at(0).text, QStringLiteral("The directory\r\r  Q:\\x\\y\\\r\rdoes not exist."));
    ShowDirectoriesInFileManager("Caption", "Q:\\x\\", "Q:\\z\\", false);
    QCOMPARE(m_ui->requests().at(1).text,
             QStringLiteral("The directories\r\r  Q:\\x\\\r\rand\r\r  Q:\\z\\\r\rdo not exist."));
    // Text that is not a path at all gives a box with the key BADPATH instead of the not-exist
    // text.
    ShowDirectoryInFileManager("Caption", "no path", false);
    QCOMPARE(m_ui->requests().size(), 3);
    QCOMPARE(m_ui->requests().at(2).key, QStringLiteral("BADPATH"));
    // When silent is true, neither a bad path nor a missing folder shows a box, and nothing is
    // ever launched.
    ShowDirectoryInFileManager("Caption", "no path", true);
    ShowDirectoryInFileManager("Caption", "Q:\\x\\", true);
    QCOMPARE(m_ui->requests().size(), 3);
    QVERIFY(m_launcher->calls.isEmpty());
}

// An Explorer.exe template is not run. The folder is opened through the desktop association
// instead, as Kind::Open with the folder's host path.
void TestSystemIntegration::explorerTemplateUsesDesktopFileManager()
{
    QVERIFY(QDir().mkpath(host("f")));
    Parameters.Programm.pShowA = QStringLiteral("Explorer.exe");
    Parameters.Programm.pShowB = QStringLiteral("/e, %1");
    ShowDirectoryInFileManager("Caption", winFolder("f"), false);
    QCOMPARE(m_launcher->calls.size(), 1);
    QCOMPARE(m_launcher->calls.at(0).kind, FakeProcessLauncher::Kind::Open);
    QCOMPARE(m_launcher->calls.at(0).program, host("f"));
}

// Without the desktop's opener the box names it, never "General failure"; within one command it
// is reported once, however many documents the command opens; a default program still serves.
void TestSystemIntegration::missingOpenerReportedOnceByName()
{
    makeFile("a.txt");
    makeFile("b.txt");
    // Every launcher call without a script now fails with OpenerMissing.
    m_launcher->defaultResult = ProcessLauncher::OpenerMissing;
    {
        // While this scope lives, a missing opener is reported only once, so two documents give
        // one box.
        const MissingProgramReportScope once;
        MyShellExecute("Caption", win(host("a.txt")), true, "Topic");
        MyShellExecute("Caption", win(host("b.txt")), true, "Topic");
    }
    QCOMPARE(m_ui->requests().size(), 1);
    const QString text = m_ui->requests().at(0).text;
    QVERIFY2(text.contains(QLatin1String("xdg-open")) && !text.contains(QLatin1String("General failure")),
             qPrintable(text));
    MyShellExecute("Caption", win(host("a.txt")), true, "Topic");
    QCOMPARE(m_ui->requests().size(), 2); // a new command reports it again
    // Only the next call fails. Because an open template is now set, the default program serves
    // and no new box appears.
    m_launcher->defaultResult = 0;
    m_launcher->script(ProcessLauncher::OpenerMissing);
    Parameters.Programm.pOpenA = QStringLiteral("/usr/bin/viewer");
    Parameters.Programm.pOpenB = QStringLiteral("%1");
    MyShellExecute("Caption", win(host("b.txt")), true, "Topic");
    QCOMPARE(m_launcher->calls.last().program, QStringLiteral("/usr/bin/viewer"));
    QCOMPARE(m_launcher->calls.last().arguments, QStringList{host("b.txt")});
    QCOMPARE(m_ui->requests().size(), 2);
}

void TestSystemIntegration::winExit_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("action");
    // Only the log off, shut down and restart bits choose the action. Adding EWX_FORCE or
    // EWX_POWEROFF does not change it.
    QTest::newRow("log off") << EWX_LOGOFF << int(PowerControl::Action::LogOff);
    QTest::newRow("log off, forced") << (EWX_LOGOFF | EWX_FORCE) << int(PowerControl::Action::LogOff);
    QTest::newRow("shut down") << EWX_SHUTDOWN << int(PowerControl::Action::ShutDown);
    QTest::newRow("power off") << (EWX_SHUTDOWN | EWX_POWEROFF) << int(PowerControl::Action::ShutDown);
    QTest::newRow("restart") << (EWX_REBOOT | EWX_FORCE) << int(PowerControl::Action::Restart);
}

void TestSystemIntegration::winExit()
{
    QFETCH(quint32, flags);
    QFETCH(int, action);
    FakePowerControl power;
    PowerControl::setInstance(&power);
    QVERIFY(WinExit(flags));
    QCOMPARE(power.calls.size(), 1);
    QCOMPARE(int(power.calls.at(0).action), action);
    // A refusal from power control makes WinExit return false.
    power.script(WinError::PrivilegeNotHeld);
    QVERIFY(!WinExit(flags)); // a refusal is reported, never taken for success
}

// The block is set and cleared through power control with its reason text.
void TestSystemIntegration::shutdownBlockReason()
{
    FakePowerControl power;
    PowerControl::setInstance(&power);
    DoShutdownBlockReasonCreate("A run is being executed.");
    QVERIFY(power.isShutdownBlocked());
    QCOMPARE(power.blockReason, QStringLiteral("A run is being executed."));
    DoShutdownBlockReasonDestroy();
    QVERIFY(!power.isShutdownBlocked());
    // The program's own block must not stop its own shutdown after a run.
    DoShutdownBlockReasonCreate("A run is being executed.");
    QVERIFY(WinExit(EWX_SHUTDOWN));
    // The calls are Block, Unblock and Block from the steps above, and then WinExit's own Unblock
    // before Exit, so the program's block cannot hold up its own shutdown.
    QCOMPARE(power.calls.size(), 5);
    QCOMPARE(power.calls.at(3).kind, FakePowerControl::Kind::Unblock);
    QCOMPARE(power.calls.at(4).kind, FakePowerControl::Kind::Exit);
}

// The shutdown privilege is always held and enabled. The ownership, backup and restore privileges
// follow Security::hasPrivileges, and an unknown name fails and leaves the state at 0.
void TestSystemIntegration::privileges()
{
    quint32 state = 0;
    QVERIFY(GetPrivilege(SE_SHUTDOWN_NAME, state));
    QCOMPARE(state, SE_PRIVILEGE_ENABLED);
    const bool caps = Security::hasPrivileges();
    for (const QString& name : {SE_TAKE_OWNERSHIP_NAME, SE_BACKUP_NAME, SE_RESTORE_NAME}) {
        QCOMPARE(GetPrivilege(name, state), caps);
        QCOMPARE(state, caps ? SE_PRIVILEGE_ENABLED : 0u);
        QCOMPARE(SetPrivilege(name, true), caps);
        QCOMPARE(RestorePrivilege(name, state), caps);
    }
    QVERIFY(!GetPrivilege("SeDebugPrivilege", state));
    QCOMPARE(state, 0u);
}

// Modes 0640 and 0604 differ, so a successful compare reports codes 0 and not equal.
void TestSystemIntegration::compareAndTransferPermissions()
{
    makeFile("src", 0640);
    makeFile("dst", 0604);
    bool equal = true, second = false;
    quint32 code1 = 99, code2 = 99;
    QVERIFY(CompareSecurity(win(host("src")), win(host("dst")), equal, code1, code2));
    QCOMPARE(code1, 0u);
    QCOMPARE(code2, 0u);
    QVERIFY(!equal);
    // With both transfer flags false the call succeeds and reaches the second file but changes
    // nothing. Passing the permission flag then makes the modes equal.
    QCOMPARE(TransferSecurity(win(host("src")), win(host("dst")), false, false, second), 0u);
    QVERIFY(second);
    QVERIFY(CompareSecurity(win(host("src")), win(host("dst")), equal, code1, code2));
    QVERIFY(!equal); // nothing asked, nothing transferred
    QCOMPARE(TransferSecurity(win(host("src")), win(host("dst")), true, false, second), 0u);
    QVERIFY(CompareSecurity(win(host("src")), win(host("dst")), equal, code1, code2));
    QVERIFY(equal);
}

// The owner ids 4242 and 4343 are arbitrary values that no file here has, so a copied owner is
// easy to see.
void TestSystemIntegration::transferOwner()
{
    if (!Security::hasPrivileges())
        QSKIP("changing owners needs CAP_CHOWN and CAP_FOWNER");
    makeFile("src", 0600);
    makeFile("dst", 0600);
    QCOMPARE(::chown(QFile::encodeName(host("src")).constData(), 4242, 4343), 0);
    bool second = false;
    // Permissions alone leave the owner.
    QCOMPARE(TransferSecurity(win(host("src")), win(host("dst")), true, false, second), 0u);
    SecurityDescriptor d;
    QCOMPARE(Security::read(win(host("dst")), d), 0u);
    QCOMPARE(d.owner, ::getuid());
    // The owner flag copies both owner and group from the source.
    QCOMPARE(TransferSecurity(win(host("src")), win(host("dst")), false, true, second), 0u);
    QCOMPARE(Security::read(win(host("dst")), d), 0u);
    QCOMPARE(d.owner, 4242u);
    QCOMPARE(d.group, 4343u);
}

void TestSystemIntegration::securityErrorsNameTheFile()
{
    makeFile("exists");
    bool equal = true, second = true;
    quint32 code1 = 0, code2 = 0;
    // The error belongs to the first file, so code1 carries it and code2 stays 0.
    QVERIFY(!CompareSecurity(win(host("missing")), win(host("exists")), equal, code1, code2));
    QCOMPARE(code1, WinError::FileNotFound);
    QCOMPARE(code2, 0u);
    // second stays false when the source fails and becomes true when the failure is on the
    // destination, telling the caller which file the code names.
    QCOMPARE(TransferSecurity(win(host("missing")), win(host("exists")), true, true, second), WinError::FileNotFound);
    QVERIFY(!second);
    QCOMPARE(TransferSecurity(win(host("exists")), win(host("missing")), true, true, second), WinError::FileNotFound);
    QVERIFY(second);
}

// Eject needs a drive letter followed by a colon that the drive table maps. Each bad form fails
// with InvalidDrive before the ejector is called.
void TestSystemIntegration::ejectNeedsDriveLetterAndColon()
{
    FakeEjector ejector;
    Ejector::setInstance(&ejector);
    quint32 code = 0;
    QVERIFY(!EjectRemovableDisk("E", &code));
    QVERIFY(!EjectRemovableDisk("", &code));
    QVERIFY(!EjectRemovableDisk("Z:", &code)); // a letter no drive maps
    QCOMPARE(code, WinError::InvalidDrive);
    QVERIFY(ejector.calls.isEmpty());
}

void TestSystemIntegration::ejectReportsRealOutcome()
{
    // E: maps to a removable mount point.
    DriveTable::instance().setEntries({{"E:", "/media/ann/STICK", "STICK", true, false, {}}});
    FakeEjector ejector;
    Ejector::setInstance(&ejector);
    // A lowercase letter with a trailing path is accepted, and the ejector gets the mount point.
    QVERIFY(EjectRemovableDisk("e:\\backup\\"));
    QCOMPARE(ejector.calls, QStringList{"/media/ann/STICK"});
    // A busy device makes the call fail, and its code is passed back to the caller.
    ejector.script(WinError::Busy);
    quint32 code = 0;
    QVERIFY(!EjectRemovableDisk("E:", &code));
    QCOMPARE(code, WinError::Busy);
}

DORVAN_TEST_MAIN(TestSystemIntegration)
#include "tst_systemintegration.moc"
