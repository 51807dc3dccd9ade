#include "platform/HostPath.h"

#include <sys/stat.h>

namespace HostPath {

quint32 encode(const QString& winPath, QByteArray& hostPath)
{
    QString host;
    if (const quint32 rc = DriveTable::instance().toHost(winPath, host))
        return rc;
    hostPath = host.toUtf8();
    return WinError::Success;
}

quint32 missingCode(const QByteArray& hostPath)
{
    QByteArray folder = hostPath;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash < 0)
        return WinError::FileNotFound;
    folder.truncate(slash == 0 ? 1 : slash);
    struct stat st;
    if (::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return WinError::FileNotFound;
    return WinError::PathNotFound;
}

quint32 codeOf(int err, const QByteArray& hostPath, bool creating)
{
    if (err == ENOENT)
        return creating ? WinError::PathNotFound : missingCode(hostPath);
    return WinError::fromErrno(err);
}

bool rematch(QByteArray& hostPath, bool keepLast)
{
    QString path = QString::fromUtf8(hostPath);
    const QString before = path;
    if (!DriveTable::instance().matchCase(path, keepLast) || path == before)
        return false;
    hostPath = path.toUtf8();
    return true;
}

} // namespace HostPath
