/*
 * Checks the host layer's pure conversions with Qt Test data-driven slots: each *_data slot fills
 * a table, and its partner slot fetches one row at a time and compares. File times count
 * 100-nanosecond ticks from 1601. They are checked against Unix seconds, timespec, QDateTime, the
 * local offset in force and Delphi day counts. Wildcard is built once from a mask and asked to
 * match names, and DosAttrib parses and formats the attribute value. No slot depends on another,
 * but the local-offset checks read the process's time zone.
 */
#include "platform/DosAttrib.h"
#include "platform/FileTime.h"
#include "platform/Wildcard.h"

#include "support/TestEnvironment.h"

// File times, Delphi date-times, Windows masks and Samba's attribute value: the pure
// conversions of the host layer.
class TestFileTime : public QObject
{
    Q_OBJECT
private slots:
    void unixRoundTrip_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<quint64>("fileTime");
        QTest::newRow("unix epoch") << qint64(0) << qint64(0) << quint64(116444736000000000ULL);
        QTest::newRow("2000-01-01") << qint64(946684800) << qint64(0) << quint64(125911584000000000ULL);
        // One second adds 10000000 ticks, and 123456789 ns truncates to 1234567 ticks, so
        // 116444736000000000 + 10000000 + 1234567 = 116444736011234567; the last 89 ns are lost.
        QTest::newRow("sub-second ticks") << qint64(1) << qint64(123456789) << quint64(116444736011234567ULL);
        // -86400 s is -864000000000 ticks and 500 ns is 5 ticks, giving 116443872000000005: the
        // nanoseconds still count forward before 1970.
        QTest::newRow("before 1970") << qint64(-86400) << qint64(500) << quint64(116443872000000005ULL);
        // -11644473600 s is exactly -116444736000000000 ticks, which brings the value down to 0.
        QTest::newRow("1601") << qint64(-11644473600LL) << qint64(0) << quint64(0);
    }
    void unixRoundTrip()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, nanoseconds);
        QFETCH(quint64, fileTime);
        QCOMPARE(FileTime::fromUnix(seconds, nanoseconds), fileTime);
        const timespec ts = FileTime::toTimespec(fileTime);
        QCOMPARE(qint64(ts.tv_sec), seconds);
        // A file time holds only whole ticks, so 123456789 ns comes back as 123456700.
        QCOMPARE(qint64(ts.tv_nsec), nanoseconds / 100 * 100);
        QCOMPARE(FileTime::fromUnix(-11644473601LL, 0), quint64(0)); // before 1601 clamps
    }

    // The host's times take a shorter way; what it gives is what fromUnix gives, and times out
    // of the usual range still go the long way.
    void timespecAsUnix()
    {
        // Rows mix ordinary values with nanoseconds that are negative or above a second, and with
        // seconds at or before 1601, so both functions must agree on either side of the shorter
        // way's range, clamping included.
        const std::pair<qint64, qint64> times[] = {
            {0, 0},    {1, 123456789},  {-86400, 500}, {-11644473600LL, 0},     {-11644473601LL, 999999999},
            {1, -100}, {1, 1000000005}, {-1, -1},      {1700000000, 999999999}, {-11644473600LL, -1},
        };
        for (const auto& [seconds, nanoseconds] : times) {
            timespec ts{};
            ts.tv_sec = static_cast<time_t>(seconds);
            ts.tv_nsec = static_cast<long>(nanoseconds);
            QCOMPARE(FileTime::fromTimespec(ts), FileTime::fromUnix(seconds, nanoseconds));
        }
        // 1 s plus 1000000005 ns is 2.000000005 s: 20000000 ticks after the epoch value, with the
        // trailing 5 ns dropped, so nanoseconds above a second carry into the seconds.
        QCOMPARE(FileTime::fromTimespec(timespec{1, 1000000005}), quint64(116444736020000000ULL));
    }

    void dateTimeRoundTrip()
    {
        const QDateTime utc(QDate(2024, 2, 29), QTime(13, 14, 15, 678), Qt::UTC);
        const quint64 ft = FileTime::fromDateTime(utc);
        // 678 ms must reach the file time as 678000000 ns, so milliseconds are kept in full.
        QCOMPARE(ft, FileTime::fromUnix(utc.toSecsSinceEpoch(), 678000000));
        QCOMPARE(FileTime::toDateTime(ft), utc);
        // An invalid QDateTime maps to 0, the 1601 value, not to the Unix epoch.
        QCOMPARE(FileTime::fromDateTime(QDateTime()), quint64(0));
    }

    void localUsesTheOffsetInForceNow()
    {
        // Both sides use the offset in force when the test runs, so the check holds in any zone,
        // UTC included, where the offset is 0.
        const qint64 offset = QDateTime::currentDateTime().offsetFromUtc();
        QCOMPARE(FileTime::localOffsetSeconds(), offset);
        // A January stamp and a July stamp shift by the same amount, as on Windows.
        const quint64 january = FileTime::fromDateTime(QDateTime(QDate(2023, 1, 15), QTime(12, 0), Qt::UTC));
        const quint64 july = FileTime::fromDateTime(QDateTime(QDate(2023, 7, 15), QTime(12, 0), Qt::UTC));
        // Seconds become ticks by multiplying by 10000000. A zone one hour east gives 36000000000
        // for both stamps, whatever daylight saving would say for each month.
        QCOMPARE(qint64(FileTime::toLocal(january) - january), offset * 10000000);
        QCOMPARE(qint64(FileTime::toLocal(july) - july), offset * 10000000);
        // toUtc undoes toLocal exactly, with no tick lost.
        QCOMPARE(FileTime::toUtc(FileTime::toLocal(july)), july);
    }

    void delphi_data()
    {
        QTest::addColumn<QDateTime>("wallClock");
        QTest::addColumn<double>("delphi");
        // Delphi days count from 1899-12-30, so its midnight is 0.0. These QDateTimes are built
        // without a time spec, so they hold local wall-clock times.
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        // There are 36526 days from 1899-12-30 to 2000-01-01, plus 0.5 for noon.
        QTest::newRow("2000-01-01 noon") << QDateTime(QDate(2000, 1, 1), QTime(12, 0)) << 36526.5;
        // 06:00 on the day before the epoch is day -1 with a quarter day on top. It is written
        // -1.25, not -0.75: the fraction counts forward from that day's midnight while the sign
        // belongs to the whole value.
        QTest::newRow("before the epoch, fraction forward") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        QTest::newRow("1970") << QDateTime(QDate(1970, 1, 1), QTime(0, 0)) << 25569.0;
    }
    void delphi()
    {
        QFETCH(QDateTime, wallClock);
        QFETCH(double, delphi);
        // Exact comparison of doubles works here because every expected value is a whole number or
        // a half or a quarter, which binary represents exactly.
        QCOMPARE(FileTime::dateTimeToDelphi(wallClock), delphi);
        QCOMPARE(FileTime::delphiToDateTime(delphi), wallClock);
        // The same date-time from a file time that holds that wall-clock time.
        const QDateTime asUtc(wallClock.date(), wallClock.time(), Qt::UTC);
        const quint64 ft = FileTime::fromDateTime(asUtc);
        QCOMPARE(FileTime::toDelphi(ft), delphi);
        QCOMPARE(FileTime::fromDelphi(delphi), ft);
    }

    void wildcard_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        // A mask ending in .* also accepts a name with no dot at all.
        QTest::newRow("*.* takes a name without dot") << "*.*"
                                                      << "README" << true;
        QTest::newRow("*.* takes any name") << "*.*"
                                            << "a.b.c" << true;
        QTest::newRow("* takes any name") << "*"
                                          << "x" << true;
        QTest::newRow("*.txt") << "*.txt"
                               << "notes.txt" << true;
        QTest::newRow("*.txt folds ASCII case") << "*.txt"
                                                << "NOTES.TXT" << true;
        // The mask must reach the end of the name, so a further extension defeats it.
        QTest::newRow("*.txt needs the extension") << "*.txt"
                                                   << "notes.txt.bak" << false;
        QTest::newRow("*.txt not without dot") << "*.txt"
                                               << "txt" << false;
        // Only ASCII letters fold case, so é does not match É.
        QTest::newRow("non-ASCII letters do not fold")
            << QString::fromUtf8("é*") << QString::fromUtf8("É.txt") << false;
        QTest::newRow("non-ASCII letters as they are") << QString::fromUtf8("é*") << QString::fromUtf8("été") << true;
        QTest::newRow("? one character") << "?"
                                         << "x" << true;
        QTest::newRow("? not two") << "?"
                                   << "xy" << false;
        QTest::newRow("? not none") << "a?"
                                    << "a" << false;
        QTest::newRow("?? in the middle") << "d??.log"
                                          << "d01.log" << true;
        // A mask ending in a bare dot accepts only names without any dot.
        QTest::newRow("*. without dot") << "*."
                                        << "README" << true;
        QTest::newRow("*. not with dot") << "*."
                                         << "a.txt" << false;
        // The same .* rule lets readme.* match the bare README, case folded.
        QTest::newRow("name.* takes the bare name") << "readme.*"
                                                    << "README" << true;
        QTest::newRow("name.* takes an extension") << "readme.*"
                                                   << "readme.md" << true;
        QTest::newRow("name.* not another name") << "readme.*"
                                                 << "readmes" << false;
        QTest::newRow("several stars") << "*a*b*"
                                       << "xxaxxbxx" << true;
        // The second star first meets ab at position 3, but the name goes on after it, so matching
        // must retry further along and settle on the final ab.
        QTest::newRow("several stars, backtracking") << "*ab*ab"
                                                     << "abxabyab" << true;
        // Both stars can shrink: empty, ab, x, ab.
        QTest::newRow("several stars, shortest") << "*ab*ab"
                                                 << "abxab" << true;
        QTest::newRow("several stars, too short") << "*ab*ab"
                                                  << "abx" << false;
        QTest::newRow("exact") << "File.TXT"
                               << "file.txt" << true;
        // An empty mask is not read as * and matches no name.
        QTest::newRow("empty mask") << ""
                                    << "a" << false;
    }
    void wildcard()
    {
        QFETCH(QString, mask);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const Wildcard w(mask);
        QCOMPARE(w.matches(name), matches);
        QCOMPARE(w.matches(name), matches); // a compiled mask is reusable
    }

    void dosAttrib_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("attributes");
        // The length of 5 keeps the literal's trailing NUL. parse accepts this form as well as the
        // bare four bytes of the next row.
        QTest::newRow("hex text with NUL") << QByteArray("0x20", 5) << true << 0x20u;
        QTest::newRow("hex text without NUL") << QByteArray("0x24") << true << 0x24u;
        // The prefix is also accepted in upper case, as 0X.
        QTest::newRow("upper-case hex") << QByteArray("0X2A", 5) << true << 0x2Au;
        // Version 4 as Samba writes it: text, pad to even, version 4, level 4, pad to 4,
        // valid flags, attribute word, then times.
        QTest::newRow("version 4 binary")
            << QByteArray::fromHex("30783230000004000400000011000000240000000000000000000000") << true << 0x24u;
        // Version 1: the attribute word comes first.
        QTest::newRow("version 1 binary")
            << QByteArray::fromHex("3078323000000100010000000400000000000000") << true << 0x4u;
        // Version 3 after a longer text: seven bytes of text, one pad byte, and the record needs no more.
        QTest::newRow("version 3 after longer text")
            << QByteArray::fromHex("30783230323000000300030001000000210000000000") << true << 0x21u;
        // A binary part with a version parse does not know still succeeds, taking the value from
        // the leading hex text.
        QTest::newRow("unknown version keeps the text")
            << QByteArray::fromHex("307832300000090009000000ffffffff") << true << 0x20u;
        // Text that is not hex fails. So does text without the 0x prefix, and so does an empty
        // value.
        QTest::newRow("not hex") << QByteArray("0xZZ", 5) << false << 0u;
        QTest::newRow("no prefix") << QByteArray("20", 3) << false << 0u;
        QTest::newRow("empty") << QByteArray() << false << 0u;
    }
    void dosAttrib()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, ok);
        QFETCH(uint, attributes);
        quint32 got = 0;
        QCOMPARE(DosAttrib::parse(value, got), ok);
        // got is compared only on success, so the test does not depend on what a failing parse
        // leaves in it.
        if (ok)
            QCOMPARE(got, attributes);
    }
    void dosAttribFormat()
    {
        // format writes 0x, the hex digits and a trailing NUL, which makes five bytes for 0x24.
        QCOMPARE(DosAttrib::format(0x24), QByteArray("0x24", 5));
        quint32 back = 0;
        // Whatever format writes, parse must read back, here for a four-digit value.
        QVERIFY(DosAttrib::parse(DosAttrib::format(0x1234), back));
        QCOMPARE(back, 0x1234u);
    }
};

DORVAN_TEST_MAIN(TestFileTime)
#include "tst_filetime.moc"
