#include "support/SyncTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

SyncTree::SyncTree()
    : m_src(m_dir.path() + QStringLiteral("/src")), m_dest(m_dir.path() + QStringLiteral("/dest")),
      m_savedDrives(DriveTable::instance().entries())
{
    QDir().mkpath(m_src);
    QDir().mkpath(m_dest);
    DriveEntry s, d;
    s.drive = QStringLiteral("S:");
    s.hostRoot = m_src;
    d.drive = QStringLiteral("D:");
    d.hostRoot = m_dest;
    DriveTable::instance().setEntries({s, d});
}

SyncTree::~SyncTree()
{
    DriveTable::instance().setEntries(m_savedDrives);
}

void SyncTree::makeFile(const QString& hostPath, const QDateTime& time, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile f(hostPath);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(hostPath));
    QCOMPARE(f.write(contents), contents.size());
    f.flush();
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

TMyStringList SyncTree::listOf(const QStringList& texts)
{
    TMyStringList list;
    for (const QString& t : texts)
        list.add(t);
    return list;
}
