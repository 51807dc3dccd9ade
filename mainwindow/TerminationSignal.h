#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the user-interface thread (through a self-pipe),
// so that a request to end the program from outside closes it the normal way: the close query
// refuses during a run or an open configuration dialog and offers to save a changed file. One
// instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

signals:
    void requested();

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};
