/*
 * Holds another process's opening or read of a file through a fanotify permission descriptor until
 * the test answers it. The constructor opens the descriptor and marks the path. waitForOpening
 * reads batches of events, keeps the descriptor of the first accepted event in m_opening and
 * allows the rest at once. release or deny answers that held event and closes the descriptor, so
 * the gate then watches nothing; the destructor releases, so a held opener goes on when the object
 * ends.
 */
#include "support/OpenGate.h"

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace {

// The name of the file the descriptor of an event has open.
QString openedName(int fd)
{
    // readlink does not end the name with a NUL, so only `length` bytes are taken. A failed
    // readlink gives an empty path, and mid(0) of it stays empty. For "/tmp/x/a.txt" the result is
    // "a.txt".
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    const QString path = length > 0 ? QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length))) : QString();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

OpenGate::OpenGate(const QString& hostPath, Watch watch)
{
    // FAN_EVENT_ON_CHILD extends the mark on a folder to the files directly inside it.
    const unsigned events = (watch == Watch::Reads ? FAN_ACCESS_PERM : FAN_OPEN_PERM) | FAN_EVENT_ON_CHILD;
    // Permission events need FAN_CLASS_CONTENT. Without the rights, m_fd stays negative and
    // armed() is false.
    m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    // A failed mark closes the descriptor again, so the gate reports itself unarmed rather than
    // watching nothing.
    if (m_fd >= 0 &&
        ::fanotify_mark(m_fd, FAN_MARK_ADD, events, AT_FDCWD, QFile::encodeName(hostPath).constData()) != 0)
        release();
}

bool OpenGate::waitForOpening(const std::function<bool(const QString& name)>& held)
{
    // One deadline covers every pass of the loop, so several batches of unwanted events still end
    // within a minute.
    const QDeadlineTimer deadline(60000);
    while (m_fd >= 0 && m_opening < 0) {
        pollfd ready{m_fd, POLLIN, 0};
        // poll gives 0 on timeout and -1 on error; either ends the wait unheld.
        if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) != 1)
            return false;
        // The buffer is aligned because it is read as fanotify_event_metadata records.
        alignas(fanotify_event_metadata) char events[4096];
        const ssize_t length = ::read(m_fd, events, sizeof events);
        if (length <= 0)
            return false;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
        // Events vary in length; FAN_EVENT_NEXT steps to the next one and lowers `left`, and
        // FAN_EVENT_OK stops at a partial record.
        for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            // An event without a descriptor, such as a queue overflow, has nothing to answer.
            if (event->fd < 0)
                continue;
            // Only the first accepted event is held; a later match in the same batch is allowed
            // like any other.
            if (m_opening < 0 && (!held || held(openedName(event->fd)))) {
                m_opening = event->fd;
                continue;
            }
            // Every event not held must be answered, or its opener would wait; closing its
            // descriptor frees the event's file reference.
            const fanotify_response allow{event->fd, FAN_ALLOW};
            (void)!::write(m_fd, &allow, sizeof allow);
            ::close(event->fd);
        }
    }
    return m_opening >= 0;
}

void OpenGate::answer(unsigned response)
{
    // The held event is answered before the group descriptor closes; closing it ends the watch, so
    // later openings are not held.
    if (m_opening >= 0) {
        const fanotify_response answer{m_opening, response};
        (void)!::write(m_fd, &answer, sizeof answer);
        ::close(m_opening);
        m_opening = -1;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    // Both descriptors end at -1, so a second call does nothing and the destructor after deny is
    // harmless.
    m_fd = -1;
}

void OpenGate::release()
{
    answer(FAN_ALLOW);
}

void OpenGate::deny()
{
    answer(FAN_DENY);
}
