/*
 * Turns Windows file times, which count 100 ns ticks from 1601-01-01, into calendar fields and
 * locale texts. FileTimeToSystemTime and FileTexts::stamp both split a tick count into whole days,
 * placed on a Julian day, and the milliseconds into that day. FileTexts keeps one locale, its long
 * time format and a cache of printed dates. On the first size() or time() call it compares its own
 * digit writer with the locale on samples, and from then on it writes directly only where they
 * matched. LongTimeFormat and TimeSeparator both work from the locale's long time format with the
 * zone field removed.
 */
#include "foundation/TimeServices.h"

#include "platform/FileTime.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {
// Julian day of 1601-01-01, where Windows file times begin.
constexpr qint64 FileTimeEpochJulianDay = 2305814;
// The largest signed 64-bit value: FileTimeToSystemTime refuses any greater tick count and leaves
// `st` as it was.
constexpr quint64 MaxConvertibleFileTime = 0x7FFFFFFFFFFFFFFFULL;
} // namespace

bool FileTimeToSystemTime(quint64 ft, cSystemTime& st)
{
    if (ft > MaxConvertibleFileTime)
        return false;
    // Whole days pick the date. The remainder is always below one day, so Hour stays within 0..23.
    const quint64 days = ft / FileTime::TicksPerDay;
    quint64 rest = ft % FileTime::TicksPerDay;
    const QDate date = QDate::fromJulianDay(FileTimeEpochJulianDay + static_cast<qint64>(days));
    st.Year = static_cast<quint16>(date.year());
    st.Month = static_cast<quint16>(date.month());
    st.Day = static_cast<quint16>(date.day());
    // QDate counts Monday 1 to Sunday 7; modulo 7 turns Sunday into 0 and leaves the other days as
    // they are.
    st.DayOfWeek = static_cast<quint16>(date.dayOfWeek() % 7);
    // 10000 ticks make a millisecond. Example: a remainder of 452967890000 ticks gives ms
    // 45296789, so 789 ms, second 45296 % 60 = 56, minute 754 % 60 = 34 and hour 12, which is
    // 12:34:56.789.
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
        // Multi-line puts each name left-aligned in 13 columns (the negative width), then a tab, "
        // = ", the value and "\r". Single-line puts one space before every field after the first.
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
    // Quote characters toggle `quoted` and are kept, so a quoted literal keeps its t. Example:
    // "HH:mm:ss t" becomes "HH:mm:ss ", and trimming then gives "HH:mm:ss".
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        r.append(c);
    }
    return r.trimmed();
}

// This relies on m_locale being declared before m_timeFormat, so the locale is built before
// LongTimeFormat reads it.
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
    // insert returns an iterator to the stored text, so the new text is returned without a second
    // lookup.
    return m_dates.insert(day, m_locale.toString(date, QLocale::ShortFormat)).value();
}

void FileTexts::stamp(quint64 fileTime, QString& date, QString& time)
{
    // Whole days and the milliseconds into the day since 1 January 1601, the file times' day 0.
    constexpr qint64 JulianDay1601 = 2305814;
    constexpr quint64 TicksPerMs = 10000;
    constexpr quint64 MsPerDay = 86400000;
    // Example: one day's ticks plus 36000000000 ticks (one hour) give day 1, which is 1601-01-02,
    // and 3600000 ms, which is 01:00:00. The remainder is below 86400000, so it fits in int.
    const quint64 ms = fileTime / TicksPerMs;
    date = FileTexts::date(QDate::fromJulianDay(JulianDay1601 + static_cast<qint64>(ms / MsPerDay)));
    time = FileTexts::time(QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % MsPerDay)));
}

QString FileTexts::size(qint64 bytes)
{
    if (m_directSize == Direct::Unknown) {
        m_directSize = Direct::No;
        // The separator must be set before the probe, because directSize inserts it.
        m_groupSeparator = m_locale.groupSeparator();
        // Every length of number, with every digit in it.
        bool same = true;
        // n grows 1, 12, 123, ..., 1234567890, 12345678901, ... one digit at a time until it has
        // 19 digits, the length of the qint64 maximum. This compares every digit and every group
        // boundary.
        for (qint64 n = 0, digit = 1; same && n < std::numeric_limits<qint64>::max() / 10; ++digit) {
            n = n * 10 + digit % 10;
            same = directSize(n) == m_locale.toString(n);
        }
        // Zero and the maximum are checked on their own, because the loop starts above zero and
        // stops short of the maximum.
        same = same && directSize(0) == m_locale.toString(qint64(0)) &&
               directSize(std::numeric_limits<qint64>::max()) == m_locale.toString(std::numeric_limits<qint64>::max());
        if (same)
            m_directSize = Direct::Yes;
    }
    // Negative sizes always go to the locale; directSize writes only the digits of non-negative
    // numbers.
    if (m_directSize == Direct::Yes && bytes >= 0)
        return directSize(bytes);
    return m_locale.toString(bytes);
}

