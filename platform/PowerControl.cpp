/*
 * Builds systemd-logind method calls and sends them through SystemBus::call, which gives a Windows
 * result code. `host()` holds one static logind control. `instance()` returns the pointer set
 * through `setInstance`, or that host control when none is set. A shutdown block stays in place
 * only while the descriptor returned by Inhibit stays open in `m_inhibitor`. The fake control
 * records each call and takes its results from the script queue.
 */
#include "platform/PowerControl.h"

#include "platform/SystemBus.h"
#include "platform/WinError.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <atomic>

namespace {

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");

// Release on store and acquire on load mean that a control set on one thread is seen fully built
// by any thread that then loads it.
std::atomic<PowerControl*> current{nullptr};

class LogindPowerControl final : public PowerControl
{
public:
    quint32 exitSession(Action action) override
    {
        QDBusMessage message;
        switch (action) {
        case Action::LogOff:
            // "auto" names the caller's own session, or the user's display session.
            message = QDBusMessage::createMethodCall(Login1, QStringLiteral("/org/freedesktop/login1/session/auto"),
                                                     QStringLiteral("org.freedesktop.login1.Session"),
                                                     QStringLiteral("Terminate"));
            break;
        case Action::ShutDown:
        case Action::Restart:
            message = QDBusMessage::createMethodCall(Login1, ManagerPath, ManagerInterface,
                                                     action == Action::ShutDown ? QStringLiteral("PowerOff")
                                                                                : QStringLiteral("Reboot"));
            message << false; // never wait for a password prompt: the program may run unattended
            break;
        }
        QDBusMessage reply;
        return SystemBus::call(message, reply);
    }

    quint32 blockShutdown(const QString& reason) override
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(Login1, ManagerPath, ManagerInterface, QStringLiteral("Inhibit"));
        // Inhibit takes what is inhibited, who asks, why, and the mode; "block" holds shutdown off
        // until the lock is released.
        message << QStringLiteral("shutdown") << QStringLiteral("Dorvan 7") << reason << QStringLiteral("block");
        QDBusMessage reply;
        // Waits up to 25000 ms for the reply. Any nonzero code is returned as it is, and any lock
        // held before is kept.
        if (const quint32 code = SystemBus::call(message, reply, 25000))
            return code;
        // The reply's first argument carries the lock's descriptor. A reply without arguments
        // gives an invalid descriptor and so GenFailure.
        const QDBusUnixFileDescriptor fd = reply.arguments().isEmpty()
                                               ? QDBusUnixFileDescriptor()
                                               : qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
        if (!fd.isValid())
            return WinError::GenFailure;
        // The lock lasts as long as its descriptor is open; the old one closes here.
        m_inhibitor = fd;
        return WinError::Success;
    }

    // Putting an empty descriptor in place of the held one ends the lock. With none held, this
    // changes nothing.
    void unblockShutdown() override { m_inhibitor = QDBusUnixFileDescriptor(); }

    bool isShutdownBlocked() const override { return m_inhibitor.isValid(); }

private:
    QDBusUnixFileDescriptor m_inhibitor;
};

} // namespace

PowerControl& PowerControl::host()
{
    static LogindPowerControl control;
    return control;
}

PowerControl& PowerControl::instance()
{
    PowerControl* control = current.load(std::memory_order_acquire);
    return control ? *control : host();
}

void PowerControl::setInstance(PowerControl* control)
{
    current.store(control, std::memory_order_release);
}

FakePowerControl::~FakePowerControl()
{
    // The fake steps out only while it is still the one in use, so a control set after it is left
    // in place.
    if (&PowerControl::instance() == this)
        PowerControl::setInstance(nullptr);
}

quint32 FakePowerControl::exitSession(Action action)
{
    calls.append({Kind::Exit, action, {}});
    return next();
}

quint32 FakePowerControl::blockShutdown(const QString& reason)
{
    // Block calls carry no action, so LogOff only fills the field.
    calls.append({Kind::Block, Action::LogOff, reason});
    const quint32 code = next();
    // Only a zero result marks the block as held. A scripted failure leaves the earlier state and
    // reason as they were.
    if (code == 0) {
        m_blocked = true;
        blockReason = reason;
    }
    return code;
}

void FakePowerControl::unblockShutdown()
{
    calls.append({Kind::Unblock, Action::LogOff, {}});
    m_blocked = false;
    blockReason.clear();
}
