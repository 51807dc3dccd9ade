/*
 * Tests how `ResolveVariables` expands `%NAME%` tokens, along with its companions
 * `ContainsVariable`, `HasVariableWithoutValue`, `CleanVariable`, `InsertText`, `Evaluate` and the
 * variable menus. Values come from program variables, the environment, a replaceable clock, the
 * drive table and the auxiliary `EXTRACT_...()` functions. `initTestCase` fixes the locale, the
 * clock and the environment once. `init` then resets the clock time, `Parameters` and the log-file
 * source before every test. So each test starts at Tuesday 2024-03-05 13:04:05 with no midnight
 * shift. The clock lambda reads `m_now` on each call, so a test that assigns `m_now` changes what
 * the resolver sees from then on.
 */
#include "foundation/Parameters.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/DriveKinds.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Builds a local-time `QDateTime` from its parts, so the data rows can state instants briefly.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Stands in for the user interface: it records every message request and answers `Ok`, so
// `Evaluate` can be checked without a dialog. Timed errors are ignored.
class RecordingUi : public UserInterface
{
public:
    QList<MessageRequest> requests;
    Button messageBox(const MessageRequest& request) override
    {
        requests.append(request);
        return Ok;
    }
    void timedError(const QString&, const QStringList&) override {}
};

} // namespace

// Clock time and the global `Parameters` are shared by all tests, so `init` must run before each
// one. `drivesByKindAndLabel` restores the drive table it changes.
class TestVariables : public QObject
{
    Q_OBJECT

    QDateTime m_now = at(2024, 3, 5, 13, 4, 5);

private slots:
    void initTestCase()
    {
        // A fixed US English locale makes the name and locale-format rows deterministic, e.g.
        // "Tuesday", "3/5/24" and "1:04 PM".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The lambda captures `this` and returns `m_now` at call time, so later assignments to
        // `m_now` take effect without calling `setClock` again.
        VariableSources::setClock([this] { return m_now; });
        qputenv("DORVAN_TEST_VAR", "hello");
        qputenv("Dorvan_Mixed", "mixed");
        // Two names differing only in case, so the resolver can be shown to prefer the exact
        // spelling before a case-insensitive match.
        qputenv("DORVAN_TWIN", "upper");
        qputenv("dorvan_twin", "lower");
        // A value that itself holds variables; resolving it must expand them too, giving
        // "2024-03".
        qputenv("DORVAN_NESTED", "%YEAR%-%MONTH%");
        qputenv("DORVAN_PERCENT", "100%");
        // Refers to itself; `selfReferenceTerminates` shows the expansion stops instead of
        // looping.
        qputenv("DORVAN_SELF", "x%DORVAN_SELF%");
        // Each expansion triples the text, so an unbounded resolver would grow it without limit.
        qputenv("DORVAN_TWICE", "%DORVAN_TWICE%%DORVAN_TWICE%%DORVAN_TWICE%");
        qputenv("DORVAN_NOEXT", "C:\\a\\README");
        // A share path, used to check that the drive part of a share is the server and share name.
        qputenv("DORVAN_SHARE", "\\\\NAS\\Backup\\x.txt");
        // Supplies the value that `%NETUSER%` reads as "ann".
        qputenv("USER", "ann");
    }

    void init()
    {
        // `dates` moves `m_now`, so it is put back here before every test.
        m_now = at(2024, 3, 5, 13, 4, 5);
        // Midnight 0 means no shift; the date rows that set 1 show the early hours counted as the
        // day before.
        Parameters.Midnight = 0;
        Parameters.ProfileName = "C:\\Users\\ann\\Backup.Daily.dvp";
        Parameters.CheckLabel.clear();
        Parameters.AlternativeLabel.clear();
        VariableSources::setLogFileName([] { return QStringLiteral("C:\\home\\ann\\Documents\\Dorvan Log.txt"); });
    }

