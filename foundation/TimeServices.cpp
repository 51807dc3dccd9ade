#include "foundation/TimeServices.h"

#include "platform/FileTime.h"

#include <QDate>
#include <QDateTime>

namespace {
// Julian day of 1601-01-01, where Windows file times begin.
constexpr qint64 FileTimeEpochJulianDay = 2305814;
constexpr quint64 MaxConvertibleFileTime = 0x7FFFFFFFFFFFFFFFULL;
} // namespace

bool FileTimeToSystemTime(quint64 ft, cSystemTime& st)
{
    if (ft > MaxConvertibleFileTime)
        return false;
    const quint64 days = ft / FileTime::TicksPerDay;
    quint64 rest = ft % FileTime::TicksPerDay;
    const QDate date = QDate::fromJulianDay(FileTimeEpochJulianDay + static_cast<qint64>(days));
    st.Year = static_cast<quint16>(date.year());
    st.Month = static_cast<quint16>(date.month());
    st.Day = static_cast<quint16>(date.day());
    st.DayOfWeek = static_cast<quint16>(date.dayOfWeek() % 7);
    const quint64 ms = rest / 10000;
    st.Milliseconds = static_cast<quint16>(ms % 1000);
    st.Second = static_cast<quint16>(ms / 1000 % 60);
    st.Minute = static_cast<quint16>(ms / 60000 % 60);
    st.Hour = static_cast<quint16>(ms / 3600000);
    return true;
}

QString PrintSystemTime(const cSystemTime& st, bool MultiLine)
{
    const std::pair<const char*, int> fields[] = {
        {"Year", st.Year},
        {"Month", st.Month},
        {"Day", st.Day},
        {"Hour", st.Hour},
        {"Minute", st.Minute},
        {"Second", st.Second},
        {"Milliseconds", st.Milliseconds},
    };
    QString r;
    bool first = true;
    for (const auto& [name, value] : fields) {
        const QString n = QString::fromLatin1(name);
        if (MultiLine)
            r += QStringLiteral("%1\t = %2\r").arg(n, -13).arg(value);
        else
            r += QStringLiteral("%1%2=%3").arg(first ? QString() : QStringLiteral(" "), n).arg(value);
        first = false;
    }
    return r;
}

QString LongTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString r;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        r.append(c);
    }
    return r.trimmed();
}

FileTexts::FileTexts() : m_timeFormat(LongTimeFormat(m_locale)) {}

QString FileTexts::date(QDate date)
{
    // The files of a tree share few days; a run over very many days keeps only the latest.
    constexpr qsizetype MostDates = 4096;
    const qint64 day = date.toJulianDay();
    if (const auto it = m_dates.constFind(day); it != m_dates.cend())
        return it.value();
    if (m_dates.size() >= MostDates)
        m_dates.clear();
    return m_dates.insert(day, m_locale.toString(date, QLocale::ShortFormat)).value();
}

QString TimeSeparator(const QLocale& locale)
{
    const QString format = LongTimeFormat(locale);
    qsizetype h = format.indexOf(u'h');
    if (h < 0)
        h = format.indexOf(u'H');
    if (h >= 0) {
        qsizetype i = h;
        while (i < format.size() && (format.at(i) == u'h' || format.at(i) == u'H'))
            ++i;
        if (i < format.size() && !format.at(i).isLetter() && format.at(i) != u'\'')
            return QString(format.at(i));
    }
    return QStringLiteral(":");
}

QString PrintFileTime(quint64 ft, const QLocale& locale)
{
    // The file time is taken as wall-clock time: read its fields as they are.
    const QDateTime utc = FileTime::toDateTime(ft);
    const QDate date = utc.date();
    const QTime time = utc.time();
    QString r = locale.toString(date, QLocale::ShortFormat);
    if (time != QTime(0, 0))
        r += u' ' + locale.toString(time, LongTimeFormat(locale));
    return r;
}
