/*
 * Exercises the run log from outside. Each test sets the log parameters, opens the shared log
 * object MyLog, writes keyed entries, closes it, then reads the host file back and compares its
 * UTF-16 lines. initTestCase injects the clock, the system version and the summary once, and init
 * resets the shared Parameters, the fault injection and the stop flag before each test, so every
 * test starts from the same settings. The helpers build logs byte for byte (byte order mark,
 * UTF-16LE, CRLF) and parse them back with cLog::ReadLn. PumpingUi runs a one-shot action when the
 * program lets events run, and a second descriptor holding an exclusive flock plays another copy
 * of the program that holds the log.
 */
#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "platform/Faults.h"

#include "support/FileStandIn.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <functional>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Builds a log file's bytes as the log writes them: little-endian UTF-16 with each line ended by
// CR LF. For example, {"ab"} gives FF FE 61 00 62 00 0D 00 0A 00. Pass bom = false for a record
// appended to an existing file, which must not carry a second mark.
QByteArray utf16(const QStringList& lines, bool bom = true)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const QString& line : lines) {
        const QString l = line + QStringLiteral("\r\n");
        // Two bytes per UTF-16 unit, in host order; the expected bytes match the file only on a
        // little-endian host.
        bytes.append(reinterpret_cast<const char*>(l.utf16()), l.size() * 2);
    }
    return bytes;
}

