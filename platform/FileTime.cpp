/*
 * Converts between Windows file times (100-ns ticks from 1601, UTC), Unix seconds and timespecs,
 * QDateTime, and Delphi-style day numbers. It also shifts between UTC and local file time.
 * Conversions that would land before 1601 give 0 rather than wrapping. All division on times that
 * may be negative goes through floorDiv/floorMod, so the remainder part stays non-negative.
 */
#include "platform/FileTime.h"

#include "platform/Faults.h"

#include <QTimeZone>

#include <atomic>
#include <cmath>

namespace FileTime {

namespace {
constexpr qint64 MsPerDay = 86400000;
const QDate delphiEpoch(1899, 12, 30);

// Division rounding toward negative infinity: floorDiv(-7, 2) gives -3 from C++, then -4 here.
// floorMod(-7, 2) is then 1.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}
} // namespace

quint64 fromUnix(qint64 seconds, qint64 nanoseconds)
{
    const qint64 epochSeconds = static_cast<qint64>(UnixEpoch / TicksPerSecond);
    // Normalise nanoseconds into [0, 10^9) first so that the sum below cannot go wrong.
    seconds += floorDiv(nanoseconds, 1000000000);
    nanoseconds = floorMod(nanoseconds, 1000000000);
    // Instants before 1601 clamp to 0.
    if (seconds < -epochSeconds)
        return 0;
    return static_cast<quint64>(seconds + epochSeconds) * TicksPerSecond + static_cast<quint64>(nanoseconds / 100);
}

quint64 fromTimespec(const timespec& ts)
{
    // The host's own times (nanoseconds in range, after 1601) need no normalising.
    constexpr qint64 epochSeconds = static_cast<qint64>(UnixEpoch / TicksPerSecond);
    if (ts.tv_nsec >= 0 && ts.tv_nsec < 1000000000 && ts.tv_sec >= -epochSeconds)
        return static_cast<quint64>(ts.tv_sec + epochSeconds) * TicksPerSecond + static_cast<quint64>(ts.tv_nsec / 100);
    return fromUnix(ts.tv_sec, ts.tv_nsec);
}

timespec toTimespec(quint64 fileTime)
{
    // Before 1970 the seconds go negative while tv_nsec stays in [0, 10^9). One tick before the
    // Unix epoch is {-1, 999999900}.
    const qint64 ticks = static_cast<qint64>(fileTime) - static_cast<qint64>(UnixEpoch);
    const qint64 tps = static_cast<qint64>(TicksPerSecond);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(floorDiv(ticks, tps));
    ts.tv_nsec = static_cast<long>(floorMod(ticks, tps) * 100);
    return ts;
}

quint64 now()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return Faults::clock(fromTimespec(ts));
}

qint64 localOffsetSeconds()
{
    // The offset is cached for 60 s of monotonic time. The initial validUntil of -1 forces a
    // lookup on the first call. A daylight-saving change is seen within a minute.
    static std::atomic<qint64> offset{0};
    static std::atomic<qint64> validUntil{-1};
    timespec mono{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &mono);
    if (mono.tv_sec < validUntil.load(std::memory_order_relaxed))
        return offset.load(std::memory_order_relaxed);
    // tm_gmtoff is the offset in effect now, daylight saving included. It is applied to every time
    // converted, whatever its date.
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    offset.store(local.tm_gmtoff, std::memory_order_relaxed);
    validUntil.store(mono.tv_sec + 60, std::memory_order_relaxed);
    return local.tm_gmtoff;
}

quint64 toLocal(quint64 utcFileTime)
{
    const qint64 shifted =
        static_cast<qint64>(utcFileTime) + localOffsetSeconds() * static_cast<qint64>(TicksPerSecond);
    // Results before 1601 clamp to 0.
    return shifted < 0 ? 0 : static_cast<quint64>(shifted);
}

quint64 toUtc(quint64 localFileTime)
{
    const qint64 shifted =
        static_cast<qint64>(localFileTime) - localOffsetSeconds() * static_cast<qint64>(TicksPerSecond);
    return shifted < 0 ? 0 : static_cast<quint64>(shifted);
}

QDateTime toDateTime(quint64 fileTime)
{
    const qint64 ticks = static_cast<qint64>(fileTime) - static_cast<qint64>(UnixEpoch);
    // floorDiv drops sub-millisecond ticks toward the past, also for times before 1970.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(ticks, 10000), QTimeZone::utc());
}

quint64 fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    const qint64 epochMs = static_cast<qint64>(UnixEpoch / 10000);
    // Invalid or pre-1601 date-times give 0.
    if (ms < -epochMs)
        return 0;
    return static_cast<quint64>(ms + epochMs) * 10000;
}

double toDelphi(quint64 fileTime)
{
    // Whole milliseconds, like the system's own conversion.
    const qint64 ms = static_cast<qint64>(fileTime / 10000);
    // DelphiEpochDays turns milliseconds since 1601 into milliseconds since the 1899-12-30 epoch.
    const qint64 msFromEpoch = ms - static_cast<qint64>(DelphiEpochDays) * MsPerDay;
    const qint64 days = floorDiv(msFromEpoch, MsPerDay);
    const double fraction = static_cast<double>(floorMod(msFromEpoch, MsPerDay)) / MsPerDay;
    // Before the epoch, the day is negative and the time of day is subtracted as a positive
    // fraction. 18 h before the epoch is day -1 at 06:00, so -1.25.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

quint64 fromDelphi(double dateTime)
{
    if (!std::isfinite(dateTime))
        return 0;
    const double whole = std::trunc(dateTime);
    const double fraction = std::fabs(dateTime - whole);
    // This is the inverse of toDelphi. -1.25 gives -86400000 + 21600000 ms, which is 18 h before
    // the epoch.
    const qint64 ms = static_cast<qint64>(whole) * MsPerDay + std::llround(fraction * MsPerDay);
    const qint64 total = ms + static_cast<qint64>(DelphiEpochDays) * MsPerDay;
    return total < 0 ? 0 : static_cast<quint64>(total) * 10000;
}

QDateTime delphiToDateTime(double dateTime)
{
    if (!std::isfinite(dateTime))
        return {};
    const double whole = std::trunc(dateTime);
    qint64 ms = std::llround(std::fabs(dateTime - whole) * MsPerDay);
    qint64 days = static_cast<qint64>(whole);
    // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms and carries into day 1 at
    // 00:00.
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++days;
    }
    // The result is a local date and time, with no zone conversion.
    return QDateTime(delphiEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double dateTimeToDelphi(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    // The date-time's own date and clock fields are used as they stand, in whatever zone it
    // carries.
    const qint64 days = delphiEpoch.daysTo(dateTime.date());
    const double fraction = static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / MsPerDay;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

} // namespace FileTime
