#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

// The change monitor's watchers: one thread per watched folder waits for the kernel's change
// notifications (inotify) and sets `NotifyHit`; the main window's monitor timer takes the hit
// and starts a run. Nothing here polls: a watcher sleeps until the kernel reports a change or
// it is told to stop.

class TNotifyThread;

// Set by the watchers, inside `NotifyCS`; the monitor reads it without the lock and clears it
// inside it.
extern std::atomic<bool> NotifyHit;
extern QMutex NotifyCS;
// The running watchers; touched only on the user-interface thread. Clearing it stops and frees
// every watcher.
extern std::vector<std::unique_ptr<TNotifyThread>> NotifyList;

class TNotifyThread : public QThread
{
    Q_OBJECT

public:
    // Starts watching `ADirectory` (a Windows path) at once, with its sub-folders when
    // `ASubTree`; `ANotifyFilter` is Windows' change-notification filter (file names, folder
    // names, attributes, last write, security).
    TNotifyThread(const QString& ADirectory, bool ASubTree, quint32 ANotifyFilter);
    // Signals the stop event and waits until the thread has ended.
    ~TNotifyThread() override;

    const QString& Directory() const { return m_directory; }
    bool SubTree() const { return m_subTree; }
    quint32 NotifyFilter() const { return m_filter; }

    // Blocks until the watches are in place or the thread has given up (tests; the program
    // never needs to wait). True when the folder is being watched.
    bool waitUntilWatching();
    // The number of folders watched now, and of reads of the kernel's events so far (tests).
    int watchedFolders() const { return m_watchCount.load(); }
    int readCount() const { return m_readCount.load(); }

protected:
    void run() override;

private:
    void announce(bool watching);

    QString m_directory;
    QString m_hostPath;
    bool m_subTree;
    quint32 m_filter;
    int m_killEvent = -1; // an eventfd, polled with the inotify descriptor
    std::atomic<int> m_watchCount{0};
    std::atomic<int> m_readCount{0};
    QMutex m_startLock;
    QWaitCondition m_startedCondition;
    bool m_started = false;
    bool m_watching = false;
};

// The inotify events for a Windows notification filter.
quint32 InotifyMaskOf(quint32 notifyFilter);