QByteArray readAll(const QString& hostPath)
{
    QFile f(hostPath);
    // A missing or unreadable file reads as empty bytes, so a comparison fails instead of the test
    // stopping here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& hostPath, const QByteArray& bytes)
{
    QFile f(hostPath);
    // QVERIFY returns from this helper only, so a failed open leaves the calling test running
    // against whatever file is there.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList linesOf(const QByteArray& bytes)
{
    QStringList lines;
    // Skips the two-byte mark only when it is there, so bare UTF-16 (as in readLineEnds) parses
    // too.
    qsizetype pos = bytes.startsWith("\xFF\xFE") ? 2 : 0;
    // ReadLn advances pos past the line and its end; the loop ends once pos reaches the size, so a
    // file ending in CR LF yields no trailing empty line.
    while (pos < bytes.size())
        lines.append(cLog::ReadLn(bytes, pos));
    return lines;
}

// A run as the log writes it: the empty line, the begin line of its day and `body` lines.
QStringList run(int day, int bodyLines, const QString& filler = QStringLiteral("x"))
{
    // The begin line is 14 + 5 + 1 + 129 = 149 characters, with the day zero-padded to five
    // digits. The end line is 8 + 141 = 149, the widths goldenRun checks.
    QStringList lines{QString(),
                      QStringLiteral("--- BEGIN --- %1 ").arg(day, 5, 10, QLatin1Char('0')) + QString(129, u'-')};
    for (int i = 0; i < bodyLines; ++i)
        lines.append(filler);
    lines.append(QStringLiteral("--- END ") + QString(141, u'-'));
    return lines;
}

// Lists the day of every begin line in order. It reads the five characters after "--- BEGIN --- ",
// and a day that is not a number gives 0.
QList<int> runDays(const QByteArray& bytes)
{
    QList<int> days;
    for (const QString& line : linesOf(bytes)) {
        if (line.startsWith(QStringLiteral("--- BEGIN --- ")))
            days.append(line.mid(14, 5).toInt());
    }
    return days;
}

// The scripted user interface, running an action the first time the program lets pending
// events run (while it waits for another copy of the program, for example).
class PumpingUi final : public ScriptedUi
{
public:
    // std::exchange empties onPump before calling it, so the action runs at most once, even if it
    // lets events run again. Tests check !onPump afterwards to prove the program did let events
    // run.
    void processEvents() override
    {
        if (onPump)
            std::exchange(onPump, {})();
    }
    std::function<void()> onPump;
};

} // namespace

// Every test shares MyLog, Parameters, fStop, MuteMode and cError, so init and cleanup reset them
// and tests that change the clock or lock wait put them back.
class TestRunLog : public QObject
{
    Q_OBJECT

    QDateTime m_now{QDate(2024, 3, 5), QTime(13, 4, 5, 123)};
    // The log as the host file system sees it; tests read, write, lock and replace this path
    // directly.
    QString m_hostLog;
    // The same file in the Windows form the program takes as its log name; error messages must
    // quote this form.
    QString m_winLog;
    static constexpr int Today = 45356; // 2024-03-05

private slots:
    // The UK English locale gives "Tuesday 05/03/2024" and the "1,234" grouping in expected lines.
    // The clock lambda reads m_now on every call, so a test can move time just by assigning it.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        cLog::setClock([this] { return m_now; });
        cLog::setSystemVersion([] {
            return QStringList{QStringLiteral("Debian GNU/Linux"), QStringLiteral("12"), QStringLiteral("6.1.0")};
        });
        cLog::setSummary([](QStringList& lines) { lines << QStringLiteral("Summary:"); });
        // The logs folder must exist before the first open; tests that remove or swap it recreate
        // it afterwards.
        QDir(TestEnvironment::home()).mkpath(QStringLiteral("logs"));
        m_hostLog = TestEnvironment::home() + QStringLiteral("/logs/Run log.txt");
        m_winLog = TestEnvironment::win(m_hostLog);
        // An empty Windows form would make the log unnamed and every test meaningless, so setup
        // stops here.
        QVERIFY(!m_winLog.isEmpty());
    }

    void init()
    {
        // Removing the file lets each test start from no log unless it writes one.
        QFile::remove(m_hostLog);
        Faults::clear();
        fStop = false;
        cLogParameters& l = Parameters.Log;
        l.lActive = true;
        l.lFileName = m_winLog;
        l.lDaily = false;
        l.lAppend = true;
        l.lLimit = false;
        l.lStamp = false;
        l.lNormal = false;
        // The widest a path may be before it is abridged; goldenRun's "C:\data\...final.txt" is 8
        // + 3 + 9 = 20 characters.
        l.lAbridge = 20;
        // The profile's file name makes the question box caption "Backup.dvp - Dorvan 7", as
        // secondOpenInTheSameProgramIsRefused checks.
        Parameters.ProfileName = QStringLiteral("C:\\no such folder\\Backup.dvp");
        Parameters.BatchRunning = false;
        Parameters.Problem3Message = true;
        ResetRunCounters();
    }

    void cleanup()
    {
        // Closing here leaves the next test a log that is not open, even after a failed check.
        MyLog.Close();
        Faults::clear();
    }

    // Texts longer than their columns stay whole, each after its two spaces; so does a label
    // longer than its column.
    void overlongColumnsStayWhole()
    {
        // No INIT is written, so the file holds only the two lines of this entry.
        MyLog.Open();
        QVERIFY(Parameters.Log.lAvailable);
        MyLog.Write(QStringLiteral("FILECOPIEDFORWARD"),
                    {QStringLiteral("C:\\a.txt"), QStringLiteral("123,456,789,012,345"),
                     QStringLiteral("Wednesday 05/03/2024"), QStringLiteral("12:00:00.000 UTC"),
                     QStringLiteral("D:\\a.txt"), QStringLiteral("1"), QStringLiteral("5/3"), QStringLiteral("1:00")});
        MyLog.Close();
        const QStringList lines = linesOf(readAll(m_hostLog));
        // The source name and the size both run past their columns: each keeps two spaces before
        // it, and the later columns are shifted right instead of cut.
        QVERIFY2(lines.contains(QStringLiteral("  File copied forward:                    C:\\a.txt") +
                                QString(12, u' ') +
                                QStringLiteral("  123,456,789,012,345  Wednesday 05/03/2024  12:00:00.000 UTC")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(QStringLiteral("                   to:                    D:\\a.txt") +
                                QString(12, u' ') + QStringLiteral("  ") + QString(13, u' ') + QStringLiteral("1  ") +
                                QString(12, u' ') + QStringLiteral("5/3  ") + QString(8, u' ') +
                                QStringLiteral("1:00")),
                 qPrintable(lines.join(u'\n')));
    }

    // Checks a whole record line by line with stamps on: the header from INIT, three entries with
    // their stamp lines, the silently ignored unknown key and the footer from EXIT.
    void goldenRun()
    {
        ScriptedUi ui;
        Parameters.Log.lStamp = true;
        MyLog.Open();
        QVERIFY(Parameters.Log.lAvailable);
        MyLog.Write(QStringLiteral("INIT"), {ctManually});
        // 13:04:05.123 plus 65 s is 13:05:10.123, minus 78 ms gives 13:05:10.045. That is the
        // stamp below, and the running time reads 1 min 5 sec.
        m_now = m_now.addSecs(65).addMSecs(-78); // 13:05:10.045
        const QString longPath = QStringLiteral("C:\\data\\projects\\2024\\report-final.txt");
        MyLog.Write(QStringLiteral("FILECOPIEDFORWARD"),
                    {longPath, QStringLiteral("1,234"), QStringLiteral("05/03/2024"), QStringLiteral("12:00:00"),
                     QStringLiteral("D:\\b.txt"), QString(), QString(), QString()});
        // Error code 5 adds the "! Error 5 - ..." line under the entry.
        MyLog.Write(QStringLiteral("ERROR"),
                    {QStringLiteral("C:\\a.txt"), QStringLiteral("7"), QStringLiteral("05/03/2024"),
                     QStringLiteral("12:00:00"), QStringLiteral("D:\\a.txt"), QString(), QString(), QString()},
                    5);
        MyLog.Write(QStringLiteral("DIRECTORYCREATED"), {QStringLiteral("D:\\new folder\\")});
        // An unknown key makes Write return false and leaves the file untouched; the expected list
        // has no stamp line for it.
        QVERIFY(!MyLog.Write(QStringLiteral("NO SUCH KEY"))); // no entry, not even a stamp line
        MyLog.Write(QStringLiteral("EXIT"), {cmAlways});
        MyLog.Close();

        const QByteArray bytes = readAll(m_hostLog);
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        // A single mark at the start shows that the appended record brought no second one.
        QVERIFY(!bytes.mid(2).contains("\xFF\xFE"));
        QVERIFY(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
        const QString stamp = QStringLiteral("13:05:10:045:");
        const QString begin = QStringLiteral("--- BEGIN --- %1 ").arg(Today) + QString(129, u'-');
        const QStringList expected{
            QString(),
            begin,
            QStringLiteral("Dorvan 7.0 on Debian GNU/Linux 12 6.1.0"),
            QStringLiteral("Profile: C:\\no such folder\\Backup.dvp"),
            QStringLiteral("- started by hand"),
            QStringLiteral("Tuesday 05/03/2024 13:04:05"),
            stamp,
            QStringLiteral("  File copied forward:                    C:\\data\\...final.txt           1,234     "
                           "  05/03/2024      12:00:00"),
            QStringLiteral("                   to:                    D:\\b.txt                                    "
                           "                       "),
            stamp,
            QStringLiteral("  ERROR copying:                          C:\\a.txt                           7     "
                           "  05/03/2024      12:00:00"),
            QStringLiteral("             to:                          D:\\a.txt                                    "
                           "                       "),
            QStringLiteral("  ! Error 5 - File/directory read-only/hidden/system or insufficient permissions."),
            stamp,
            QStringLiteral("  Directory created:                      D:\\new folder\\"),
            QStringLiteral("Tuesday 05/03/2024 13:05:10"),
            QStringLiteral("Total running time: 1 min 5 sec"),
            QStringLiteral("--- END ") + QString(141, u'-'),
        };
        const QStringList lines = linesOf(bytes);
        QCOMPARE(lines, expected);
        QCOMPARE(lines.at(1).size(), 149);
        QCOMPARE(lines.last().size(), 149);
        // The abridged name is exactly the width and the size column lines up for every name.
        QCOMPARE(lines.at(7).indexOf(QStringLiteral("1,234")) + 5, lines.at(10).indexOf(u'7') + 1);
        QVERIFY(lines.at(10).contains(QStringLiteral("ERROR")));
        QCOMPARE(ui.requests().size(), 0);
        // Restores the clock for the tests that follow.
        m_now = QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5, 123));
    }

    // The start line shows the start rounded to the second; the end line is rounded alike, so a
    // run shorter than a second never ends before it began.
    void endLineRoundedAsTheStart()
    {
        // 13:04:05.600 rounds up to 13:04:06, and the end at .900 also rounds to :06. The two date
        // lines are equal and the running time is 0 min 0 sec.
        m_now = QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5, 600));
        MyLog.Open();
        QVERIFY(Parameters.Log.lAvailable);
        MyLog.Write(QStringLiteral("INIT"), {ctManually});
        m_now = m_now.addMSecs(300); // 13:04:05.900
        MyLog.Write(QStringLiteral("EXIT"), {cmAlways});
        MyLog.Close();
        const QStringList lines = linesOf(readAll(m_hostLog));
        QCOMPARE(lines.filter(QStringLiteral("Tuesday 05/03/2024 13:04:0")),
                 QStringList({QStringLiteral("Tuesday 05/03/2024 13:04:06"), QStringLiteral("Tuesday 05/03/2024 13:04:06")}));
        QVERIFY(lines.contains(QStringLiteral("Total running time: 0 min 0 sec")));
        m_now = QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5, 123));
    }

    void entriesAndSwitches_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QStringList>("expected");

        // With lNormal set, an ordinary delete writes nothing, while the failed delete in the next
        // row is still logged with its error line.
        QTest::newRow("normal operation suppressed") << "FILEDELETED" << true << 0u << QStringList{};
        QTest::newRow("error entry kept under lNormal")
            << "FILENOTDELETED" << true << 32u
            << QStringList{
                   QStringLiteral("  ERROR deleting:                         C:\\x.txt                           "
                                  "1       01/01/2024      10:00:00"),
                   QStringLiteral("  ! Error 32 - File is being used by another process.")};
        QTest::newRow("snapshot not read")
            << "SNAPSHOTREAD" << false << 2u
            << QStringList{QStringLiteral("  Snapshot NOT read:                      C:\\x.txt  ! Error 2 - File not "
                                          "found.")};
        QTest::newRow("stamps short form")
            << "STAMPSCOPIEDFORWARD" << false << 0u
            << QStringList{QStringLiteral("  Date-time stamps transferred forward:   C:\\x.txt            "),
                           QStringLiteral("                                    to:   C:\\y.txt            ")};
        QTest::newRow("path too long") << "PathTooLong" << false << 0u
                                       << QStringList{QStringLiteral("ERROR: For 1,234 single files the path plus "
                                                                     "file name is longer than 260 characters")};
        QTest::newRow("summary") << "SUMMARY" << false << 0u << QStringList{QStringLiteral("Summary:")};
    }

    // lAppend is false and no INIT is written, so the file holds exactly the lines of this one
    // entry. That is why each row's expected list has no header or footer.
    void entriesAndSwitches()
    {
        QFETCH(QString, key);
        QFETCH(bool, normal);
        QFETCH(quint32, code);
        QFETCH(QStringList, expected);
        Parameters.Log.lNormal = normal;
        Parameters.Log.lAppend = false;
        MyLog.Open();
        cValues values{QStringLiteral("C:\\x.txt"), QStringLiteral("1"), QStringLiteral("01/01/2024"),
                       QStringLiteral("10:00:00")};
        if (key == u"STAMPSCOPIEDFORWARD")
            values = cValues{QStringLiteral("C:\\x.txt"), nullptr, nullptr, nullptr, QStringLiteral("C:\\y.txt")};
        if (key == u"PathTooLong")
            values = cValues{1234};
        MyLog.Write(key, values, code);
        MyLog.Close();
        QCOMPARE(linesOf(readAll(m_hostLog)), expected);
    }

    // Appending keeps "old" and adds "Canceled" with no second mark. A log that is not appended to
    // and gets no entries is just the two-byte mark after a bare open and close.
    void appendAndDaily()
    {
        writeAll(m_hostLog, utf16({QStringLiteral("old")}));
        MyLog.Open();
        MyLog.Write(QStringLiteral("CANCELED"));
        MyLog.Close();
        QCOMPARE(readAll(m_hostLog), utf16({QStringLiteral("old"), QStringLiteral("Canceled")}));

        Parameters.Log.lAppend = false;
        MyLog.Open();
        MyLog.Close();
        QCOMPARE(readAll(m_hostLog), QByteArray("\xFF\xFE", 2));

        Parameters.Log.lDaily = true;
        MakeThisFileName(Parameters.Log, true);
        // The daily name goes before the extension: chopped(4) drops ".txt" and " of Tuesday, 5
        // March 2024.txt" follows.
        QCOMPARE(Parameters.Log.lThisFileName, m_winLog.chopped(4) + QStringLiteral(" of Tuesday, 5 March 2024.txt"));
        // The dot in "a.b" belongs to a folder, so it is not taken as an extension and the suffix
        // goes at the very end.
        QCOMPARE(AppendDailyToFileName(QStringLiteral("C:\\a.b\\log")),
                 QStringLiteral("C:\\a.b\\log of Tuesday, 5 March 2024"));
    }

    // An inactive log is never available and writing to it makes no file. The name "%LOGFILE%"
    // counts as no log named: the user is asked NOLOGSPECIFIED, and answering No sets fStop.
    void inactiveAndUnnamed()
    {
        ScriptedUi ui;
        Parameters.Log.lActive = false;
        MyLog.Open();
        QVERIFY(!Parameters.Log.lAvailable);
        MyLog.Write(QStringLiteral("CANCELED"));
        QVERIFY(!QFile::exists(m_hostLog));

        Parameters.Log.lActive = true;
        Parameters.Log.lFileName = QStringLiteral("%LOGFILE%");
        ui.answer(UserInterface::No);
        MyLog.Open();
        QVERIFY(!Parameters.Log.lAvailable);
        QVERIFY(fStop);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).key, QStringLiteral("NOLOGSPECIFIED"));
        QCOMPARE(ui.events().first(), QStringLiteral("hint 0"));
        QCOMPARE(ui.events().last(), QStringLiteral("hint 1"));
    }

    // One program never writes one log twice at once: the second open is refused.
    void secondOpenInTheSameProgramIsRefused()
    {
        // Two cLog objects in one process: the first holds the file open, and the second's open is
        // refused with the error 32 text and the LOGUNAVAILABLE question.
        ScriptedUi ui;
        writeAll(m_hostLog, utf16({QStringLiteral("kept")}));
        cLog first;
        first.Open();
        QVERIFY(first.isOpen());
        // Were the second open to truncate before being refused, "kept" would be lost; the final
        // check proves the file still begins with it.
        Parameters.Log.lAppend = false; // must not empty the log that is in use
        ui.answer(UserInterface::No);
        MyLog.Open();
        QVERIFY(!MyLog.isOpen());
        QVERIFY(!Parameters.Log.lAvailable);
        QVERIFY(fStop);
        QCOMPARE(ui.requests().size(), 1);
        const ScriptedUi::Request& r = ui.requests().at(0);
        QCOMPARE(r.key, QStringLiteral("LOGUNAVAILABLE"));
        QVERIFY(r.text.contains(QStringLiteral("Error 32 - File is being used by another process.")));
        QVERIFY(r.text.contains(QStringLiteral("another copy of Dorvan is currently running")));
        QVERIFY(r.text.endsWith(QStringLiteral("Continue without log?")));
        QCOMPARE(r.caption, QStringLiteral("Backup.dvp - Dorvan 7"));
        // The refused open cleared the shared flag; it is set again before the first log closes
        // and writes.
        Parameters.Log.lAvailable = true;
        first.Close();
        QVERIFY(readAll(m_hostLog).startsWith(utf16({QStringLiteral("kept")})));
    }

    // Another copy of the program writes the log: this run writes nothing while it holds the
    // lock, keeps its record, and appends it whole after the other record once the lock is
    // free; also when the other run cut the log meanwhile (replaced the file by rename).
    void recordWaitsForAnotherCopy_data()
    {
        QTest::addColumn<bool>("otherCuts");
        QTest::addColumn<bool>("append");
        QTest::newRow("appended after the other record") << false << true;
        QTest::newRow("into the file the other run's cut made") << true << true;
        QTest::newRow("a log that is not appended to starts anew when it is free") << false << false;
    }
    // The other copy is a descriptor holding LOCK_EX. This run opens and records while locked, but
    // its Flush leaves the file as "kept". Only at Close, while waiting and letting events run,
    // does onPump add the other record or rename a new file over the name, then release the lock.
    void recordWaitsForAnotherCopy()
    {
        QFETCH(bool, otherCuts);
        QFETCH(bool, append);
        PumpingUi ui;
        writeAll(m_hostLog, utf16({QStringLiteral("kept")}));
        const int other = ::open(QFile::encodeName(m_hostLog).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        Parameters.Log.lAppend = append;

        MyLog.Open();
        QVERIFY(MyLog.isOpen());
        QVERIFY(Parameters.Log.lAvailable);
        MyLog.Write(QStringLiteral("INIT"), {ctManually});
        MyLog.Write(QStringLiteral("CANCELED"));
        MyLog.Flush();
        QCOMPARE(readAll(m_hostLog), utf16({QStringLiteral("kept")}));
        MyLog.Write(QStringLiteral("EXIT"), {cmAlways});

        // The other run ends while this one waits to close.
        ui.onPump = [&] {
            // No mark: this record is appended to the existing file by the other copy.
            const QByteArray record = utf16({QStringLiteral("other record")}, false);
            if (otherCuts) {
                // The replacement carries its own mark, as a file the other run cut would.
                writeAll(m_hostLog + QStringLiteral(".cut"), utf16({QStringLiteral("after cut")}) + record);
                QCOMPARE(::rename(QFile::encodeName(m_hostLog + QStringLiteral(".cut")).constData(),
                                  QFile::encodeName(m_hostLog).constData()),
                         0);
            } else {
                QCOMPARE(::write(other, record.constData(), record.size()), ssize_t(record.size()));
            }
            ::close(other);
        };
        MyLog.Close();
        QVERIFY(!ui.onPump);
        QCOMPARE(ui.requests().size(), 0);
        QCOMPARE(MyLog.WriteError(), 0u);

        const QStringList lines = linesOf(readAll(m_hostLog));
        // A run that does not append starts the file anew once it is free, so nothing comes before
        // its record.
        const QStringList before = !append ? QStringList{}
                                   : otherCuts
                                       ? QStringList{QStringLiteral("after cut"), QStringLiteral("other record")}
                                       : QStringList{QStringLiteral("kept"), QStringLiteral("other record")};
        QCOMPARE(lines.mid(0, before.size()), before);
        const QStringList ours = lines.mid(before.size());
        QCOMPARE(ours.value(1).left(14), QStringLiteral("--- BEGIN --- "));
        // Our record is empty line, begin line, version, profile, "- started by hand", date, then
        // "Canceled" at index 6.
        QCOMPARE(ours.value(6), QStringLiteral("Canceled"));
        QCOMPARE(ours.last().left(8), QStringLiteral("--- END "));
        QCOMPARE(ours.count(QStringLiteral("Canceled")), 1);
        QVERIFY(readAll(m_hostLog).startsWith("\xFF\xFE"));
    }

    // A log held for ever (a copy of the program that hangs, another tool): the run's end waits
    // for it a while, saying so, and then appends the record whole without the lock; the lines
    // after the run do not wait again. Where even that write fails, the run has an error, said on
    // standard error in mute mode.
    void logHeldForEverIsAppendedWithoutTheLock_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("appended without the lock") << false;
        QTest::newRow("the write fails too") << true;
    }
    // A wait of 0 means the run's end does not wait at all. onPump would free the lock if events
    // were let run, so waitedPastTheLimit staying false proves there was no wait. The record is
    // then appended without the lock, and AppendAfterRun adds its line without waiting again.
    void logHeldForEverIsAppendedWithoutTheLock()
    {
        QFETCH(bool, writeFails);
        PumpingUi ui;
        ui.setStepLabel(QStringLiteral("Running profile"));
        writeAll(m_hostLog, utf16({QStringLiteral("kept")}));
        int other = ::open(QFile::encodeName(m_hostLog).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        // No wait at all: a run that still waits (and so lets events run) is freed, and fails.
        cLog::setLockWait(0);
        bool waitedPastTheLimit = false;
        ui.onPump = [&] {
            waitedPastTheLimit = true;
            ::close(std::exchange(other, -1));
        };
        MuteMode = true;
        cError = 0;

        MyLog.Open();
        MyLog.Write(QStringLiteral("INIT"), {ctManually});
        MyLog.Write(QStringLiteral("CANCELED"));
        MyLog.Write(QStringLiteral("EXIT"), {cmAlways});
        // With the write failing as a full disk, the error is 112, counted once in cError and told
        // once on standard error.
        if (writeFails)
            Faults::failNth(Faults::Op::Write, 1, ENOSPC, true);
        const QString errors = TestEnvironment::capturedStandardError([] {
            MyLog.Close();
            MyLog.AppendAfterRun({QStringLiteral("ERROR: after the run")});
        });
        Faults::clear();
        MuteMode = false;
        // Puts back the lock wait the other tests use.
        cLog::setLockWait(-1);
        // onPump may already have closed the descriptor and left -1 in other.
        if (other >= 0)
            ::close(other);

        QVERIFY(!waitedPastTheLimit);
        // "Waiting for the log" is shown once, by the run's end; the lines after the run add no
        // second wait. The step label is then put back.
        QCOMPARE(ui.stepLabels().count(QStringLiteral("Waiting for the log")), 1);
        QCOMPARE(ui.stepLabel(), QStringLiteral("Running profile"));
        const QStringList lines = linesOf(readAll(m_hostLog));
        if (writeFails) {
            QCOMPARE(MyLog.WriteError(), 112u);
            QCOMPARE(cError, 1);
            QCOMPARE(errors.count(QStringLiteral("Dorvan 7: Cannot write the log ")), 1);
            QCOMPARE(lines.first(), QStringLiteral("kept"));
            return;
        }
        QCOMPARE(MyLog.WriteError(), 0u);
        QCOMPARE(errors, QString());
        QCOMPARE(lines.first(), QStringLiteral("kept"));
        // The file begins "kept", then our empty line, so our begin line is at index 2.
        QCOMPARE(lines.value(2).left(14), QStringLiteral("--- BEGIN --- "));
        QCOMPARE(lines.count(QStringLiteral("Canceled")), 1);
        QCOMPARE(lines.at(lines.size() - 2).left(8), QStringLiteral("--- END "));
        // The after-run line follows the end line of the record.
        QCOMPARE(lines.last(), QStringLiteral("ERROR: after the run"));
    }

    // The log's name stops leading to the file the run opened: deleted, its folder removed, or
    // replaced by a link to a file elsewhere, while another copy of the program holds the log
    // (this run waits with its record) or while this run writes it. The record goes into a log
    // at the name where one can be made there, and is never written through a link; a record
    // that reaches no log is an error of the run, said on standard error in mute mode. A folder
    // swapped for a link to another folder holding a file of the log's name leaves that file
    // alone: the record goes into the log in the folder the run opened it in.
    void logNameLostDuringTheRun_data()
    {
        QTest::addColumn<int>("held"); // 0 not by another copy, 1 to the end, 2 until the name changes
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("append");
        QTest::addColumn<quint32>("code"); // 0: the record is in a new log at the name
        QTest::newRow("deleted while waiting: a new log") << 1 << "delete" << true << 0u;
        QTest::newRow("folder removed while waiting") << 1 << "folder" << true << 3u;
        QTest::newRow("link while waiting, appending") << 2 << "link" << true << 1921u;
        QTest::newRow("link while waiting, emptying") << 2 << "link" << false << 1921u;
        QTest::newRow("link while waiting for ever") << 1 << "link" << false << 1921u;
        QTest::newRow("deleted while this run writes") << 0 << "delete" << true << 2u;
        QTest::newRow("link while this run writes") << 0 << "link" << false << 2u;
        QTest::newRow("folder swapped for a link while waiting") << 2 << "folder link" << false << 0u;
    }
    // held 1 keeps the lock until the wait of 2000 runs out, so the record is written without it.
    // held 2 frees the lock right after the name changes, and held 0 changes the name after this
    // run's Flush. The file at outside must stay unchanged in every row, so no write went through
    // a link. code 0 means the record lies in a log at the name, and any other code must be
    // counted and told once.
    void logNameLostDuringTheRun()
    {
        QFETCH(int, held);
        QFETCH(QString, change);
        QFETCH(bool, append);
        QFETCH(quint32, code);
        PumpingUi ui;
        const QString folder = TestEnvironment::home() + QStringLiteral("/logs");
        const QString outside = TestEnvironment::home() + QStringLiteral("/outside.txt");
        const QString elsewhere = TestEnvironment::home() + QStringLiteral("/elsewhere");
        const QString moved = folder + QStringLiteral(".moved");
        const QByteArray secret("not the log's");
        writeAll(outside, secret);
        writeAll(m_hostLog, utf16({QStringLiteral("kept")}));
        int other = -1;
        if (held) {
            other = ::open(QFile::encodeName(m_hostLog).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(other >= 0);
            QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        }
        const auto changeName = [&] {
            if (change == u"delete") {
                QVERIFY(QFile::remove(m_hostLog));
            } else if (change == u"folder") {
                QVERIFY(QDir(folder).removeRecursively());
            } else if (change == u"folder link") {
                QVERIFY(QDir().mkpath(elsewhere));
                writeAll(elsewhere + QStringLiteral("/Run log.txt"), secret);
                // The real folder is moved aside and a link to elsewhere takes its name. elsewhere
                // already holds a "Run log.txt", which must keep its contents.
                QVERIFY(QDir().rename(folder, moved));
                QVERIFY(QFile::link(elsewhere, folder));
            } else {
                const QString link = m_hostLog + QStringLiteral(".link");
                QVERIFY(QFile::link(outside, link));
                // rename puts the link in the log's place at once, so the name never lacks a file.
                QCOMPARE(::rename(QFile::encodeName(link).constData(), QFile::encodeName(m_hostLog).constData()), 0);
            }
            // Freeing the lock only after the change lets the waiting run see the changed name as
            // it takes the lock.
            if (held == 2)
                ::close(std::exchange(other, -1));
        };
        Parameters.Log.lAppend = append;
        cLog::setLockWait(held ? 2000 : -1); // the lock is never given back in this test
        MuteMode = true;
        cError = 0;
        const QString errors = TestEnvironment::capturedStandardError([&] {
            MyLog.Open();
            MyLog.Write(QStringLiteral("INIT"), {ctManually});
            MyLog.Flush();
            if (held)
                ui.onPump = changeName; // while the run waits for the lock at its end
            else
                changeName();
            MyLog.Write(QStringLiteral("CANCELED"));
            MyLog.Write(QStringLiteral("EXIT"), {cmAlways});
            MyLog.Close();
        });
        MuteMode = false;
        cLog::setLockWait(-1);
        if (other >= 0)
            ::close(other);
        if (change == u"folder link") {
            QCOMPARE(readAll(elsewhere + QStringLiteral("/Run log.txt")), secret);
            // Removes the link and moves the real folder back, so m_hostLog below reads the log in
            // the folder the run opened it in.
            QVERIFY(QFile::remove(folder) && QDir().rename(moved, folder) && QDir(elsewhere).removeRecursively());
        }
        // Recreates the logs folder after the row that removed it.
        QDir().mkpath(folder);

        QVERIFY(!ui.onPump);
        QCOMPARE(readAll(outside), secret);
        QCOMPARE(MyLog.WriteError(), code);
        if (code != 0) {
            QCOMPARE(cError, 1);
            QCOMPARE(errors.count(QStringLiteral("Dorvan 7: Cannot write the log ")), 1);
            return;
        }
        QCOMPARE(errors, QString());
        QCOMPARE(cError, 0);
        const QByteArray bytes = readAll(m_hostLog);
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QStringList lines = linesOf(bytes);
        QCOMPARE(lines.value(1).left(14), QStringLiteral("--- BEGIN --- "));
        QCOMPARE(lines.count(QStringLiteral("Canceled")), 1);
        QCOMPARE(lines.last().left(8), QStringLiteral("--- END "));
    }

    // The lines after the run (a mail not sent) that cannot reach the log are an error too.
    void linesAfterTheRunThatReachNoLogAreAnError()
    {
        // After a normal run the log file is replaced by a folder of the same name, so
        // AppendAfterRun reaches no log. That fails with 5, counted in cError and told on standard
        // error.
        MyLog.Open();
        MyLog.Write(QStringLiteral("INIT"), {ctManually});
        MyLog.Close();
        QVERIFY(QFile::remove(m_hostLog));
        QVERIFY(QDir().mkpath(m_hostLog)); // a folder in the log's place
        MuteMode = true;
        cError = 0;
        const QString errors =
            TestEnvironment::capturedStandardError([] { MyLog.AppendAfterRun({QStringLiteral("ERROR: mail")}); });
        MuteMode = false;
        QVERIFY(QDir().rmdir(m_hostLog));
        QCOMPARE(MyLog.WriteError(), 5u);
        QCOMPARE(cError, 1);
        QCOMPARE(errors.count(QStringLiteral("Dorvan 7: Cannot write the log ")), 1);
    }

    // A log that cannot be opened (a pipe, with or without a reader, or a folder in its place) is
    // an error of the run as a full disk is, said on standard error in mute mode; the problem box
    // asks as before. Opening the pipe never waits for a reader or a writer.
    void logThatCannotBeOpenedIsAnError_data() { FileStandIn::addRows(); }
    // The kind of thing put at the log's path comes from the row. The user answers Yes to go on
    // without the log, so fStop stays false. The failure is still an error of the run, told once
    // on standard error with the Windows-form name.
    void logThatCannotBeOpenedIsAnError()
    {
        QFETCH(QString, kind);
        ScriptedUi ui;
        const FileStandIn standIn(m_hostLog, kind);
        QVERIFY(standIn.made());
        ui.answer(UserInterface::Yes); // go on without the log
        MuteMode = true;
        const QString errors = TestEnvironment::capturedStandardError([] { MyLog.Open(); });
        MuteMode = false;

        QVERIFY(!MyLog.isOpen());
        QVERIFY(!Parameters.Log.lAvailable);
        QVERIFY(MyLog.WriteError() != 0);
        QCOMPARE(errors.count(QStringLiteral("Dorvan 7: Cannot write the log ")), 1);
        QVERIFY2(errors.contains(m_winLog), qPrintable(errors));
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).key, QStringLiteral("LOGUNAVAILABLE"));
        QVERIFY(!fStop);
        // Where the object at the path leads to a file, that file's contents must be unchanged.
        if (!standIn.target().isEmpty())
            QCOMPARE(readAll(standIn.target()), FileStandIn::TargetContents);
    }

    // A log that cannot be written (a full disk, a close that fails) is an error of the run,
    // counted once and said on standard error in mute mode; the run goes on.
    void writeFailureIsAnError_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<quint32>("code");
        QTest::newRow("disk full") << int(Faults::Op::Write) << 112u;
        QTest::newRow("close fails") << int(Faults::Op::Close) << 31u;
    }
    // The first write or close fails. Every later write in the run hits the same broken log, but
    // the error is counted once, and the run asks nothing.
    void writeFailureIsAnError()
    {
        QFETCH(int, op);
        QFETCH(quint32, code);
        ScriptedUi ui;
        MuteMode = true;
        cError = 0;
        MyLog.Open();
        // ENOSPC gives 112, as the disk-full text elsewhere shows, and EIO gives 31.
        Faults::failNth(Faults::Op(op), 1, op == int(Faults::Op::Write) ? ENOSPC : EIO, true);
        const QString errors = TestEnvironment::capturedStandardError([] {
            MyLog.Write(QStringLiteral("INIT"), {ctManually});
            MyLog.Flush();
            MyLog.Write(QStringLiteral("CANCELED"));
            MyLog.Close();
        });
        Faults::clear();
        MuteMode = false;
        QCOMPARE(MyLog.WriteError(), code);
        QCOMPARE(cError, 1);
        QCOMPARE(errors.count(QStringLiteral("Dorvan 7: Cannot write the log ")), 1);
        QVERIFY2(errors.contains(m_winLog), qPrintable(errors));
        QCOMPARE(ui.requests().size(), 0);

        // Opening again clears the write error, so one run's failure is not carried into the next.
        MyLog.Open();
        QCOMPARE(MyLog.WriteError(), 0u); // each run starts afresh
        MyLog.Close();
    }

    // A name may hold a line feed or any other control character: it cannot forge a line.
    // Abridged names are cut at whole characters, never inside a surrogate pair.
    void namesCannotBreakLines()
    {
        // Each control character in a name is written as a code of its hex value in angle
        // brackets: line feed becomes <0A>, CR <0D>, U+0085 <85> and tab <09>. The forged entry
        // therefore stays inside one line, and the file has exactly two.
        Parameters.Log.lAppend = false;
        MyLog.Open();
        const QString forged = QStringLiteral("C:\\a\\x\n  File deleted: C:\\forged.txt\r\u0085\t.txt");
        MyLog.Write(QStringLiteral("DIRECTORYCREATED"), {forged});
        // A four-byte UTF-8 character becomes a surrogate pair. Sixty of them are 120 UTF-16
        // units, well past the width of 20, so abridging must cut between pairs.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        MyLog.Write(QStringLiteral("FILEDELETED"), {QStringLiteral("C:\\") + face.repeated(60), QStringLiteral("1"),
                                                    QStringLiteral("01/01/2024"), QStringLiteral("10:00:00")});
        MyLog.Close();
        const QStringList lines = linesOf(readAll(m_hostLog));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("  Directory created:                      C:\\a\\x<0A>  File deleted: "
                                             "C:\\forged.txt<0D><85><09>.txt"));
        QVERIFY(lines.at(1).isValidUtf16());
        QVERIFY(lines.at(1).contains(face + QStringLiteral("...") + face));
    }

    // A name that spells a code ("<0A>") is written apart from the name that holds the character:
    // a "<" that would begin a code is written as its own code. Every other "<" stays as it is.
    void escapesCannotBeImitated()
    {
        // A code is two or four uppercase hex digits in angle brackets. A "<" that would begin one
        // is written as <3C>, so "new<0A>line.txt" becomes "new<3C>0A>line.txt", which no name
        // without a line feed produces. Lowercase, unclosed, three- or five-digit and empty
        // brackets stay as they are.
        const QList<std::pair<QString, QString>> names{
            {QStringLiteral("new\nline.txt"), QStringLiteral("new<0A>line.txt")},
            {QStringLiteral("new<0A>line.txt"), QStringLiteral("new<3C>0A>line.txt")},
            {QStringLiteral("new<3C>0A>line.txt"), QStringLiteral("new<3C>3C>0A>line.txt")},
            {QStringLiteral("<\n"), QStringLiteral("<<0A>")},
            {QStringLiteral("p<2028>s"), QStringLiteral("p<3C>2028>s")},
            {QStringLiteral("p\u2028s"), QStringLiteral("p<2028>s")},
            {QStringLiteral("a<b>, <0a>, <0A, <ABC>, <12345>, <>"),
             QStringLiteral("a<b>, <0a>, <0A, <ABC>, <12345>, <>")},
        };
        Parameters.Log.lAppend = false;
        MyLog.Open();
        for (const auto& name : names)
            MyLog.Write(QStringLiteral("DIRECTORYCREATED"), {QStringLiteral("C:\\") + name.first});
        MyLog.Close();
        QStringList expected;
        for (const auto& name : names)
            expected << QStringLiteral("  Directory created:                      C:\\") + name.second;
        QCOMPARE(linesOf(readAll(m_hostLog)), expected);

        // Standard error in mute mode writes names as the log does.
        MuteMode = true;
        // ESC becomes <1B>, BEL <07>, and the literal "<07>" gets <3C>. The line is prefixed
        // "Dorvan 7: " and ended with a newline.
        const QString errors =
            TestEnvironment::capturedStandardError([] { ReportInMuteMode(QStringLiteral("line \x1b[31m\a<07>")); });
        MuteMode = false;
        QCOMPARE(errors, QStringLiteral("Dorvan 7: line <1B>[31m<07><3C>07>\n"));
    }

    // Unit 0 counts runs, 1 megabytes and 2 days, with limit as the number kept; an empty keptDays
    // means the log must stay byte-identical.
    void cut_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<int>>("keptDays"); // empty: the log stays byte-identical

        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve += run(Today - 12 + i, 2);
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten += run(Today - 10 + i, 2);
        QTest::newRow("12 runs, keep 10") << utf16(twelve) << 0 << 10 << QList<int>{45347, 45348, 45349, 45350, 45351,
                                                                                    45352, 45353, 45354, 45355, 45356};
        QTest::newRow("10 runs, keep 10") << utf16(ten) << 0 << 10 << QList<int>{};
        QTest::newRow("limit 0 runs cuts nothing") << utf16(ten) << 0 << 0 << QList<int>{};

        const QString filler(200, u'm'); // 404 bytes a line
        // Each line of 200 characters plus CR LF is 404 bytes, so 3000 lines alone pass a megabyte
        // and the log stays as it is. In the next row each run is about 404,000 bytes: all three
        // pass the limit, the last two do not, so the oldest goes.
        QTest::newRow("megabytes: current run alone too large")
            << utf16(run(Today - 1, 2, filler) + run(Today, 3000, filler)) << 1 << 1 << QList<int>{};
        QTest::newRow("megabytes: oldest runs go")
            << utf16(run(Today - 2, 1000, filler) + run(Today - 1, 1000, filler) + run(Today, 1000, filler)) << 1 << 1
            << QList<int>{Today - 1, Today};
        // With one day kept, the leading text and the runs of Today-3 and Today-1 go; both runs of
        // Today stay.
        QTest::newRow("days: today only") << utf16(QStringList{QStringLiteral("older text")} + run(Today - 3, 1) +
                                                   run(Today - 1, 1) + run(Today, 1) + run(Today, 1))
                                          << 2 << 1 << QList<int>{Today, Today};
        QTest::newRow("days: everything recent") << utf16(run(Today - 3, 1) + run(Today, 1)) << 2 << 7 << QList<int>{};
        QStringList invalid = run(Today - 5, 1);
        // "abcde" is no day, so that begin line does not start a run. Keeping one run leaves only
        // Today's, and this line is cut with the older part.
        invalid += QStringList{QString(), QStringLiteral("--- BEGIN --- abcde ") + QString(129, u'-')};
        invalid += run(Today, 1);
        QTest::newRow("begin line without a day is no run start") << utf16(invalid) << 0 << 1 << QList<int>{Today};
        QTest::newRow("unknown unit") << utf16(twelve) << 7 << 1 << QList<int>{};
    }

    // Cut runs on lThisFileName directly, without an open. A cut log must begin with the mark and
    // then the kept begin line, without its empty line before it, and its text must be the end of
    // the original.
    void cut()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, unit);
        QFETCH(int, limit);
        QFETCH(QList<int>, keptDays);
        ScriptedUi ui;
        writeAll(m_hostLog, log);
        Parameters.Log.lThisFileName = m_winLog;
        Parameters.Log.lLimit = true;
        Parameters.Log.lLimitUnit = unit;
        Parameters.Log.lLimitValue = limit;
        QVERIFY(MyLog.Cut());
        QCOMPARE(ui.requests().size(), 0);
        const QByteArray after = readAll(m_hostLog);
        if (keptDays.isEmpty()) {
            QCOMPARE(after, log);
            return;
        }
        QCOMPARE(runDays(after), keptDays);
        QVERIFY(after.startsWith(QByteArray("\xFF\xFE-\0-\0-\0", 8))); // BOM, then the begin line
        QVERIFY(log.endsWith(after.mid(2)));
    }

    void cutFailureLeavesTheLog_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("phase");
        QTest::newRow("read fails") << int(Faults::Op::Read) << 1;
        QTest::newRow("write fails in the middle") << int(Faults::Op::Write) << 2;
        QTest::newRow("rename fails") << int(Faults::Op::Rename) << 2;
    }

    // Five runs keeping two would rewrite the log. The failing read, write or rename must leave
    // the log byte for byte, with one LOGCUTFAILED question that names error 112 and ends "in run
    // 1." or "in run 2.".
    void cutFailureLeavesTheLog()
    {
        QFETCH(int, op);
        QFETCH(int, phase);
        ScriptedUi ui;
        Parameters.Problem3Message = false; // the cut's failure is shown all the same
        QStringList runs;
        for (int i = 0; i < 5; ++i)
            runs += run(Today, 3);
        const QByteArray log = utf16(runs);
        writeAll(m_hostLog, log);
        Parameters.Log.lThisFileName = m_winLog;
        Parameters.Log.lLimitUnit = 0;
        Parameters.Log.lLimitValue = 2;
        Faults::failNth(Faults::Op(op), 1, ENOSPC);
        QVERIFY(!MyLog.Cut());
        Faults::clear();
        QCOMPARE(readAll(m_hostLog), log);
        QCOMPARE(ui.requests().size(), 1);
        QCOMPARE(ui.requests().at(0).key, QStringLiteral("LOGCUTFAILED"));
        QVERIFY(ui.requests().at(0).text.endsWith(QStringLiteral("in run %1.").arg(phase)));
        QVERIFY(ui.requests().at(0).text.contains(QStringLiteral("Error 112 - No more space on disk.")));
        // Hidden files are listed too, so no partly written copy may be left beside the log.
        const QStringList leftovers = QDir(TestEnvironment::home() + QStringLiteral("/logs"))
                                          .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(leftovers, QStringList{QStringLiteral("Run log.txt")});
    }

    // Bare UTF-16 without a mark. "\r\n", "\n\r", a lone "\r" and "\n\n" after d each end one
    // line, while "\r\n\r\n" gives an empty line between e and f.
    void readLineEnds()
    {
        const QString text = QStringLiteral("a\r\nb\n\rc\rd\n\ne\r\n\r\nf");
        const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QCOMPARE(linesOf(bytes), (QStringList{"a", "b", "c", "d", "e", "", "f"}));
    }
};

DORVAN_TEST_MAIN(TestRunLog)
#include "tst_runlog.moc"
