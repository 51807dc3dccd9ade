#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <ctime>

// Windows file times (100 ns since 1601-01-01 UTC) and Delphi-style date-times (days since
// 1899-12-30, the fraction being the time of day), converted to and from the host's clocks.
namespace FileTime {

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr quint64 UnixEpoch = 116444736000000000ULL;
constexpr quint64 TicksPerSecond = 10000000ULL;
constexpr quint64 TicksPerDay = 864000000000ULL;
// The last-write times a run takes for valid, by the upper 32 bits of the file time: from
// 1970-01-01 (this host's files often carry the Unix epoch) to about 2101-01-01.
constexpr quint32 FirstValidUpper = static_cast<quint32>(UnixEpoch >> 32);
constexpr quint32 LastValidUpper = 36737076;
// Days between 1601-01-01 and 1899-12-30.
constexpr double DelphiEpochDays = 109205.0;

// (seconds + 11644473600) * 10^7 + nanoseconds / 100. Times before 1601 give 0.
quint64 fromUnix(qint64 seconds, qint64 nanoseconds = 0);
quint64 fromTimespec(const timespec& ts);
// The inverse of fromUnix (the nanoseconds are a multiple of 100).
timespec toTimespec(quint64 fileTime);
// The system's clock now, in UTC: the clock file systems stamp saves with (as the fault seam
// alters it in tests: Faults::alterClock).
quint64 now();

// Local conversion as Windows does it: the offset from UTC in force now is applied, not the
// one in force at the stamp's date. The offset is refreshed at most once a minute.
qint64 localOffsetSeconds();
quint64 toLocal(quint64 utcFileTime);
quint64 toUtc(quint64 localFileTime);

// The UTC date-time of a file time (millisecond precision), and back. An invalid date-time gives 0.
QDateTime toDateTime(quint64 fileTime);
quint64 fromDateTime(const QDateTime& dateTime);

// Delphi date-times. A negative value counts whole days back from 1899-12-30 while its
// fraction still moves forward in the day (-1.25 is 1899-12-29 06:00), as Delphi has it.
double toDelphi(quint64 fileTime);
quint64 fromDelphi(double dateTime);
// The date-time's calendar date and wall-clock time, read as given (no zone conversion); the
// result is a QDateTime in local time.
QDateTime delphiToDateTime(double dateTime);
// The wall-clock date and time of `dateTime` in its own zone, as a Delphi date-time.
double dateTimeToDelphi(const QDateTime& dateTime);

} // namespace FileTime
