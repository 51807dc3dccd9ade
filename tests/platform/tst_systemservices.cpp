/*
 * Checks the host power control and ejector, the mapping of system bus error names to Windows
 * error codes, and the fakes that other tests install. With no system bus present, the host
 * objects answer NotSupported or NotReady. Each fake is installed with setInstance. The checks
 * after each scope show that instance() points back to host() once the fake is destroyed.
 */
#include "platform/Ejector.h"
#include "platform/PowerControl.h"
#include "platform/SystemBus.h"
#include "platform/WinError.h"
#include "support/TestEnvironment.h"

// The host's power control and ejector, and the fakes that stand in for them in every other
// test. The test environment has no system bus, so the real calls can only fail.
class TestSystemServices : public QObject
{
    Q_OBJECT
private slots:
    void hostCallsCannotReachTheSystem();
    void errorNames_data();
    void errorNames();
    void fakesRecordAndAnswer();
};

void TestSystemServices::hostCallsCannotReachTheSystem()
{
    // Both calls fail with NotSupported, and the failed block leaves isShutdownBlocked false.
    QCOMPARE(PowerControl::host().exitSession(PowerControl::Action::ShutDown), WinError::NotSupported);
    QCOMPARE(PowerControl::host().blockShutdown(QStringLiteral("A run is being executed.")), WinError::NotSupported);
    QVERIFY(!PowerControl::host().isShutdownBlocked());
    // The home folder is not a mount point, so the eject is refused with NotReady.
    QCOMPARE(Ejector::host().eject(TestEnvironment::home()), WinError::NotReady); // not a mount point
}

void TestSystemServices::errorNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("code");
    // An unknown service maps to NotSupported, and an authorization refusal from either service
    // maps to PrivilegeNotHeld; a generic failure name such as the last row's maps to GenFailure.
    QTest::newRow("no service") << "org.freedesktop.DBus.Error.ServiceUnknown" << WinError::NotSupported;
    QTest::newRow("polkit refused") << "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"
                                    << WinError::PrivilegeNotHeld;
    QTest::newRow("udisks refused") << "org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"
                                    << WinError::PrivilegeNotHeld;
    QTest::newRow("in use") << "org.freedesktop.UDisks2.Error.DeviceBusy" << WinError::Busy;
    QTest::newRow("other") << "org.freedesktop.UDisks2.Error.Failed" << WinError::GenFailure;
}

void TestSystemServices::errorNames()
{
    QFETCH(QString, name);
    QFETCH(quint32, code);
    QCOMPARE(SystemBus::codeForError(name), code);
}

void TestSystemServices::fakesRecordAndAnswer()
{
    {
        FakePowerControl power;
        PowerControl::setInstance(&power);
        // The scripted code comes back from exitSession, while blockShutdown still reports Success
        // and records its reason.
        power.script(WinError::PrivilegeNotHeld);
        QCOMPARE(PowerControl::instance().exitSession(PowerControl::Action::Restart), WinError::PrivilegeNotHeld);
        QCOMPARE(PowerControl::instance().blockShutdown("why"), WinError::Success);
        QVERIFY(power.isShutdownBlocked());
        QCOMPARE(power.blockReason, QStringLiteral("why"));
        PowerControl::instance().unblockShutdown();
        QVERIFY(!power.isShutdownBlocked());
        // All three calls are recorded, and the first one keeps the action it was given.
        QCOMPARE(power.calls.size(), 3);
        QCOMPARE(power.calls.at(0).action, PowerControl::Action::Restart);
    }
    QCOMPARE(&PowerControl::instance(), &PowerControl::host()); // the fake took itself out
    {
        FakeEjector ejector;
        Ejector::setInstance(&ejector);
        ejector.script(WinError::Busy);
        QCOMPARE(Ejector::instance().eject("/media/x"), WinError::Busy);
        QCOMPARE(ejector.calls, QStringList{"/media/x"});
    }
    QCOMPARE(&Ejector::instance(), &Ejector::host());
}

DORVAN_TEST_MAIN(TestSystemServices)
#include "tst_systemservices.moc"
