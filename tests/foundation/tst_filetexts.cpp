#include "foundation/TimeServices.h"
#include "platform/FileTime.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>

#include <limits>

// FileTexts writes sizes and times itself where the locale allows it: every text must be the
// one the locale writes, in locales that group, separate and write digits differently.
class TestFileTexts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void textsAreTheLocales_data()
    {
        QTest::addColumn<QString>("name");
        // Groups of three with a comma, a dot, a (narrow) no-break space, an apostrophe; a
        // minimum grouping of two; Indian grouping; Arabic-Indic and Bengali digits; 12-hour
        // clocks; a dot between hours and minutes; the C locale.
        for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "de_CH", "es_ES", "pl_PL", "hi_IN", "ar_EG",
                                 "bn_BD", "fi_FI", "da_DK", "zh_CN", "ko_KR", "ja_JP", "fa_IR", "en_IN"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void textsAreTheLocales()
    {
        QFETCH(QString, name);
        const QLocale locale(name);
        QLocale::setDefault(locale);
        FileTexts texts;
        const QString timeFormat = LongTimeFormat(locale);
        for (int h = 0; h < 24; ++h) {
            for (int m : {0, 1, 9, 10, 30, 59}) {
                for (int s : {0, 5, 10, 59}) {
                    const QTime t(h, m, s);
                    QCOMPARE(texts.time(t), locale.toString(t, timeFormat));
                }
            }
        }
        const qint64 max = std::numeric_limits<qint64>::max();
        for (qint64 n : {qint64(0),
                         qint64(1),
                         qint64(9),
                         qint64(10),
                         qint64(999),
                         qint64(1000),
                         qint64(1001),
                         qint64(9999),
                         qint64(10000),
                         qint64(65536),
                         qint64(100000),
                         qint64(999999),
                         qint64(1000000),
                         qint64(1234567),
                         qint64(12345678),
                         qint64(2147483648),
                         qint64(1099511627776),
                         max / 7,
                         max,
                         qint64(-1),
                         qint64(-1234567)})
            QCOMPARE(texts.size(n), locale.toString(n));
        for (const QDate d : {QDate(1980, 1, 1), QDate(2021, 2, 4), QDate(2021, 2, 4), QDate(2099, 12, 31)})
            QCOMPARE(texts.date(d), locale.toString(d, QLocale::ShortFormat));
        // A file time read as it is: the same texts as through a date-time in UTC.
        for (const QDateTime& t : {QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
                                   QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2021, 2, 4), QTime(14, 29, 47, 500), Qt::UTC),
                                   QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC),
                                   QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)}) {
            const quint64 fileTime = FileTime::fromDateTime(t) + 9999; // and ticks below a millisecond
            QString date, time;
            texts.stamp(fileTime, date, time);
            const QDateTime back = FileTime::toDateTime(fileTime);
            QCOMPARE(date, locale.toString(back.date(), QLocale::ShortFormat));
            QCOMPARE(time, locale.toString(back.time(), timeFormat));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileTexts)
#include "tst_filetexts.moc"
