#include "foundation/RunPause.h"

#include "foundation/RunState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

RunPauseFunction g_pause = nullptr;

// How often a wait looks whether the run was stopped. The flags are set by event handlers that
// run inside the wait's own loop; a short timer notices them.
constexpr qint64 StopCheckMs = 100;

bool stopped()
{
    return fStop || fTerminate;
}

} // namespace

void SetRunPause(RunPauseFunction pause)
{
    g_pause = pause;
}

void RunPause(qint32 Milliseconds)
{
    if (Milliseconds <= 0 || stopped())
        return;
    if (g_pause) {
        g_pause(Milliseconds);
        return;
    }
    if (!QCoreApplication::instance()) {
        QElapsedTimer timer;
        timer.start();
        while (!stopped() && timer.elapsed() < Milliseconds)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(StopCheckMs, Milliseconds - timer.elapsed())));
        return;
    }
    QEventLoop loop;
    QTimer check;
    check.setInterval(static_cast<int>(StopCheckMs));
    QObject::connect(&check, &QTimer::timeout, &loop, [&loop] {
        if (stopped())
            loop.quit();
    });
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
}
