#pragma once

#include <atomic>

// Fault injection for tests: the host layer asks `Faults::check` before each real operation of
// a kind and fails with the errno it returns. Nothing is armed outside tests, and then a check
// costs one relaxed atomic load.
namespace Faults {

enum class Op { Open, Read, Write, Flush, Close, Rename, Remove, MakeDir, RemoveDir, SetAttributes, SetTimes, Count };

// From now on, the `nth` call (1 = the next one) of `op` fails with `err`; with `repeat`,
// that call and every later one fail.
void failNth(Op op, int nth, int err, bool repeat = false);
// Disarms every fault.
void clear();

namespace detail {
extern std::atomic<bool> armed;
int checkSlow(Op op);
} // namespace detail

// 0, or the errno this call must fail with.
inline int check(Op op)
{
    return detail::armed.load(std::memory_order_relaxed) ? detail::checkSlow(op) : 0;
}

} // namespace Faults
