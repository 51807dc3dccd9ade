#include "platform/StampGranularity.h"

#include "platform/FolderIdentity.h"

#include <algorithm>
#include <atomic>

namespace FileSystemFacts {

namespace {

constexpr quint64 Second = 10000000;

std::atomic<quint64> g_granularityForTests{0};

} // namespace

quint64 stampGranularityOf(quint64 statfsType)
{
    switch (statfsType) {
    case 0x4d44: // vfat and msdos
        return 2 * Second;
    case 0x2011BAB0: // exfat
    case 0xEF53:     // ext2, ext3, ext4
    case 0x794c7630: // overlay: the stamps of the file system beneath
        return Second;
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2fc12fc1: // zfs
    case 0x7366746e: // ntfs3
    case 0xca451a4e: // bcachefs
        return Second / 100;
    default:
        return 2 * Second;
    }
}

quint64 stampGranularity(quint64 device)
{
    if (const quint64 forTests = g_granularityForTests.load())
        return forTests;
    return stampGranularityOf(fileSystemType(device));
}

bool mayStampByOwnClockOf(quint64 statfsType)
{
    switch (statfsType) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x794c7630: // overlay
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
    case 0x2fc12fc1: // zfs
    case 0x7366746e: // ntfs3
    case 0xca451a4e: // bcachefs
        return false;
    default: // FAT, exFAT, user-space and network file systems, types not known
        return true;
    }
}

bool mayStampByOwnClock(quint64 device)
{
    if (const quint64 forTests = g_granularityForTests.load())
        return forTests >= Second;
    return mayStampByOwnClockOf(fileSystemType(device));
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

} // namespace FileSystemFacts
