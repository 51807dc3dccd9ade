#include "platform/StampGranularity.h"

#include "platform/FolderIdentity.h"

#include <algorithm>
#include <atomic>

namespace FileSystemFacts {

namespace {

constexpr quint64 Second = 10000000;

std::atomic<quint64> g_granularityForTests{0};
std::atomic<quint64> g_deviceForTests{0}, g_deviceGranularityForTests{0};

StampKeeping keepingForTests(quint64 units)
{
    return {units, units >= Second};
}

// What the kernel's file systems of each known type keep of a stamp, and whether its saves may be
// stamped by a clock other than this machine's. Any other type (a user-space or network file
// system, or one not known) keeps 2 s and may.
struct TypeFacts
{
    quint64 type, granularity;
    bool ownClock;
};
constexpr TypeFacts KnownTypes[] = {
    {0x4d44, 2 * Second, true},        // vfat and msdos
    {0x2011BAB0, Second, true},        // exfat
    {0xEF53, Second, false},           // ext2, ext3, ext4
    {0x794c7630, Second, false},       // overlay: the stamps of the file system beneath
    {0x58465342, Second / 100, false}, // xfs
    {0x9123683E, Second / 100, false}, // btrfs
    {0x01021994, Second / 100, false}, // tmpfs
    {0xF2F52010, Second / 100, false}, // f2fs
    {0x2fc12fc1, Second / 100, false}, // zfs
    {0x7366746e, Second / 100, false}, // ntfs3
    {0xca451a4e, Second / 100, false}, // bcachefs
};

} // namespace

std::array<quint64, 2> StampKeeping::held(quint64 time) const
{
    if (granularity < Second || time % granularity == 0)
        return {time, time};
    const quint64 down = time - time % granularity;
    return {down, down + granularity};
}

StampKeeping stampKeepingOf(quint64 statfsType)
{
    for (const TypeFacts& facts : KnownTypes)
        if (facts.type == statfsType)
            return {facts.granularity, facts.ownClock};
    return {2 * Second, true};
}

StampKeeping stampKeeping(quint64 device)
{
    if (const quint64 units = g_deviceGranularityForTests.load(); units != 0 && device == g_deviceForTests.load())
        return keepingForTests(units);
    if (const quint64 forTests = g_granularityForTests.load())
        return keepingForTests(forTests);
    return stampKeepingOf(fileSystemType(device));
}

quint64 stampSpan(quint64 granularity, quint64 time)
{
    if (time % Second == 0)
        return granularity;
    return std::min(granularity, Second / 100);
}

void setStampGranularityForTests(quint64 units)
{
    g_granularityForTests = units;
}

void setDeviceStampGranularityForTests(quint64 device, quint64 units)
{
    g_deviceForTests = device;
    g_deviceGranularityForTests = units;
}

} // namespace FileSystemFacts
