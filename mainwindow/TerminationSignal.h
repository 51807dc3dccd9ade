#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface thread (through a
// self-pipe), so that a request to end the program from outside closes it the normal way: the
// close query refuses during a run or an open configuration dialog and offers to save a changed
// file. SIGHUP (the terminal that started the program has closed) is such a request too: killed
// at once, a run would leave its log without an end and its temporary copies behind.
//
// The handlers are installed, and the three signals unblocked (a mask inherited from whoever
// started the program would keep them away for ever), when the object is made; a request that
// comes before `listen` waits in the pipe and is delivered once the event loop runs. One
// instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignal : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    // From now on a request is delivered as `requested` (the receivers are connected).
    void listen();

signals:
    void requested();

private:
    void readPipe();
    QSocketNotifier* m_notifier = nullptr;
};
