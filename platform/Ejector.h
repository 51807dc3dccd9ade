#pragma once

#include <QList>
#include <QString>

// Ejects a removable disk, in place of the Windows volume and device-manager calls: the host's
// implementation asks UDisks2 on the system bus to unmount the file system mounted at a folder
// and then to power its drive off (or eject its medium where it cannot be powered off).
// Tests put a FakeEjector in place. The instance in use is global. Results are Windows codes.
class Ejector
{
public:
    virtual ~Ejector() = default;

    // The ejector in use: the one given to `setInstance`, else the host's.
    static Ejector& instance();
    // Not owned; nullptr puts the host's ejector back.
    static void setInstance(Ejector* ejector);
    static Ejector& host();

    // Unmounts the file system mounted at `hostMountPoint` and powers off its drive. 0 only
    // when both happened (or the device has no drive to power off, like a loop device);
    // NotReady (21) when nothing is mounted there; Busy (170) when the file system is in use;
    // PrivilegeNotHeld (1314) when refused; NotSupported (50) without UDisks2.
    [[nodiscard]] virtual quint32 eject(const QString& hostMountPoint) = 0;
};

// An ejector for tests: touches no device, records the mount points asked for and answers
// with scripted results (in order, then `defaultResult`).
class FakeEjector final : public Ejector
{
public:
    FakeEjector() = default;
    ~FakeEjector() override;
    FakeEjector(const FakeEjector&) = delete;
    FakeEjector& operator=(const FakeEjector&) = delete;

    void script(quint32 result) { m_script.append(result); }
    quint32 eject(const QString& hostMountPoint) override;

    QStringList calls;
    quint32 defaultResult = 0;

private:
    QList<quint32> m_script;
};
