#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

// The change monitor's watchers: one thread per watched folder waits for the kernel's change
// notifications through a FolderWatch (the host layer's) and sets `NotifyHit`; the main window's
// monitor timer takes the hit and starts a run. Nothing here polls: a watcher sleeps until the
// kernel reports a change, the mount table changes, or it is told to stop, to arm again or to
// try the folders that the system's limit of watches left out.

class TNotifyThread;

// Set by the watchers, inside `NotifyCS`; the monitor reads it without the lock and clears it
// inside it.
extern std::atomic<bool> NotifyHit;
extern QMutex NotifyCS;
// The running watchers; touched only on the user-interface thread. Clearing it stops and frees
// every watcher.
extern std::vector<std::unique_ptr<TNotifyThread>> NotifyList;

// A file the program writes for itself, by the identity of its folder and its name.
struct cOwnFile
{
    FileIdentity folder;
    QByteArray name;
    bool operator==(const cOwnFile&) const = default;
};
// The files of `winPaths` (those whose folder exists) as the watchers know them.
std::vector<cOwnFile> OwnFilesOf(const QStringList& winPaths);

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

    // On the user-interface thread (the drive table is its own), at each tick of the monitor:
    // while the folder is not watched (it was removed, moved away, its drive went or another
    // file system was mounted on it), looks it up again and hands it to the thread, which
    // watches it and counts its return as a change. Returns the text to report when the folder
    // cannot be watched, once each time watching it stops; empty otherwise. While the system's
    // limit of watches leaves folders of its tree out, has the thread watch them once it
    // allows, and says so once each time folders come to be left out.
    QString keepArmed();
    // On the user-interface thread: the text to report when a read of the kernel's events
    // failed (its events were lost, and the tree was looked at again), once each time reads
    // begin to fail; empty otherwise.
    QString readFailure();
    // The files the program writes for itself (log, snapshot, profile, settings): their changes
    // and those of their temporary files start no run.
    void setOwnFiles(const std::vector<cOwnFile>& files);

    // Blocks until the thread has tried to watch the folder it was last given (tests; the
    // program never needs to wait). True when the folder is being watched.
    bool waitUntilWatching();
    // The number of folders watched now, and of reads of the kernel's events so far (tests).
    int watchedFolders() const { return m_watchCount.load(); }
    int readCount() const { return m_readCount.load(); }

protected:
    void run() override;

private:
    void wake();
    void armed(int err);
    void lost();

    QString m_directory;
    bool m_subTree;
    quint32 m_filter;
    bool m_foundAtStart = false; // set before the thread starts
    int m_killEvent = -1;        // an eventfd, polled with the inotify descriptor: stop or arm again
    std::atomic<int> m_watchCount{0};
    std::atomic<int> m_readCount{0};
    std::atomic<int> m_unwatched{0}; // folders the system's limit of watches leaves out
    std::atomic<int> m_readError{0}; // errno of a failed read of the events, not yet said

    // Guarded by m_lock.
    QMutex m_lock;
    QWaitCondition m_triedCondition;
    QByteArray m_pending; // the host folder to watch next; empty: none
    bool m_watching = false;
    bool m_trying = false; // the thread is watching the folder it took from m_pending
    bool m_stopping = false;
    std::atomic<bool> m_stop{false}; // set with m_stopping: ends a walk of the tree under way
    int m_failure = 0;               // errno of the last attempt that failed
    bool m_reported = false;         // the failure since watching stopped has been reported
    bool m_limitReported = false;    // the folders left out since all were watched have been reported
    bool m_retryUnwatched = false;   // the thread is to watch the folders left out if it can now
    int m_ticksToSkip = 0;           // user-interface thread only
    std::vector<cOwnFile> m_ownFiles;
    quint64 m_ownGeneration = 0;
};
