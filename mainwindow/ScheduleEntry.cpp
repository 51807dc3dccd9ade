#include "mainwindow/ScheduleEntry.h"

#include "foundation/MyStringList.h"

#include <cmath>

namespace ScheduleEntry {

int weekdayOf(QDate date)
{
    return date.dayOfWeek() - 1;
}

qint32 withMinute(qint32 entry, int minute)
{
    return qint32((quint32(entry) & 0xFFFF0000u) | (quint32(minute) & 0xFFFFu));
}

qint32 toggled(qint32 entry, int column)
{
    return qint32(quint32(entry) ^ (1u << (31 - column)));
}

QString text(qint32 entry)
{
    return QStringLiteral("%1").arg(minuteOf(entry), 4, 10, QLatin1Char('0'));
}

bool hasActiveEntry(const TMyStringList& entries)
{
    for (qsizetype i = 0; i < entries.count(); ++i) {
        if (isOn(entries.objects(i)))
            return true;
    }
    return false;
}

qsizetype dueEntry(const TMyStringList& entries, const QDateTime& local)
{
    const quint32 day = dayBit(weekdayOf(local.date()));
    const int minute = local.time().hour() * 60 + local.time().minute();
    for (qsizetype i = 0; i < entries.count(); ++i) {
        const qint32 e = entries.objects(i);
        if (isOn(e) && (quint32(e) & day) != 0 && minuteOf(e) == minute)
            return i;
    }
    return -1;
}

QList<qint32> fillSeries(int from, int until, int step, quint32 dayBits)
{
    QList<qint32> series;
    if (step < 1)
        return series;
    const quint32 days = dayBits & 0x7F000000u;
    for (int m = from; m <= until; m += step)
        series.append(qint32(days | quint32(m)));
    return series;
}

int countOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? n : 1;
}

int minuteOfTime(QTime time)
{
    // nearbyint rounds to even under the default rounding mode.
    return int(std::nearbyint(time.msecsSinceStartOfDay() / 60000.0));
}

} // namespace ScheduleEntry

bool cSchedulerClock::take(const QDateTime& local)
{
    // A minute is known by what the clock shows and by the instant it was taken: the same
    // wall-clock minute within the window is that minute again, whether a second tick fell in it
    // or the clock went back an hour. Older minutes are forgotten, so the list stays short.
    const qint64 now = local.toMSecsSinceEpoch();
    const int minute = local.time().hour() * 60 + local.time().minute();
    m_taken.removeIf([now](const Taken& t) { return qAbs(now - t.instant) >= RepeatWindowMs; });
    for (const Taken& t : std::as_const(m_taken)) {
        if (t.date == local.date() && t.minute == minute)
            return false;
    }
    m_taken.append({local.date(), minute, now});
    return true;
}