QString FileTexts::directSize(qint64 bytes) const
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + bytes % 10);
        bytes /= 10;
    } while (bytes > 0);
    QString text;
    // Room is reserved for the digits plus one separator per group of three after the first: 7
    // digits take 7 characters and 2 separators.
    text.reserve(count + (count - 1) / 3 * m_groupSeparator.size());
    for (int i = count - 1; i >= 0; --i) {
        text += QLatin1Char(digits[i]);
        // A separator follows the digit at index i (counted from the right, from 0) when i is a
        // multiple of three. So 1234567 prints 1, separator, 234, separator, 567.
        if (i > 0 && i % 3 == 0)
            text += m_groupSeparator;
    }
    return text;
}

bool FileTexts::parseTimeFormat()
{
    // Only fields of hours, minutes and seconds and literals that are no letters and no quotes.
    m_timeParts.clear();
    const QString& f = m_timeFormat;
    // Example: "HH:mm:ss" becomes h(2), ":", m(2), ":", s(2). Both h and H become field h, which
    // is written from hour().
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i);
        if (c == u'h' || c == u'H' || c == u'm' || c == u's') {
            qsizetype run = 1;
            while (i + run < f.size() && f.at(i + run) == c)
                ++run;
            if (run > 2)
                return false;
            m_timeParts.push_back({static_cast<char>(c.toLower().toLatin1()), static_cast<int>(run), {}});
            i += run;
            continue;
        }
        // Any other letter, a quote or a digit ends the attempt, and time() then leaves every text
        // to the locale.
        if (c.isLetter() || c == u'\'' || c.isDigit())
            return false;
        // Literal characters next to each other are gathered into one literal part.
        if (m_timeParts.empty() || m_timeParts.back().field != 0)
            m_timeParts.push_back({});
        m_timeParts.back().text += c;
        ++i;
    }
    return !m_timeParts.empty();
}

QString FileTexts::directTime(QTime time) const
{
    // Written in place: at most two digits a field, and the literals.
    QString text(m_timeFormat.size() + 3 * qsizetype(m_timeParts.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const TimePart& part : m_timeParts) {
        if (part.field == 0) {
            out = std::copy(part.text.cbegin(), part.text.cend(), out);
            continue;
        }
        const int value = part.field == 'h' ? time.hour() : part.field == 'm' ? time.minute() : time.second();
        // A width-1 field still shows two digits for values from 10 up; width 2 pads with a zero,
        // so 7 prints "7" for h and "07" for hh.
        if (value >= 10 || part.width == 2)
            *out++ = QLatin1Char(static_cast<char>('0' + value / 10));
        *out++ = QLatin1Char(static_cast<char>('0' + value % 10));
    }
    text.truncate(out - text.constData());
    return text;
}

QString FileTexts::time(QTime time)
{
    if (m_directTime == Direct::Unknown) {
        m_directTime = Direct::No;
        // Every hour, and minutes and seconds of one and of two digits.
        bool same = parseTimeFormat();
        for (int h = 0; same && h < 24; ++h) {
            // The minute and second formulas give 3 and 5 at hour 0 (one digit each) and 10 and 18
            // at hour 1. The last sample mixes a two-digit minute with a one-digit second. That
            // makes 72 samples in all.
            for (const QTime sample : {QTime(h, 0, 0), QTime(h, (h * 7 + 3) % 60, (h * 13 + 5) % 60), QTime(h, 59, 9)})
                same = same && directTime(sample) == m_locale.toString(sample, m_timeFormat);
        }
        if (same)
            m_directTime = Direct::Yes;
    }
    if (m_directTime == Direct::Yes && time.isValid())
        return directTime(time);
    return m_locale.toString(time, m_timeFormat);
}

QString TimeSeparator(const QLocale& locale)
{
    // Example: "HH:mm:ss" gives ":" and "h.mm" gives ".": the character right after the first run
    // of hour letters. The lowercase h is looked for first.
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
    // Only exactly 00:00:00.000 drops the time; one millisecond past midnight still prints it.
    if (time != QTime(0, 0))
        r += u' ' + locale.toString(time, LongTimeFormat(locale));
    return r;
}
