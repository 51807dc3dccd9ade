/*
 * Keeps one failure plan per operation and the folder and clock alterations behind a single mutex;
 * every arming call sets `armed` and only `clear` resets it. Each hook is copied out under the
 * lock and run after the lock is released.
 */
#include "platform/Faults.h"

#include <array>
#include <functional>
#include <mutex>

namespace Faults {

namespace {
struct Plan
{
    int countdown = 0; // calls left until the failure; 0 = not armed
    int err = 0;
    bool repeat = false;
    std::function<void()> action; // runs instead of failing
};
std::mutex mutex;
// Indexed by the enum's value; `Op::Count` sizes the array.
std::array<Plan, static_cast<size_t>(Op::Count)> plans;
FolderIdentityAlteration folderAlteration;
ClockAlteration clockAlteration;
} // namespace

namespace detail {
// Stays set after a one-shot plan fires, so checks keep taking the lock until `clear`.
std::atomic<bool> armed{false};

int checkSlow(Op op)
{
    std::unique_lock lock(mutex);
    Plan& p = plans[static_cast<size_t>(op)];
    if (p.countdown == 0)
        return 0;
    // Example: failNth(op, 3) counts down 3 to 2 to 1 over two calls, and the third call sees 1
    // and fails.
    if (p.countdown > 1) {
        --p.countdown;
        return 0;
    }
    const int err = p.err;
    std::function<void()> action = p.action;
    // With `repeat` the countdown stays at 1, so every later call fails too.
    if (!p.repeat)
        p = Plan{};
    // Released first: an action that re-enters checkSlow would otherwise deadlock on this
    // non-recursive mutex.
    lock.unlock();
    // The action may call the host layer itself.
    if (action)
        action();
    return err;
}

void folderIdentitySlow(const QByteArray& hostFolder, FolderIdentity& identity)
{
    std::unique_lock lock(mutex);
    const FolderIdentityAlteration alter = folderAlteration;
    lock.unlock();
    if (alter)
        alter(hostFolder, identity);
}

quint64 clockSlow(quint64 now)
{
    std::unique_lock lock(mutex);
    const ClockAlteration alter = clockAlteration;
    lock.unlock();
    return alter ? alter(now) : now;
}
} // namespace detail

void failNth(Op op, int nth, int err, bool repeat)
{
    std::lock_guard lock(mutex);
    // An `nth` below 1 becomes 1 (the next call); the new plan replaces any earlier plan for this
    // operation, including a pending action.
    plans[static_cast<size_t>(op)] = Plan{nth < 1 ? 1 : nth, err, repeat, {}};
    detail::armed.store(true);
}

void runBeforeNth(Op op, int nth, std::function<void()> action, bool repeat)
{
    std::lock_guard lock(mutex);
    // An `err` of 0 lets the call go ahead once the action has run.
    plans[static_cast<size_t>(op)] = Plan{nth < 1 ? 1 : nth, 0, repeat, std::move(action)};
    detail::armed.store(true);
}

void alterFolderIdentity(FolderIdentityAlteration alter)
{
    std::lock_guard lock(mutex);
    folderAlteration = std::move(alter);
    detail::armed.store(true);
}

void alterClock(ClockAlteration alter)
{
    std::lock_guard lock(mutex);
    clockAlteration = std::move(alter);
    detail::armed.store(true);
}

void clear()
{
    std::lock_guard lock(mutex);
    plans.fill(Plan{});
    folderAlteration = nullptr;
    clockAlteration = nullptr;
    detail::armed.store(false);
}

} // namespace Faults
