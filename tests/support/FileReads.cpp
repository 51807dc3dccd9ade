#include "support/FileReads.h"

#include <QFile>
#include <QSet>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

FileReads::FileReads(const QMap<QString, QString>& hostFolders)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_valid = m_fd >= 0;
    for (auto it = hostFolders.cbegin(); m_valid && it != hostFolders.cend(); ++it) {
        const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(it.value()).constData(),
                                              IN_ACCESS | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
        m_valid = watch >= 0;
        m_names.insert(watch, it.key());
    }
}

FileReads::~FileReads()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FileReads::take()
{
    if (!m_valid)
        return {};
    // A file is read between an access and its closing. The kernel folds a notice into the one
    // before it only where the two are the same: the accesses of one opening may come as one
    // notice, two openings never do.
    QHash<QString, int> reads;
    QSet<QString> open;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                m_valid = false;
                return {};
            }
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const QString file = m_names.value(event->wd) + QLatin1Char('/') + QFile::decodeName(event->name);
            if (event->mask & IN_ACCESS)
                open.insert(file);
            else if (open.remove(file))
                ++reads[file];
        }
    }
    // An opening that read and is not closed yet.
    for (const QString& file : std::as_const(open))
        ++reads[file];
    QStringList texts;
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        texts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    texts.sort();
    return texts;
}

QByteArray FileReads::writeMark(const QString& hostPath)
{
    struct stat st
    {
    };
    QFile file(hostPath);
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + '\n' + file.readAll();
}
