#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

struct FolderIdentity;

// Fault injection for tests: the host layer asks `Faults::check` before each real operation of
// a kind and fails with the errno it returns. Nothing is armed outside tests, and then a check
// costs one relaxed atomic load.
namespace Faults {

enum class Op
{
    Open,
    Read,
    Write,
    Flush,
    Close,
    Rename,
    Remove,
    MakeDir,
    RemoveDir,
    SetAttributes,
    SetTimes,
    Unnamed, // the making of a file without a name (O_TMPFILE)
    Mark,    // setting and reading the mark of a temporary file (ENOTSUP: no user attributes)
    Count
};

// From now on, the `nth` call (1 = the next one) of `op` fails with `err`; with `repeat`,
// that call and every later one fail.
void failNth(Op op, int nth, int err, bool repeat = false);
// From now on, `action` runs just before the `nth` call (1 = the next one) of `op`, which then
// goes ahead; with `repeat`, before that call and every later one. A test changes the world
// between two host calls with it (a file rewritten between two reads of a copy). The action
// runs on the thread that makes the call, outside the seam's lock.
void runBeforeNth(Op op, int nth, std::function<void()> action, bool repeat = false);
// From now on, `alter` sees the identity that a folder listing takes for the folder it lists (its
// host path) and may change it, as a disk mounted on the folder, taken off it or swapped would.
// It runs on the listing's thread, outside the seam's lock.
using FolderIdentityAlteration = std::function<void(const QByteArray& hostFolder, FolderIdentity& identity)>;
void alterFolderIdentity(FolderIdentityAlteration alter);
// From now on, `alter` turns what this machine's clock reads (a Windows file time in UTC, as
// FileTime::now gives it) into what the program's clock reads: a clock held still, set back or
// put forward, so that a rule of time is tested however fast the machine runs.
using ClockAlteration = std::function<quint64(quint64 now)>;
void alterClock(ClockAlteration alter);
// Disarms every fault.
void clear();

namespace detail {
extern std::atomic<bool> armed;
int checkSlow(Op op);
void folderIdentitySlow(const QByteArray& hostFolder, FolderIdentity& identity);
quint64 clockSlow(quint64 now);
} // namespace detail

// 0, or the errno this call must fail with.
inline int check(Op op)
{
    return detail::armed.load(std::memory_order_relaxed) ? detail::checkSlow(op) : 0;
}

// The identity a listing reports for the folder `hostFolder`, as the armed alteration makes it.
inline void folderIdentity(const QByteArray& hostFolder, FolderIdentity& identity)
{
    if (detail::armed.load(std::memory_order_relaxed))
        detail::folderIdentitySlow(hostFolder, identity);
}

// What the program's clock reads where this machine's reads `now`, as the armed alteration makes it.
inline quint64 clock(quint64 now)
{
    return detail::armed.load(std::memory_order_relaxed) ? detail::clockSlow(now) : now;
}

} // namespace Faults
