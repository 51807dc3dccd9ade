/*
 * Sends blocking method calls on the system D-Bus and turns their failures into Windows error
 * codes. call returns Success for a reply message, and otherwise a code mapped from the error
 * name. property builds an org.freedesktop.DBus.Properties Get call on top of call and unwraps the
 * value it returns.
 */
#include "platform/SystemBus.h"

#include "platform/WinError.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace SystemBus {

quint32 codeForError(const QString& errorName)
{
    // A service, object or method that is absent, or a lost connection, counts as a feature the
    // host does not offer.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
        return WinError::NotSupported;
    // The suffix test catches the PermissionDenied error of any interface.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.AuthFailed") ||
        errorName == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        errorName.startsWith(QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")) ||
        errorName.endsWith(QLatin1String(".PermissionDenied")))
        return WinError::PrivilegeNotHeld;
    if (errorName == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy") ||
        errorName == QLatin1String("org.freedesktop.login1.BlockedByInhibitorLock"))
        return WinError::Busy;
    // Anything else, including a timeout's NoReply, is a general failure.
    return WinError::GenFailure;
}

quint32 call(const QDBusMessage& message, QDBusMessage& reply, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // No system bus is treated like a service that is absent.
    if (!bus.isConnected())
        return WinError::NotSupported;
    // QDBus::Block waits without running an event loop, for at most timeoutMs.
    reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return WinError::Success;
    return codeForError(reply.errorName());
}

quint32 property(const QString& service, const QString& path, const QString& interface, const QString& name,
                 QVariant& value)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    QDBusMessage reply;
    if (const quint32 code = call(message, reply, 25000))
        return code;
    // A reply with no arguments has no value to unwrap.
    if (reply.arguments().isEmpty())
        return WinError::GenFailure;
    // Get returns its value wrapped in a D-Bus variant, which is unwrapped here into a plain
    // QVariant.
    value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    return WinError::Success;
}

} // namespace SystemBus
