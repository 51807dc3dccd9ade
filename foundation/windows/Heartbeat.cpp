/*
 * A precise timer toggles the label's visibility every IntervalMs until Terminate stops it.
 */
#include "foundation/windows/Heartbeat.h"

cHeartbeatThread::cHeartbeatThread(QLabel* ALbl, QObject* parent) : QObject(parent), Lbl(ALbl)
{
    m_timer.setInterval(IntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &cHeartbeatThread::UpdateLabel);
    m_timer.start();
}

void cHeartbeatThread::Terminate()
{
    m_timer.stop();
}

void cHeartbeatThread::UpdateLabel()
{
    // The QPointer becomes null once the label is destroyed, so later ticks do nothing.
    if (Lbl)
        Lbl->setVisible(Lbl->isHidden());
}
