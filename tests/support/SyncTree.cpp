/*
 * Builds the engine's test fixture. The constructor makes the src and dest folders in the
 * temporary folder and replaces the drive table with S: and D: mapped onto them, after saving the
 * old entries, which the destructor restores. Static helpers make files with a set write time,
 * read them back, build string lists and compute change tags as a snapshot records them.
 * setUpBackupProfile and readLog share the run.log path in the temporary folder.
 */
#include "support/SyncTree.h"

#include "foundation/Parameters.h"
#include "platform/HostFile.h"
#include "support/QuietRun.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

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
    // The parent folders are made first, so a path several levels deep can be written in one call.
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile f(hostPath);
    // The test macros return from this function on failure, so the calling test goes on past it
    // unless it checks for failure.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(hostPath));
    QCOMPARE(f.write(contents), contents.size());
    // Flushing before setting the time keeps a later write of buffered bytes from moving the
    // modification time again.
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

QByteArray SyncTree::contents(const QString& hostPath)
{
    return TestEnvironment::readFile(hostPath);
}

void SyncTree::setUpBackupProfile() const
{
    cParameters& p = Parameters;
    // Assigning a fresh cParameters drops everything a previous test left in the global before
    // InitProfile.
    p = cParameters();
    p.InitProfile();
    p.ProfileName = TestEnvironment::win(path() + QStringLiteral("/Job.dvp"));
    p.FileName = p.ProfileName;
    p.IsNew = false;
    p.SrcDrive = QStringLiteral("S:");
    p.SearchDirectories.clear();
    p.SearchDirectories.add(QStringLiteral("\\*"));
    p.CompareFiles.clear();
    p.CompareFiles.add(QStringLiteral("*.*"));
    p.EnforceFiles.clear();
    p.DeleteFiles.clear();
    p.ExcludeFiles.clear();
    p.ExcludeDirectories.clear();
    p.DestDrive = QStringLiteral("D:");
    p.DestDirectory = QStringLiteral("\\");
    p.VariationMode = vmFixed;
    p.CheckLabel.clear();
    p.TouchSrc = false;
    p.TouchDest = true;
    p.AgeMode = amNoLimit;
    p.ShowPreview = false;
    p.Percentage = false;
    p.DoubleModificationsWarn = p.SizeDifferencesWarn = false;
    p.DoubleModificationsDefault = p.SizeDifferencesDefault = 4;
    p.Verify = false;
    p.Retry = 0;
    p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = true;
    p.Log.lActive = true;
    p.Log.lFileName = TestEnvironment::win(path() + QStringLiteral("/run.log"));
    p.Log.lDaily = p.Log.lLimit = p.Log.lStamp = p.Log.lNormal = false;
    p.Log.lAppend = true;
}

QString SyncTree::readLog() const
{
    return QuietRun::readLog(path() + QStringLiteral("/run.log"));
}

QByteArray SyncTree::changeTags(const QString& srcHostPath, const QString& destHostPath)
{
    const auto tag = [](const QString& hostPath) -> quint32 {
        struct stat st
        {
        };
        // A file that cannot be stat-ed gives the tag 0.
        if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
            return 0;
        return HostFile::changeTag(st.st_ctim, st.st_dev, st.st_ino);
    };
    // Each tag is eight hexadecimal digits, zero-padded: tags 0x1a2b and 0 give "
    // T00001a2b00000000".
    return " T" + QByteArray::number(tag(srcHostPath), 16).rightJustified(8, '0') +
           QByteArray::number(tag(destHostPath), 16).rightJustified(8, '0');
}
