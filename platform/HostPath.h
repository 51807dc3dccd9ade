#pragma once

#include "platform/DriveTable.h"
#include "platform/WinError.h"

#include <QByteArray>
#include <QString>

#include <cerrno>

// Inside the host layer: runs one host call on the host form of a Windows path. The exact
// path is tried first; only when the host says a name on the way is missing is the path
// matched once more without regard to case (the drive table caches its folder listings).
namespace HostPath {

[[nodiscard]] quint32 encode(const QString& winPath, QByteArray& hostPath);
// The code for ENOENT on `hostPath`: FileNotFound when its folder exists, else PathNotFound.
quint32 missingCode(const QByteArray& hostPath);
// The code of a failed call: ENOENT is told apart as above (always PathNotFound when the
// object was being created, `creating`), everything else through the errno table.
quint32 codeOf(int err, const QByteArray& hostPath, bool creating);
// Replaces `hostPath` by its case-insensitive match. False when nothing better was found.
bool rematch(QByteArray& hostPath, bool keepLast);

// `op(const char* path)` returns 0 or an errno. With `creating` the last component is the
// name to be made and is not matched. `usedPath` receives the path of the last attempt.
template <class Op>
[[nodiscard]] quint32 run(const QString& winPath, bool creating, Op&& op, QByteArray* usedPath = nullptr)
{
    QByteArray host;
    if (const quint32 rc = encode(winPath, host))
        return rc;
    int err = op(host.constData());
    if ((err == ENOENT || err == ENOTDIR) && rematch(host, creating))
        err = op(host.constData());
    if (usedPath)
        *usedPath = host;
    return err == 0 ? WinError::Success : codeOf(err, host, creating);
}

} // namespace HostPath
