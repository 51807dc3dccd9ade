#pragma once

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QtGlobal>

// A calendar time split into its fields, as Windows' system time holds it. Plain value.
struct cSystemTime
{
    quint16 Year = 0;
    quint16 Month = 0;
    quint16 DayOfWeek = 0; // 0 Sunday
    quint16 Day = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;
    quint16 Second = 0;
    quint16 Milliseconds = 0;
    bool operator==(const cSystemTime&) const = default;
};

// The fields of a Windows file time, without any zone conversion. False (and `st` untouched)
// for a time beyond the year 30827, which Windows cannot convert either.
bool FileTimeToSystemTime(quint64 ft, cSystemTime& st);

// Year, Month, Day, Hour, Minute, Second and Milliseconds, in this order. With `MultiLine`
// each as "%-13s\t = %d\r"; else "Year=2024 Month=3 ...".
QString PrintSystemTime(const cSystemTime& st, bool MultiLine);

// A file time (no zone conversion) as the locale's short date and long time; the time is left
// out at exactly midnight.
QString PrintFileTime(quint64 ft, const QLocale& locale = QLocale());

// The locale's long time format without the time zone, which Qt's long format carries and
// Windows' does not.
QString LongTimeFormat(const QLocale& locale);
// The size, date and time of files as the log and the copy window show them: the default
// locale's number, short date and long time (LongTimeFormat). Made for the many files of one
// run: the locale and its time format are looked up once, and a date already printed is not
// printed again. For one thread.
class FileTexts
{
public:
    FileTexts();
    QString size(qint64 bytes) const { return m_locale.toString(bytes); }
    QString date(QDate date);
    QString time(QTime time) const { return m_locale.toString(time, m_timeFormat); }

private:
    QLocale m_locale;
    QString m_timeFormat;
    QHash<qint64, QString> m_dates; // by Julian day
};

// The locale's time separator, as its long time format shows it (":" when it shows none).
QString TimeSeparator(const QLocale& locale);
