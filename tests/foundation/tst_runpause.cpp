#include "foundation/RunPause.h"
#include "foundation/RunState.h"

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// The run's one wait ends at a stop or a request to end the program, both set by an event
// handler that runs while the run waits (the stop window, the tray's Cancel, a signal), and does
// not begin once either is set. A wait of ten minutes stands for the long ones (a slow-down, the
// pause entries of the commands, the tries that set a copy's times).
class TestRunPause : public QObject
{
    Q_OBJECT

    static constexpr qint32 TenMinutes = 600000;
    // Far below the wait, far above the fraction of a second it takes to notice the flag.
    static constexpr qint64 Bound = 10000;

private slots:
    void cleanup() { fStop = fTerminate = false; }

    void endsAtAFlagSetWhileItWaits_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("stop") << false;
        QTest::newRow("request to end the program") << true;
    }
    void endsAtAFlagSetWhileItWaits()
    {
        QFETCH(bool, terminate);
        QTimer::singleShot(0, [terminate] { (terminate ? fTerminate : fStop) = true; });
        QElapsedTimer waited;
        waited.start();
        RunPause(TenMinutes);
        QVERIFY2(waited.elapsed() < Bound, qPrintable(QString::number(waited.elapsed())));
    }

    // Stopped before it begins, it waits for nothing: no event runs.
    void beginsNotWhenStopped()
    {
        fStop = true;
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        RunPause(TenMinutes);
        QVERIFY(!ran);
    }
};

DORVAN_TEST_MAIN(TestRunPause)
#include "tst_runpause.moc"
