/*
 * Puts something that is not a regular file where the tests expect a file, chosen by the row's
 * kind: a folder, a symbolic link to a file written beside it, or a named pipe with or without a
 * reader. m_made tells whether it was made, and the destructor removes all of it.
 */
#include "support/FileStandIn.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileStandIn::FileStandIn(const QString& hostPath, const QString& kind)
    : m_hostPath(hostPath), m_folder(kind == u"folder")
{
    const QByteArray encoded = QFile::encodeName(hostPath);
    if (m_folder) {
        m_made = QDir().mkpath(hostPath);
        return;
    }
    if (kind == u"link") {
        m_target = hostPath + QStringLiteral(".target");
        QFile target(m_target);
        m_made = target.open(QIODevice::WriteOnly) && target.write(TargetContents) == TargetContents.size() &&
                 QFile::link(m_target, hostPath);
        return;
    }
    // Any other kind, "pipe" among them, becomes a named pipe.
    m_made = ::mkfifo(encoded.constData(), 0644) == 0;
    if (m_made && kind == u"read pipe") {
        // Without O_NONBLOCK, opening for reading would wait for a writer. The descriptor is kept
        // open so the pipe has a reader.
        m_reader = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_made = m_reader >= 0;
    }
}

FileStandIn::~FileStandIn()
{
    if (m_reader >= 0)
        ::close(m_reader);
    if (m_folder)
        QDir().rmdir(m_hostPath);
    else
        QFile::remove(m_hostPath);
    if (!m_target.isEmpty())
        QFile::remove(m_target);
}

void FileStandIn::addRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe without a reader") << QStringLiteral("pipe");
    QTest::newRow("pipe with a reader") << QStringLiteral("read pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link to a file elsewhere") << QStringLiteral("link");
}
