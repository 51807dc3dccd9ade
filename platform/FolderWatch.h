#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <functional>
#include <unordered_map>
#include <unordered_set>

class NotifyKernel;

// What counts as a change of a watched folder, in the terms of Windows' change notifications.
struct FolderWatchFilter
{
    bool fileNames = false;   // a file made, removed or renamed
    bool folderNames = false; // the same for a sub-folder
    bool lastWrite = false;   // a file written, or its last-write time set
    bool attributes = false;  // any change of a file's attributes, permissions or owner

    // Without the attributes, an attribute change counts only when it moved the last-write
    // time, told by the time each file had before.
    bool tracksTimes() const { return lastWrite && !attributes; }
};

// The inotify events a watch of a folder with `filter` asks for (its sub-folders' events too
// when `subTree`).
quint32 InotifyMaskOf(const FolderWatchFilter& filter, bool subTree);

// What the watch of an event's descriptor is to the watched folder.
enum class WatchRole
{
    None,  // no watch of this folder watch (one already dropped)
    Root,  // the watched folder
    Tree,  // a folder below it
    Above, // a folder above it, watched for the next name on its path
};

// What one event of the kernel means to a folder watch.
struct FolderEvent
{
    enum Kind
    {
        Ignore,
        Overflow,    // the kernel's queue overflowed: events were lost
        RootGone,    // the watched folder was removed, moved away or unmounted
        PathChanged, // its path may name another folder now
        WatchGone,   // the kernel dropped the watch of a folder below (it was removed)
        Entry,       // an event of an entry inside a watched folder: see below
    };
    Kind kind = Ignore;
    bool change = false;        // a change by the filter
    bool changeIfMoved = false; // an attribute change: a change when the last-write time moved
    bool learnTime = false;     // learn the file's last-write time now
    bool forgetTime = false;    // the file left the folder
    bool folderCame = false;    // a sub-folder made or moved in: watch its tree
    bool folderWent = false;    // a sub-folder moved away: drop the watches of its tree
};
// The meaning of the event `mask` with its entry `name` (empty for the folder itself) for a
// watch of `role`; `nameOnPath` is the name on the watched folder's path that a folder above it
// is watched for.
FolderEvent ClassifyFolderEvent(quint32 mask, const QByteArray& name, WatchRole role, const QByteArray& nameOnPath,
                                const FolderWatchFilter& filter, bool subTree);

// The watch of one folder, with its sub-folders when asked, through the kernel's change
// notifications: it follows folders made and removed below it, the names on its path, and
// file systems mounted on it, and tells what a batch of events means. Used by one thread.
class FolderWatch
{
public:
    // Entries whose changes are no changes (the program's own files): by the identity of the
    // folder and the name.
    using IgnoreName = std::function<bool(const FileIdentity& folder, const QByteArray& name)>;

    FolderWatch(const FolderWatchFilter& filter, bool subTree);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // A flag that its owner sets to end the watch: a walk of the tree under way stops at the
    // next folder, so that a thread that is told to end does not first walk a large tree.
    void setStop(const std::atomic<bool>* stop) { m_stop = stop; }

    // Takes an instance of the kernel when it has none: 0, or the errno (EMFILE: the user's
    // instances are all taken).
    int open();
    // The descriptor to poll for events; -1 without an instance.
    int descriptor() const { return m_fd; }

    // Watches the folder `path` (a link in its place is followed: the folder named is what
    // counts) and, for a sub-tree, every folder below it (links below it are never followed, as
    // the scan never descends them). 0, or the errno when even `path` could not be watched.
    int watch(const QByteArray& path);
    // Drops every watch.
    void clear();

    struct Outcome
    {
        bool changed = false; // a change by the filter: a run is due
        bool lost = false;    // the watched folder is no longer watched (gone, or another one)
        int readError = 0;    // the errno of a read of the events that failed
    };
    // Reads one batch of the waiting events. Both a change and the folder's loss can come of
    // one batch (the folder removed with its files). A read that fails loses its events: it is
    // taken as an overflow, a change after which the tree is walked again.
    Outcome readEvents(const IgnoreName& ignore);
    // After the mount table changed: a file system mounted on a watched folder, or taken from
    // it, makes it another folder.
    Outcome mountsChanged();

    // The folders of the tree that the system's limit of watches leaves unwatched (the folder
    // itself among them when `watch` failed with ENOSPC); their changes are missed.
    int unwatched() const { return int(m_unwatched.size()); }
    // Watches the folders left unwatched when the limit allows it now. A change when some are
    // watched now (their changes were missed); lost as readEvents says it.
    Outcome retryUnwatched();

    bool empty() const { return m_folders.empty(); }
    int count() const { return int(m_folders.size()); }

private:
    struct Folder
    {
        QByteArray path;
        FileIdentity identity;
        // The last-write times of the files in it, by name, when the filter tracks them.
        QHash<QByteArray, qint64> lastWrites;

        bool stillAtPath() const;
    };

    int add(const QByteArray& path, bool isRoot);
    void addTree(const QByteArray& path) { (void)add(path, false); }
    void removeTree(const QByteArray& path);
    void forgetUnwatched(const QByteArray& path);
    bool walkAgain();
    void watchAbove(const QByteArray& path);
    void clearAbove();
    bool pathStillNamesRoot();
    Folder* folderOf(int wd);
    WatchRole roleOf(int wd) const;
    bool stopping() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    bool lastWriteMoved(Folder& folder, const QByteArray& name, bool isDir);
    void learnTime(Folder& folder, const QByteArray& name);

    NotifyKernel& m_kernel;
    const std::atomic<bool>* m_stop = nullptr;
    FolderWatchFilter m_filter;
    bool m_subTree;
    quint32 m_mask;
    int m_fd = -1;
    int m_root = -1;
    std::unordered_map<int, Folder> m_folders;
    // The folders the limit of watches left out, in the order met; the folder a failed `watch`
    // gave ENOSPC for.
    QList<QByteArray> m_unwatched;
    QByteArray m_rootBeyondLimit;
    // While the tree is walked again: the descriptors of the folders met.
    std::unordered_set<int>* m_seen = nullptr;
    // The folders above the watched one, with the next name on its path.
    std::unordered_map<int, QByteArray> m_above;
};
