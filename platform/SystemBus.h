#pragma once

#include <QString>

class QDBusMessage;
class QVariant;

// Calls on the system bus for the host layer's services (logind, UDisks2), with their errors
// turned into Windows codes. Used inside platform/ only.
namespace SystemBus {

// Sends `call` and waits for the reply (at most `timeoutMs`). 0, or: NotSupported (50) when
// there is no system bus or the service is missing; PrivilegeNotHeld (1314) when the service
// or its authorisation refused; Busy (170) for a busy device; GenFailure (31) otherwise.
[[nodiscard]] quint32 call(const QDBusMessage& call, QDBusMessage& reply, int timeoutMs = 60000);

// The code for a D-Bus error name (the mapping above).
quint32 codeForError(const QString& errorName);

// A property of an object, read through org.freedesktop.DBus.Properties.
[[nodiscard]] quint32 property(const QString& service, const QString& path, const QString& interface,
                               const QString& name, QVariant& value);

} // namespace SystemBus
