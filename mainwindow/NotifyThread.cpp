#include "mainwindow/NotifyThread.h"

#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "mainwindow/AutomationRules.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/FolderWatch.h"
#include "platform/HostFile.h"
#include "platform/NotifyKernel.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

std::atomic<bool> NotifyHit{false};
QMutex NotifyCS;
std::vector<std::unique_ptr<TNotifyThread>> NotifyList;

namespace {

void setHit()
{
    QMutexLocker lock(&NotifyCS);
    NotifyHit = true;
}

// How long the look for a folder that went waits for its drive to answer: the look is made on
// the user-interface thread.
constexpr int ProbeMs = 1000;

// The host folder of a watched Windows folder, looked up on the user-interface thread. A volume
// that is not mounted leaves its bare mount point behind: that folder is not the drive.
quint32 resolveFolder(const QString& directory, QByteArray& host)
{
    const QString drive = ExtractFileDrive(directory);
    const DriveTable& table = DriveTable::instance();
    if (table.find(drive) && !table.isReady(drive, ProbeMs))
        return WinError::NotReady;
    QString hostPath;
    const quint32 code = FileSystem::toHostPath(directory, hostPath, false);
    if (code == 0)
        host = QFile::encodeName(hostPath);
    return code;
}

// The folder a host path names now (following links); unknown when there is none.
FileIdentity identityAt(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

bool isOwn(const std::vector<cOwnFile>& own, const FileIdentity& folder, const QByteArray& name)
{
    // The copy pipeline's temporary files come and go during every copy; only the rename onto
    // the real name is a change.
    if (HostFile::isTemporaryName(QFile::decodeName(name)))
        return true;
    for (const cOwnFile& f : own) {
        if (f.folder == folder && f.name == name)
            return true;
    }
    // The temporary file through which the program rewrites one of its files.
    return TextFile::isOwnTemporary(name);
}

// What is said when the system's limit of watches leaves `unwatched` folders out.
QString watchLimitText(int unwatched)
{
    return QStringLiteral("the system allows %1 folder watches; %2 %3 not watched and %4 changes are missed; the "
                          "setting fs.inotify.max_user_watches raises that limit")
        .arg(NotifyKernel::instance().watchLimit())
        .arg(unwatched)
        .arg(unwatched == 1 ? QStringLiteral("folder is") : QStringLiteral("folders are"),
             unwatched == 1 ? QStringLiteral("its") : QStringLiteral("their"));
}

FolderWatchFilter watchFilterOf(quint32 notifyFilter)
{
    FolderWatchFilter f;
    f.fileNames = (notifyFilter & NotifyFilter::FileName) != 0;
    f.folderNames = (notifyFilter & NotifyFilter::DirName) != 0;
    f.lastWrite = (notifyFilter & NotifyFilter::LastWrite) != 0;
    f.attributes = (notifyFilter & (NotifyFilter::Attributes | NotifyFilter::Security)) != 0;
    return f;
}

} // namespace

std::vector<cOwnFile> OwnFilesOf(const QStringList& winPaths)
{
    std::vector<cOwnFile> files;
    for (const QString& winPath : winPaths) {
        QString host;
        if (winPath.isEmpty() || FileSystem::toHostPath(winPath, host, true) != 0)
            continue;
        const qsizetype slash = host.lastIndexOf(u'/');
        const QByteArray folder = QFile::encodeName(slash <= 0 ? QStringLiteral("/") : host.left(slash));
        const FileIdentity identity = identityAt(folder);
        if (!identity.known())
            continue;
        files.push_back({identity, QFile::encodeName(host.mid(slash + 1))});
    }
    return files;
}

TNotifyThread::TNotifyThread(const QString& ADirectory, bool ASubTree, quint32 ANotifyFilter)
    : m_directory(ADirectory), m_subTree(ASubTree), m_filter(ANotifyFilter)
{
    m_killEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Resolved here, on the caller's thread: the drive table and its name cache belong to the
    // user-interface thread. A folder that cannot be found now is looked for again by keepArmed.
    (void)resolveFolder(m_directory, m_pending);
    m_foundAtStart = !m_pending.isEmpty();
    start(QThread::LowestPriority);
}

TNotifyThread::~TNotifyThread()
{
    {
        QMutexLocker lock(&m_lock);
        m_stopping = true;
    }
    m_stop = true;
    wake();
    wait();
    if (m_killEvent >= 0)
        ::close(m_killEvent);
}

void TNotifyThread::wake()
{
    if (m_killEvent >= 0) {
        const quint64 one = 1;
        (void)!::write(m_killEvent, &one, sizeof one);
    }
}

void TNotifyThread::armed(int err)
{
    QMutexLocker lock(&m_lock);
    m_trying = false;
    m_watching = err == 0;
    m_failure = err;
    if (err == 0)
        m_reported = false;
    m_triedCondition.wakeAll();
}

void TNotifyThread::lost()
{
    QMutexLocker lock(&m_lock);
    m_watching = false;
    m_failure = 0;
    m_reported = false;
}

bool TNotifyThread::waitUntilWatching()
{
    QMutexLocker lock(&m_lock);
    while ((m_trying || !m_pending.isEmpty()) && !isFinished())
        m_triedCondition.wait(&m_lock, 100);
    return m_watching;
}

QString TNotifyThread::keepArmed()
{
    QMutexLocker lock(&m_lock);
    if (m_watching) {
        // Folders that the system's limit of watches left out are watched once it allows.
        const int unwatched = m_unwatched.load();
        if (unwatched == 0) {
            m_limitReported = false;
            return QString();
        }
        m_retryUnwatched = true;
        wake();
        if (m_limitReported)
            return QString();
        m_limitReported = true;
        return QStringLiteral("The change monitor cannot watch every folder of \"%1\": %2")
            .arg(m_directory, watchLimitText(unwatched));
    }
    if (m_trying || !m_pending.isEmpty())
        return QString();
    // A drive that was slow to answer is asked less often, so that a dead network mount does
    // not hold the windows up at every tick.
    if (m_ticksToSkip > 0) {
        --m_ticksToSkip;
        return QString();
    }
    lock.unlock();
    QElapsedTimer looking;
    looking.start();
    QByteArray host;
    quint32 code = resolveFolder(m_directory, host);
    const qint64 elapsed = looking.elapsed();
    lock.relock();
    m_ticksToSkip = int(qMin<qint64>(elapsed / 100, 30));
    if (code == 0 && !isFinished()) {
        m_pending = host;
        wake();
    }
    // A folder that is there but could not be watched (no access, no watches or instances
    // left): the thread tries again, and its last failure is what is said.
    const int failure = code == 0 ? (m_failure != 0 ? m_failure : isFinished() ? EBADF : 0) : 0;
    if ((code == 0 && failure == 0) || m_reported)
        return QString();
    m_reported = true;
    QString why;
    if (failure == ENOSPC)
        why = watchLimitText(m_unwatched.load());
    else if (failure == EMFILE)
        why = QStringLiteral("the system allows %1 change monitors for each user and all are in use; the "
                             "setting fs.inotify.max_user_instances raises that limit")
                  .arg(NotifyKernel::instance().instanceLimit());
    else
        why = GetErrorMessage(code != 0 ? code : WinError::fromErrno(failure, WinError::Missing::Path));
    return QStringLiteral("The change monitor cannot watch \"%1\" and waits for it: %2").arg(m_directory, why);
}

QString TNotifyThread::readFailure()
{
    const int error = m_readError.exchange(0);
    if (error == 0)
        return QString();
    return QStringLiteral("The change monitor could not read the changes in \"%1\" and looks at the whole folder "
                          "again: %2")
        .arg(m_directory, GetErrorMessage(WinError::fromErrno(error)));
}

void TNotifyThread::setOwnFiles(const std::vector<cOwnFile>& files)
{
    QMutexLocker lock(&m_lock);
    if (files == m_ownFiles)
        return;
    m_ownFiles = files;
    ++m_ownGeneration;
}

void TNotifyThread::run()
{
    FolderWatch watch(watchFilterOf(m_filter), m_subTree);
    watch.setStop(&m_stop);
    // A change of the mount table marks this descriptor: a file system mounted on the watched
    // folder, or taken from under it, makes it another folder.
    const int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // The folder found when the watcher was made; any later one is a folder that came back.
    bool firstAttempt = m_foundAtStart;
    std::vector<cOwnFile> own;
    quint64 ownGeneration = 0;
    const FolderWatch::IgnoreName ignore = [&own](const FileIdentity& folder, const QByteArray& name) {
        return isOwn(own, folder, name);
    };
    // Whether the last read of the events failed: a failure is said when reads begin to fail.
    bool readFailing = false;
    const auto take = [&](const FolderWatch::Outcome& outcome) {
        if (outcome.lost) {
            watch.clear();
            lost();
        }
        // The batch in which the folder goes can hold changes of its own (its files removed
        // with it): they are changes all the same.
        if (outcome.changed)
            setHit();
        m_watchCount = watch.count();
        m_unwatched = watch.unwatched();
    };

    for (;;) {
        QByteArray folderToWatch;
        bool retry = false;
        {
            QMutexLocker lock(&m_lock);
            if (m_stopping)
                break;
            folderToWatch = std::exchange(m_pending, QByteArray());
            m_trying = !folderToWatch.isEmpty();
            retry = std::exchange(m_retryUnwatched, false);
        }
        if (!folderToWatch.isEmpty()) {
            int err = m_killEvent < 0 ? EBADF : watch.open();
            if (err == 0)
                err = watch.watch(folderToWatch);
            // A folder that comes back (or comes at last) has other contents than before.
            if (err == 0 && !firstAttempt)
                setHit();
            firstAttempt = false;
            m_watchCount = watch.count();
            m_unwatched = watch.unwatched();
            armed(err);
        } else if (retry) {
            take(watch.retryUnwatched());
        }
        pollfd fds[3] = {{watch.descriptor(), POLLIN, 0}, {m_killEvent, POLLIN, 0}, {mounts, POLLPRI, 0}};
        if (::poll(fds, mounts >= 0 ? 3 : 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0) {
            quint64 count = 0;
            (void)!::read(m_killEvent, &count, sizeof count);
            continue;
        }
        if ((fds[2].revents & (POLLPRI | POLLERR)) != 0)
            take(watch.mountsChanged());
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        {
            QMutexLocker lock(&m_lock);
            if (ownGeneration != m_ownGeneration) {
                own = m_ownFiles;
                ownGeneration = m_ownGeneration;
            }
        }
        const FolderWatch::Outcome read = watch.readEvents(ignore);
        if (read.readError != 0 && !readFailing)
            m_readError = read.readError;
        readFailing = read.readError != 0;
        take(read);
        // Counted after the hit is set: whoever sees the count sees the hit of those events.
        m_readCount.fetch_add(1);
    }
    if (mounts >= 0)
        ::close(mounts);
}
