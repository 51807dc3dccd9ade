#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

// The heartbeat of a run: the label blinks every 750 ms while the run goes on. A timer on the
// user-interface thread does what a thread synchronising with it would: the run lets pending
// events run often, and each time the interval has passed the label's visibility toggles.
// Created by the run driver just before the engine runs, deleted right after.
class cHeartbeatThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 750;

    // Starts at once. The label is not owned.
    explicit cHeartbeatThread(QLabel* ALbl, QObject* parent = nullptr);

    // Stops the blinking; the label keeps its current visibility.
    void Terminate();
    bool IsRunning() const { return m_timer.isActive(); }

    // Toggles the label's visibility.
    void UpdateLabel();

private:
    QPointer<QLabel> Lbl;
    QTimer m_timer;
};
