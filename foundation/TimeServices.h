#pragma once

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <vector>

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
// run: the locale and its time format are looked up once, a date already printed is reused,
// and where the locale writes sizes in groups of three and times of hours, minutes and seconds
// in ASCII digits, they are written here directly. That direct form is used only after it gave
// the locale's very texts on samples of every length of number and every hour; else the
// locale writes every text. For one thread.
class FileTexts
{
public:
    FileTexts();
    QString size(qint64 bytes);
    QString date(QDate date);
    QString time(QTime time);
    // The date and the time of a file time, read as it is (no zone conversion), as date() and
    // time() write them.
    void stamp(quint64 fileTime, QString& date, QString& time);

private:
    // One part of a time format written directly: a field (h, m or s, with its width) or a
    // literal text.
    struct TimePart
    {
        char field = 0; // 0 for a literal
        int width = 1;
        QString text;
    };
    enum class Direct
    {
        Unknown,
        Yes,
        No
    };
    bool parseTimeFormat();
    QString directSize(qint64 bytes) const;
    QString directTime(QTime time) const;

    QLocale m_locale;
    QString m_timeFormat;
    QHash<qint64, QString> m_dates; // by Julian day
    Direct m_directSize = Direct::Unknown;
    Direct m_directTime = Direct::Unknown;
    QString m_groupSeparator;
    std::vector<TimePart> m_timeParts;
};

// The locale's time separator, as its long time format shows it (":" when it shows none).
QString TimeSeparator(const QLocale& locale);
