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
    m_made = ::mkfifo(encoded.constData(), 0644) == 0;
    if (m_made && kind == u"read pipe") {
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
}

void FileStandIn::addRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe without a reader") << QStringLiteral("pipe");
    QTest::newRow("pipe with a reader") << QStringLiteral("read pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
}
