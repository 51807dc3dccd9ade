#pragma once

#include <QList>
#include <QString>

// Ends the user's session or the whole system, and holds the "shutdown blocked" reason, in
// place of the Windows exit and shutdown-block calls. The host's implementation talks to
// systemd-logind on the system bus; tests put a FakePowerControl in place, so a test can
// never shut the machine down. The instance in use is global. Results are Windows codes.
class PowerControl
{
public:
    enum class Action
    {
        LogOff,
        ShutDown,
        Restart
    };

    virtual ~PowerControl() = default;

    // The control in use: the one given to `setInstance`, else the host's.
    static PowerControl& instance();
    // Not owned; nullptr puts the host's control back.
    static void setInstance(PowerControl* control);
    // The real control, whatever `instance` is.
    static PowerControl& host();

    // Asks for the action without an interactive authentication (the program may run
    // unattended). 0 when the request was accepted; PrivilegeNotHeld (1314) when it was
    // refused; NotSupported (50) without logind; GenFailure (31) for any other failure.
    [[nodiscard]] virtual quint32 exitSession(Action action) = 0;
    // Holds a "block" inhibitor on shutdown with `reason`, replacing one held before.
    [[nodiscard]] virtual quint32 blockShutdown(const QString& reason) = 0;
    // Lets go of the inhibitor; nothing when none is held.
    virtual void unblockShutdown() = 0;
    virtual bool isShutdownBlocked() const = 0;
};

// A control for tests: does nothing, records every call and answers with scripted results
// (in the order given, then `defaultResult`). The destructor takes it out of service if it
// is still in place.
class FakePowerControl final : public PowerControl
{
public:
    enum class Kind
    {
        Exit,
        Block,
        Unblock
    };
    struct Call
    {
        Kind kind = Kind::Exit;
        Action action = Action::LogOff; // for Exit
        QString reason;                 // for Block
    };

    FakePowerControl() = default;
    ~FakePowerControl() override;
    FakePowerControl(const FakePowerControl&) = delete;
    FakePowerControl& operator=(const FakePowerControl&) = delete;

    void script(quint32 result) { m_script.append(result); }

    quint32 exitSession(Action action) override;
    quint32 blockShutdown(const QString& reason) override;
    void unblockShutdown() override;
    bool isShutdownBlocked() const override { return m_blocked; }

    QList<Call> calls;
    quint32 defaultResult = 0;
    QString blockReason; // the reason held now

private:
    quint32 next() { return m_script.isEmpty() ? defaultResult : m_script.takeFirst(); }
    QList<quint32> m_script;
    bool m_blocked = false;
};
