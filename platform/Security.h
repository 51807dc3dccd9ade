#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The "security descriptor" of a file or folder on this host: owner, group, mode bits and the
// POSIX ACLs (the access ACL, and the default ACL of folders), kept as the raw extended
// attribute values the kernel hands out, which are canonical and so compare byte for byte.
struct SecurityDescriptor
{
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;      // permission bits with set-id and sticky bits (07777)
    QByteArray accessAcl;  // system.posix_acl_access; empty when the mode says it all
    QByteArray defaultAcl; // system.posix_acl_default of a folder; empty when none
    bool isDirectory = false;

    bool operator==(const SecurityDescriptor& other) const = default;
};

namespace Security {

// Reads the descriptor of `winPath` (following a link). A file system without ACLs reads
// as having none.
[[nodiscard]] quint32 read(const QString& winPath, SecurityDescriptor& descriptor);
// Gives `winPath` the owner, group, mode and ACLs of `descriptor`. Changing the owner needs
// privileges (hasPrivileges): without them the call fails with AccessDenied. The default ACL
// is written to folders only.
[[nodiscard]] quint32 write(const QString& winPath, const SecurityDescriptor& descriptor);
// Whether the two objects carry the same descriptor (`same` is set when both could be read).
[[nodiscard]] quint32 compare(const QString& winPathA, const QString& winPathB, bool& same);
// Copies the descriptor of `fromWinPath` to `toWinPath`.
[[nodiscard]] quint32 transfer(const QString& fromWinPath, const QString& toWinPath);

// Whether this process may set owners and permissions of files it does not own: it holds
// CAP_CHOWN and CAP_FOWNER in its effective set (read from /proc/self/status).
bool hasPrivileges();

} // namespace Security