    void table()
    {
        // The table holds 44 names, and slot 0 is empty. Function slots end in "()", which the
        // menus test relies on.
        QCOMPARE(Variables.size(), size_t(44));
        QVERIFY(Variables[0].isEmpty());
        QCOMPARE(Variables[vsNetComputer], "NETCOMPUTER");
        QCOMPARE(Variables[29], "EXTRACT_DRIVE()");
        QCOMPARE(Variables[35], "DRIVE_WITH_ALTERNATIVE_LABEL");
        QCOMPARE(Variables[39], "LOGFILE");
        QCOMPARE(Variables[43], "WEEKOFYEAR");
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("midnight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 2024-03-05 is a Tuesday.
        const QDateTime tue = at(2024, 3, 5, 13, 4, 5);
        QTest::newRow("lower-case names") << tue << 0 << "%day%.%MONTH%"
                                          << "05.03";
        QTest::newRow("without leading zeros") << tue << 0 << "%DAY1%/%MONTH1%/%YEAR2%"
                                               << "5/3/24";
        QTest::newRow("names") << tue << 0 << "%DAYOFWEEK% %SHORTDAYOFWEEK% %LONGMONTH% %SHORTMONTH%"
                               << "Tuesday Tue March Mar";
        QTest::newRow("locale dates") << tue << 0 << "%SHORTDATE%|%LONGDATE%"
                                      << "3/5/24|Tuesday, March 5, 2024";
        QTest::newRow("times") << tue << 0 << "%HOUR%%MINUTE%%SECOND%"
                               << "130405";
        QTest::newRow("locale times without zone") << tue << 0 << "%SHORTTIME%|%LONGTIME%"
                                                   << "1:04 PM|1:04:05 PM";
        // 2024-01-01 is a Monday, so ISO week 1 starts there. March 5 is day 65, and (65 − 1) / 7
        // = 9 full weeks gives week 10.
        QTest::newRow("week") << tue << 0 << "%WEEKOFYEAR%"
                              << "10";
        // With midnight set, 00:10 on 2024-03-01 is dated 2024-02-29 (a leap day, Thursday), but
        // the hour and minute stay 00:10.
        QTest::newRow("after midnight counts as the day before")
            << at(2024, 3, 1, 0, 10, 0) << 1 << "%YEAR%-%MONTH%-%DAY% %DAYOFWEEK% %HOUR%:%MINUTE%"
            << "2024-02-29 Thursday 00:10";
        QTest::newRow("turn of the year, no midnight")
            << at(2025, 1, 1, 0, 30, 0) << 0 << "%YEAR%-%MONTH%-%DAY% w%WEEKOFYEAR%"
            << "2025-01-01 w01";
        // Shifted back to 2024-12-31, the year fields read 2024/24 and the month December. ISO
        // week is still 01, because that Tuesday belongs to week 1 of 2025.
        QTest::newRow("turn of the year, midnight")
            << at(2025, 1, 1, 0, 30, 0) << 1 << "%YEAR%-%MONTH%-%DAY% %YEAR2% %LONGMONTH% w%WEEKOFYEAR%"
            << "2024-12-31 24 December w01";
        // Sunday 2021-01-03 lies in the last ISO week of 2020, week 53.
        QTest::newRow("ISO week 53 of the year before") << at(2021, 1, 3, 12, 0, 0) << 0 << "%WEEKOFYEAR%"
                                                        << "53";
        // Monday 2024-12-30 is in ISO week 1 of 2025. Shifted to Sunday the 29th it falls in week
        // 52.
        QTest::newRow("midnight moves the week") << at(2024, 12, 30, 0, 5, 0) << 1 << "%WEEKOFYEAR%"
                                                 << "52";
    }
    void dates()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, midnight);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        m_now = now;
        Parameters.Midnight = midnight;
        QCOMPARE(ResolveVariables(text), expected);
    }

    void resolver_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no variable") << "C:\\plain\\"
                                     << "C:\\plain\\";
        // The text " of 100" between the two percent signs is taken as a name. It is unknown, so
        // it and both signs vanish, leaving "50".
        QTest::newRow("text between percents is a name") << "50% of 100%"
                                                         << "50";
        // "%%" is an empty name and resolves to nothing.
        QTest::newRow("adjacent percents disappear") << "a%%b"
                                                     << "ab";
        QTest::newRow("percent without partner stays") << "100% sure"
                                                       << "100% sure";
        // After `%DAY%` gives "05", the last percent has no partner and is kept.
        QTest::newRow("trailing percent stays") << "%DAY%%"
                                                << "05%";
        // The closing percent sits at index 260 (1 + 259), which still pairs, so the unknown
        // x-name is dropped and "|" remains.
        QTest::newRow("partner at 260") << "%" + QString(259, u'x') + "%|"
                                        << "|";
        // After "05", the lone percent's next partner lies 261 places on, beyond reach. That
        // percent and all text after it are kept as is, so the final `%DAY%` is not expanded.
        QTest::newRow("partner beyond 260 stays with the rest") << "%DAY%%" + QString(260, u'x') + "%DAY%"
                                                                << "05%" + QString(260, u'x') + "%DAY%";
        QTest::newRow("environment") << "%DORVAN_TEST_VAR%"
                                     << "hello";
        QTest::newRow("environment without regard to case") << "%dorvan_test_var%|%DORVAN_MIXED%"
                                                            << "hello|mixed";
        // Both spellings exist, so each resolves to its own exact-case variable rather than to the
        // first case-insensitive match.
        QTest::newRow("exact environment name first") << "%dorvan_twin%|%DORVAN_TWIN%"
                                                      << "lower|upper";
        QTest::newRow("unknown name") << "a%NO_SUCH_NAME_HERE%b"
                                      << "ab";
        QTest::newRow("environment value holding variables") << "%DORVAN_NESTED%"
                                                             << "2024-03";
        // The "%" inside the environment value is not paired with the later "%DAY%", so the value
        // stays "100%".
        QTest::newRow("value's percent stays its own") << "%DORVAN_PERCENT% and %DAY%"
                                                       << "100% and 05";
        QTest::newRow("user") << "%NETUSER%"
                              << "ann";
        QTest::newRow("profile") << "%PROFILE%"
                                 << "C:\\Users\\ann\\Backup.Daily.dvp";
        QTest::newRow("log file") << "%LOGFILE%"
                                  << "C:\\home\\ann\\Documents\\Dorvan Log.txt";
        QTest::newRow("windows folder") << "%WIN_DRIVE%%WIN_DIRECTORY%"
                                        << "C:\\usr\\";
        QTest::newRow("programs folder") << "%PROGRAMS_DRIVE%%PROGRAMS_DIRECTORY%"
                                         << "C:\\usr\\bin\\";
        // Drive kind lists count from 1, so index 0 names no drive and yields empty text.
        QTest::newRow("drive kind digit 0 is no drive") << "%FIXED_DRIVE_0%"
                                                        << "";
    }
    void resolver()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ResolveVariables(text), expected);
    }

    void auxiliaryFunctions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The file name part drops the directory and the extension: "Dorvan Log.txt" gives "Dorvan
        // Log".
        QTest::newRow("file name of the log") << "%EXTRACT_FILENAME(LOGFILE)%"
                                              << "Dorvan Log";
        QTest::newRow("extension of the profile") << "%EXTRACT_EXTENSION(PROFILE)%"
                                                  << ".dvp";
        // Only the last dot starts the extension, so "Backup.Daily.dvp" gives "Backup.Daily".
        QTest::newRow("file name with dots") << "%EXTRACT_FILENAME(PROFILE)%"
                                             << "Backup.Daily";
        // The directory omits the drive and keeps both leading and trailing backslashes.
        QTest::newRow("directory") << "%EXTRACT_DIRECTORY(PROFILE)%"
                                   << "\\Users\\ann\\";
        QTest::newRow("drive") << "%EXTRACT_DRIVE(PROFILE)%"
                               << "C:";
        QTest::newRow("lower-case") << "%extract_drive(profile)%"
                                    << "C:";
        // For a share path the drive is the server and share, "\\NAS\Backup", and the directory is
        // just "\".
        QTest::newRow("share drive") << "%EXTRACT_DRIVE(DORVAN_SHARE)%"
                                     << "\\\\NAS\\Backup";
        QTest::newRow("share directory") << "%EXTRACT_DIRECTORY(DORVAN_SHARE)%"
                                         << "\\";
        // A file with no extension still yields the dot alone.
        QTest::newRow("no extension gives a dot") << "%EXTRACT_EXTENSION(DORVAN_NOEXT)%"
                                                  << ".";
        // The argument may name an environment variable, matched regardless of case.
        QTest::newRow("environment argument") << "%EXTRACT_FILENAME(dorvan_noext)%"
                                              << "README";
        // Each malformed or unknown argument form below resolves to empty text, shown by the empty
        // brackets.
        QTest::newRow("no argument") << "[%EXTRACT_DRIVE()%]"
                                     << "[]";
        QTest::newRow("no parentheses") << "[%EXTRACT_DRIVE LOGFILE%]"
                                        << "[]";
        QTest::newRow("unclosed") << "[%EXTRACT_DRIVE(LOGFILE%]"
                                  << "[]";
        QTest::newRow("unknown argument") << "[%EXTRACT_FILENAME(NO_SUCH_NAME_HERE)%]"
                                          << "[]";
        QTest::newRow("empty value: drive") << "[%EXTRACT_DRIVE(NO_SUCH_NAME_HERE)%]"
                                            << "[]";
        // Even on an empty value, the directory function yields "\" and the extension function
        // yields ".".
        QTest::newRow("empty value: directory") << "[%EXTRACT_DIRECTORY(NO_SUCH_NAME_HERE)%]"
                                                << "[\\]";
        QTest::newRow("empty value: extension") << "[%EXTRACT_EXTENSION(NO_SUCH_NAME_HERE)%]"
                                                << "[.]";
    }
    void auxiliaryFunctions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ResolveVariables(text), expected);
    }

    // Self-reference expands a bounded number of times: the result starts with at least "xx" and
    // keeps a literal `%DORVAN_SELF%` at its end.
    void selfReferenceTerminates()
    {
        const QString once = ResolveVariables("%DORVAN_SELF%");
        QVERIFY(once.startsWith("xx"));
        QVERIFY(once.endsWith("%DORVAN_SELF%"));
        const QString many = ResolveVariables("%DORVAN_TWICE%|%DAY%");
        // Tripling growth is cut off, so the text stays well under 100000 characters.
        QVERIFY(many.size() < 100000);
        // A label that refers to the variable being resolved gives no drive rather than recursing.
        Parameters.CheckLabel = "%DRIVE_WITH_LABEL%";
        QCOMPARE(ResolveVariables("[%DRIVE_WITH_LABEL%]"), "[]");
    }

    void specialFolders()
    {
        // The host Documents folder in Windows form is expected to lie on "C:\". The drive and
        // directory variables together add the trailing backslash.
        const QString docs = TestEnvironment::win(SpecialFolders::hostPath(SpecialFolders::Folder::Documents));
        QVERIFY(docs.startsWith("C:\\"));
        QCOMPARE(ResolveVariables("%MYDOCS_DRIVE%%MYDOCS_DIRECTORY%Dorvan Log.txt"), docs + "\\Dorvan Log.txt");
        const QString desktop = TestEnvironment::win(SpecialFolders::hostPath(SpecialFolders::Folder::Desktop));
        QCOMPARE(ResolveVariables("%DESKTOP_DRIVE%%DESKTOP_DIRECTORY%"), desktop + "\\");
        QCOMPARE(ResolveVariables("%common_appdata%"),
                 TestEnvironment::win(SpecialFolders::hostPath(SpecialFolders::Folder::CommonAppData)) + "\\");
        QCOMPARE(ResolveVariables("%COMMON_DOCUMENTS%"),
                 TestEnvironment::win(SpecialFolders::hostPath(SpecialFolders::Folder::CommonDocuments)) + "\\");
        // Drive plus directory of the program folder matches `ProgramInfo`'s Windows path exactly.
        QCOMPARE(ResolveVariables("%DORVAN_DRIVE%%DORVAN_DIRECTORY%"), ProgramInfo::folderWindowsPath());
        const QString computer = ResolveVariables("%NETCOMPUTER%");
        // The computer name is non-empty, at most 15 characters and contains no dot.
        QVERIFY(!computer.isEmpty() && computer.size() <= 15 && !computer.contains(u'.'));
    }

    void drivesByKindAndLabel()
    {
        // A fake mount table: the root on ext4, a CD, a RAM disk, a CIFS mount; /mnt/stick is
        // not mounted.
        QTemporaryDir dir;
        // Lines in the mountinfo format. The file system type follows " - ", which lets the table
        // classify each mount as fixed, CD, RAM, network or removable.
        const QString mountInfo = dir.filePath("mountinfo");
        QFile file(mountInfo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                   "30 27 0:27 / /media/cd ro - iso9660 /dev/sr0 ro\n"
                   "31 27 0:28 / /dev/shm rw - tmpfs tmpfs rw\n"
                   "32 27 0:29 / /mnt/nas rw - cifs //nas/share rw\n"
                   "33 27 0:30 / /media/ann/STICK rw - vfat /dev/sdb1 rw\n");
        file.close();
        DriveTable& table = DriveTable::instance();
        const DriveTable::SystemPaths oldPaths = table.systemPaths();
        DriveTable::SystemPaths paths = oldPaths;
        paths.mountInfo = mountInfo;
        // Points the drive table singleton at the fake file. The old paths are kept so they can be
        // restored at the end.
        table.setSystemPaths(paths);
        table.setEntries({
            DriveEntry{"Q:", "/dev/shm", {}, false, false, {}},
            DriveEntry{"C:", "/", {}, false, false, {}},
            DriveEntry{"N:", "/mnt/nas", {}, false, false, {}},
            DriveEntry{"E:", "/mnt/stick", "Gone", true, false, {}},
            DriveEntry{"F:", "/srv", "BackupDisk", false, false, {}},
            DriveEntry{"R:", "/media/cd", {}, true, true, {}},
            DriveEntry{"S:", "/media/ann/STICK", "Stick", true, true, {}},
            DriveEntry{"\\\\NAS\\MUSIC", "/srv/music", {}, false, false, {}},
        });

        // C: (root) and F: (/srv, under the ext4 root) are fixed, in entry order. There is no
        // third fixed drive, and E: is not mounted so it is not counted.
        QCOMPARE(ResolveVariables("%FIXED_DRIVE_1%|%FIXED_DRIVE_2%|%FIXED_DRIVE_3%"), "C:|F:|");
        // Kinds follow the mount types: iso9660 gives R:, tmpfs gives Q:, cifs gives N:, and the
        // vfat stick gives S:.
        QCOMPARE(ResolveVariables("%CD_DRIVE_1%|%RAM_DRIVE_1%|%NETWORK_DRIVE_1%|%REMOVABLE_DRIVE_1%"), "R:|Q:|N:|S:");
        // Only one mounted removable drive exists, so the second is empty.
        QCOMPARE(ResolveVariables("[%REMOVABLE_DRIVE_2%]"), "[]");

        // Label matching ignores case: "backupdisk" finds F:, labelled "BackupDisk".
        Parameters.CheckLabel = "backupdisk";
        QCOMPARE(ResolveVariables("%DRIVE_WITH_LABEL%"), "F:");
        qputenv("DORVAN_LABEL", "STICK");
        // The alternative label is itself resolved, so `%DORVAN_LABEL%` becomes "STICK" and
        // matches S:.
        Parameters.AlternativeLabel = "%DORVAN_LABEL%";
        QCOMPARE(ResolveVariables("%DRIVE_WITH_ALTERNATIVE_LABEL%"), "S:");
        Parameters.CheckLabel = "gone"; // the unmounted volume has no letter now
        QCOMPARE(ResolveVariables("[%DRIVE_WITH_LABEL%]"), "[]");
        Parameters.CheckLabel.clear(); // no label asked: no drive, not the first unlabelled one
        QCOMPARE(ResolveVariables("[%DRIVE_WITH_LABEL%]"), "[]");

        // Restores the singleton so later tests see the real system paths and no entries.
        table.setSystemPaths(oldPaths);
        table.setEntries({});
    }

    void containsVariable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // `ContainsVariable` is true only when a percent sign has a non-adjacent partner within
        // reach.
        QTest::newRow("pair") << "a%b%" << true;
        QTest::newRow("adjacent") << "a%%b" << false;
        QTest::newRow("one percent") << "50%" << false;
        // The first two signs form an empty pair, but the second sign then pairs with the last
        // one.
        QTest::newRow("adjacent then partner") << "%%x%" << true;
        // A partner at index 261 still counts, while one at 262 does not.
        QTest::newRow("partner 261 on") << "%" + QString(260, u'x') + "%" << true;
        QTest::newRow("partner 262 on") << "%" + QString(261, u'x') + "%" << false;
        QTest::newRow("none") << "plain" << false;
    }
    void containsVariable()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(ContainsVariable(text), expected);
    }

    void variableWithoutValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // True only when some environment variable in the text has no value; program variables
        // such as `%YEAR%` count as having one.
        QTest::newRow("set") << "\\b\\%DORVAN_TEST_VAR%\\" << false;
        QTest::newRow("not set") << "\\b\\%DORVAN_TEST_UNSET%\\" << true;
        QTest::newRow("one of two not set") << "%YEAR%\\%DORVAN_TEST_UNSET%\\" << true;
        QTest::newRow("adjacent percent signs") << "\\b%%\\" << false;
        QTest::newRow("program variable") << "\\%YEAR%\\" << false;
        QTest::newRow("none") << "\\b\\" << false;
    }
    void variableWithoutValue()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // Unset here so an environment left over from elsewhere cannot make the variable resolve.
        qunsetenv("DORVAN_TEST_UNSET");
        QCOMPARE(HasVariableWithoutValue(text), expected);
    }

    void cleanVariable()
    {
        // Every exact occurrence of the token is removed. Matching is case-sensitive, and an empty
        // token leaves the text unchanged.
        QCOMPARE(CleanVariable("%LOGFILE%x%LOGFILE%.txt", "%LOGFILE%"), "x.txt");
        QCOMPARE(CleanVariable("%logfile%x", "%LOGFILE%"), "%logfile%x");
        QCOMPARE(CleanVariable("abc", ""), "abc");
    }

    void insertText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        // Function text gets empty parentheses, and the caret lands between them: 1 + 17 + 1 = 19
        // characters before it.
        QTest::newRow("function in empty edit") << "" << 0 << 0 << 330 << "%EXTRACT_DIRECTORY()%" << 19;
        // The constant is the clock's current year, inserted as plain text.
        QTest::newRow("constant year") << "" << 0 << 0 << 221 << "2024" << 4;
        // The two selected characters are replaced, and the caret lands after "ab%DAY%", at 7.
        QTest::newRow("variable replaces selection") << "abXXcd" << 2 << 2 << 117 << "ab%DAY%cd" << 7;
        // Inserted at the caret: 3 + 18 = 21.
        QTest::newRow("variable at caret") << "C:\\" << 3 << 0 << 104 << "C:\\%MYDOCS_DIRECTORY%" << 21;
        // A separator slot inserts nothing and leaves the caret at 1.
        QTest::newRow("separator slot inserts nothing") << "ab" << 1 << 0 << 100 << "ab" << 1;
    }
    void insertText()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, tag);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        VariableEdit edit{text, selStart, selLength};
        InsertText(tag, edit);
        QCOMPARE(edit.Text, expected);
        QCOMPARE(edit.SelStart, caret);
        // After every insert the selection is collapsed to a caret.
        QCOMPARE(edit.SelLength, 0);
    }

    void evaluateShowsTheValue()
    {
        RecordingUi ui;
        // Routes the message box to the recorder. It is reset before the checks so a failing
        // comparison cannot leave a pointer to this stack object installed.
        UserInterface::setInstance(&ui);
        Evaluate("Options", "%YEAR%\\x");
        UserInterface::setInstance(nullptr);
        QCOMPARE(ui.requests.size(), 1);
        const UserInterface::MessageRequest& r = ui.requests.first();
        QCOMPARE(r.caption, "Options");
        // The message quotes the input, then two carriage returns, then the resolved value.
        QCOMPARE(r.text, "\"%YEAR%\\x\" evaluates to:\r\r2024\\x");
        QCOMPARE(r.kind, UserInterface::MessageKind::Information);
        QCOMPARE(r.buttons, unsigned(UserInterface::Ok | UserInterface::Help));
        QCOMPARE(r.helpTopic, "Variables");
    }

    void menus()
    {
        const VariableMenuItems mail = VariableMenuFor(VariableField::MailOrCommand);
        // The mail or command menu offers 40 variable slots from NETCOMPUTER to LONGTIME. Its
        // functions are slots 29, 30, 36 and 37.
        QCOMPARE(mail.variables.size(), 40);
        QCOMPARE(mail.variables.first(), int(vsNetComputer));
        QCOMPARE(mail.variables.last(), int(vsLongTime));
        QCOMPARE(mail.functions, QList<int>({29, 30, 36, 37}));
        // The log-file menu leaves out LOGFILE itself but keeps PROFILE.
        QVERIFY(!VariableMenuFor(VariableField::LogFileName).variables.contains(vsLogFile));
        QVERIFY(VariableMenuFor(VariableField::LogFileName).variables.contains(vsProfile));
        const QList<int> key = VariableMenuFor(VariableField::KeyOrTestFile).variables;
        // The key or test file menu omits PROFILE, DAY and every separator.
        QVERIFY(!key.contains(vsProfile) && !key.contains(vsDay) && !key.contains(MenuSeparator));
        QCOMPARE(VariableMenuFor(VariableField::Drive).functions, QList<int>({29}));
        QCOMPARE(VariableMenuFor(VariableField::Directory).functions, QList<int>({30}));
        // The batch profile menu starts with NETUSER, a separator, then WEEKOFYEAR.
        QCOMPARE(VariableMenuFor(VariableField::BatchProfileName).variables.mid(0, 3),
                 QList<int>({vsNetUser, MenuSeparator, vsWeekOfYear}));
        // For every field, variable lists hold no function names and function lists hold only
        // names ending in "()".
        for (VariableField f : {VariableField::MailOrCommand, VariableField::LogFileName, VariableField::ProgramOrSlot,
                                VariableField::KeyOrTestFile, VariableField::VolumeLabel, VariableField::Drive,
                                VariableField::Directory, VariableField::BatchProfileName}) {
            const VariableMenuItems items = VariableMenuFor(f);
            for (int slot : items.variables)
                QVERIFY(slot == MenuSeparator || !Variables[slot].endsWith("()"));
            for (int slot : items.functions)
                QVERIFY(Variables[slot].endsWith("()"));
        }
        QCOMPARE(FunctionMenuCaption(), "Insert auxiliary function");
    }
};

DORVAN_TEST_MAIN(TestVariables)
#include "tst_variables.moc"
