#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

class TMyStringList;

// One schedule entry (`ScheduleEntry`): a 32-bit value held as the object of a string-list
// item. Bits 0-15 the minute of the day (hour x 60 + minute), bits 24-30 the weekdays (Monday
// bit 30 down to Sunday bit 24), bit 31 set while the entry is switched off.
// Stored in profiles and batch files: do not change the layout.
namespace ScheduleEntry {

// 00:00, Monday to Friday, on: what the Plus button adds.
inline constexpr qint32 NewEntry = 0x7C000000;
inline constexpr quint32 OffBit = 0x80000000u;
inline constexpr int MinutesPerDay = 1440;

inline int minuteOf(qint32 entry)
{
    return int(quint32(entry) & 0xFFFFu);
}
inline bool isOn(qint32 entry)
{
    return (quint32(entry) & OffBit) == 0;
}
// Weekday `day` counted Monday 0 to Sunday 6.
inline quint32 dayBit(int day)
{
    return 1u << (30 - day);
}
inline bool hasDay(qint32 entry, int day)
{
    return (quint32(entry) & dayBit(day)) != 0;
}
// Monday 0 ... Sunday 6.
int weekdayOf(QDate date);
// The entry with its minute replaced, its other bits kept.
qint32 withMinute(qint32 entry, int minute);
// A row cell of the scheduler's list: column 0 the on/off tick, 1 to 7 Monday to Sunday;
// the cell's bit (31 - column) inverted.
qint32 toggled(qint32 entry, int column);
// The list item's text: the minute in four digits ("0930" for minute 930).
QString text(qint32 entry);

// Whether the list holds an entry that is on (the scheduler timer runs only then).
bool hasActiveEntry(const TMyStringList& entries);
// The index of the first entry that is on, has the weekday of `local` and its minute; -1 when
// none. `local` is the wall-clock time as the local clock shows it.
qsizetype dueEntry(const TMyStringList& entries, const QDateTime& local);

// The series of the fill dialog: entries on (`dayBits` their weekdays) for from, from + step,
// ... up to and with until. Nothing for a step below 1 or until before from.
QList<qint32> fillSeries(int from, int until, int step, quint32 dayBits);
// The fill dialog's count: the text as a decimal number, 1 when it is not one.
int countOf(const QString& text);
// A time of day as the minute nearest to it (an exact half minute to the even neighbour).
int minuteOfTime(QTime time);

} // namespace ScheduleEntry

// The scheduler timer's memory of the wall-clock minutes it started runs in, so that a tick that
// comes early or late never starts a second run in the same minute, and neither does a minute
// that comes again because the clock went back (the night summer time ends).
class cSchedulerClock
{
public:
    // How long a minute that started a run is remembered, counted in real time.
    static constexpr qint64 RepeatWindowMs = 2 * 60 * 60 * 1000;

    // Whether a due entry at `local` may start a run now: not when the same wall-clock minute
    // (date, hour and minute) started one less than two hours before. Notes the minute when it
    // may.
    bool take(const QDateTime& local);
    void reset() { m_taken.clear(); }

private:
    struct Taken
    {
        QDate date;
        int minute = 0;
        qint64 instant = 0; // milliseconds since the epoch
    };
    QList<Taken> m_taken;
};
