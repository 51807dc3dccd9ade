/*
 * Checks the helpers that shape a run's destination and figures, all through the global
 * Parameters. They are MakeDestination with each variation mode, the rotation of the generation
 * folders, FindCommonDirectory, ShuffleOldFiles, Calculate and WriteSummary. initTestCase fixes an
 * English locale for day names, month names and digit grouping, and installs a clock that reads
 * m_now, so each row sets its own time before the call. init puts the destination and the midnight
 * setting back before every test function and data row. The user-name rows set or remove USERNAME
 * and USER through setEnv.
 */
#include "foundation/DestinationVariation.h"
#include "foundation/Parameters.h"
#include "foundation/RunFigures.h"
#include "foundation/RunState.h"
#include "foundation/Variables.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// A marker no row uses as a real value, so setEnv can tell "remove the variable" apart from "set
// it to this text", including an empty text.
const QString Unset = QStringLiteral("<unset>");

void setEnv(const char* name, const QString& value)
{
    if (value == Unset)
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

// The names in a host folder, sorted; "-" when the folder does not exist.
QString listing(const QString& hostFolder)
{
    // Names are joined with commas in name order; a generation folder that is missing shows as "-"
    // in the expected tables.
    QDir dir(hostFolder);
    if (!dir.exists())
        return QStringLiteral("-");
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name).join(u',');
}

} // namespace

class TestDestinationVariation : public QObject
{
    Q_OBJECT

    QDateTime m_now;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The lambda reads m_now at each call, so assigning m_now in a test changes what the code
        // under test takes as the current time.
        VariableSources::setClock([this] { return m_now; });
    }

    void init()
    {
        // Needed because generationsRotation points the destination at a temporary folder and many
        // rows change Midnight.
        Parameters.DestDrive0 = QStringLiteral("C:");
        Parameters.DestDirectory0 = QStringLiteral("\\Backup\\");
        Parameters.Midnight = 0;
    }

    void variationModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("midnight");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        // With Midnight 1.0, a time of 00:30 still counts as the day before. 1 March 2024 becomes
        // Thursday 29 February, an odd day, and 1 January 2024 becomes 31 December 2023, which is
        // in ISO week 52.
        const QDateTime tue(QDate(2024, 3, 5), QTime(13, 4, 5));
        const QDateTime afterMidnight(QDate(2024, 3, 1), QTime(0, 30));
        const QString ann = QStringLiteral("ann");
        QTest::newRow("fixed") << int(vmFixed) << tue << 0.0 << ann << ann << "\\Backup\\";
        QTest::newRow("calendar") << int(vmCalendar) << tue << 0.0 << ann << ann
                                  << "\\Backup\\Tuesday, March 5, 2024\\";
        QTest::newRow("calendar after midnight")
            << int(vmCalendar) << afterMidnight << 1.0 << ann << ann << "\\Backup\\Thursday, February 29, 2024\\";
        QTest::newRow("day of week") << int(vmDayOfWeek) << tue << 0.0 << ann << ann << "\\Backup\\Tuesday\\";
        QTest::newRow("day of week after midnight")
            << int(vmDayOfWeek) << afterMidnight << 1.0 << ann << ann << "\\Backup\\Thursday\\";
        QTest::newRow("even day") << int(vmEvenOdd) << QDateTime(QDate(2024, 3, 14), QTime(9, 0)) << 0.0 << ann << ann
                                  << "\\Backup\\Even\\";
        QTest::newRow("odd day") << int(vmEvenOdd) << tue << 0.0 << ann << ann << "\\Backup\\Odd\\";
        QTest::newRow("odd day after midnight on the 1st of March")
            << int(vmEvenOdd) << afterMidnight << 1.0 << ann << ann << "\\Backup\\Odd\\";
        QTest::newRow("generations") << int(vmGenerations) << tue << 0.0 << ann << ann << "\\Backup\\Grandson\\";
        // 5 March 2024 falls in ISO week 10, and weeks are written with two digits, as Week01 for
        // 2 January 2024; 3 January 2021 belongs to week 53 of 2020.
        QTest::newRow("calendar week") << int(vmCalendarWeek) << tue << 0.0 << ann << ann << "\\Backup\\Week10\\";
        QTest::newRow("calendar week with leading zero")
            << int(vmCalendarWeek) << QDateTime(QDate(2024, 1, 2), QTime(8, 0)) << 0.0 << ann << ann
            << "\\Backup\\Week01\\";
        QTest::newRow("calendar week 53") << int(vmCalendarWeek) << QDateTime(QDate(2021, 1, 3), QTime(8, 0)) << 0.0
                                          << ann << ann << "\\Backup\\Week53\\";
        QTest::newRow("calendar week after midnight on New Year")
            << int(vmCalendarWeek) << QDateTime(QDate(2024, 1, 1), QTime(0, 30)) << 1.0 << ann << ann
            << "\\Backup\\Week52\\";
        // USERNAME is taken before USER, and without either variable the folder is "Unknown user".
        QTest::newRow("user name") << int(vmUserName) << tue << 0.0 << "Ann Lee" << Unset << "\\Backup\\Ann Lee\\";
        QTest::newRow("user name from USER") << int(vmUserName) << tue << 0.0 << Unset << "bob"
                                             << "\\Backup\\bob\\";
        QTest::newRow("user name without variables")
            << int(vmUserName) << tue << 0.0 << Unset << Unset << "\\Backup\\Unknown user\\";
        // Backslash, slash, colon, asterisk, question mark, quote, angle brackets and bar are
        // dropped, so this name leaves "..abc".
        QTest::newRow("user name with forbidden characters")
            << int(vmUserName) << tue << 0.0 << "..\\a/b:c*?\"<>|" << Unset << "\\Backup\\..abc\\";
        // A name that is "." or "..", or becomes one of them or empty once characters are dropped
        // (".\." gives ".."), is replaced by "Unknown user".
        QTest::newRow("user name that climbs up")
            << int(vmUserName) << tue << 0.0 << ".." << Unset << "\\Backup\\Unknown user\\";
        QTest::newRow("user name that climbs up after cleaning")
            << int(vmUserName) << tue << 0.0 << ".\\." << Unset << "\\Backup\\Unknown user\\";
        QTest::newRow("user name of the folder itself")
            << int(vmUserName) << tue << 0.0 << "." << Unset << "\\Backup\\Unknown user\\";
        QTest::newRow("user name of forbidden characters only")
            << int(vmUserName) << tue << 0.0 << "\\/" << Unset << "\\Backup\\Unknown user\\";
    }
    void variationModes()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, now);
        QFETCH(double, midnight);
        QFETCH(QString, username);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        m_now = now;
        Parameters.Midnight = midnight;
        // The data column holds the mode as an int, which is cast back for the field.
        Parameters.VariationMode = static_cast<cVariationMode>(mode);
        setEnv("USERNAME", username);
        setEnv("USER", user);
        // The generations' rotation finds nothing to rename under \Backup\ of this host.
        MakeDestination(Parameters);
        QCOMPARE(Parameters.ActualDestDirectory, expected);
    }

    // Five runs into an empty destination, each adding its own file to "Grandson".
    void generationsRotation()
    {
        QTemporaryDir tmp;
        const QString base = tmp.path() + QStringLiteral("/dest/");
        QVERIFY(QDir().mkpath(base));
        // The Windows form of the temporary folder is split: its first two characters become the
        // drive, and the rest, with the closing backslash, becomes the directory.
        const QString win = TestEnvironment::win(tmp.path() + QStringLiteral("/dest")) + QLatin1Char('\\');
        Parameters.DestDrive0 = win.left(2);
        Parameters.DestDirectory0 = win.mid(2);
        Parameters.VariationMode = vmGenerations;
        // Only a run that writes to the destination rotates the generations; the restore at the
        // end clears this and renames nothing.
        Parameters.ThisTouchDest = true;

        // Per run: Grandfather, Father, Son, Grandson after it.
        const QStringList expected[] = {
            {"-", "-", "-", "run1"},
            {"-", "-", "run1", "run2"},
            {"-", "run1", "run2", "run3"},
            {"-", "run2", "run3", "run1,run4"},
            {"-", "run3", "run1,run4", "run2,run5"},
        };
        // Before run 4, Father holds run1, Son holds run2 and Grandson holds run3. The rotation
        // turns Father into the new Grandson, Son into Father and Grandson into Son, so Grandson
        // lists run1,run4. After every run no Grandfather folder remains.
        for (int run = 1; run <= 5; ++run) {
            MakeDestination(Parameters);
            QCOMPARE(Parameters.ActualDestDirectory, Parameters.DestDirectory0 + QStringLiteral("Grandson\\"));
            // The run creates its destination and writes into it.
            QVERIFY(QDir().mkpath(base + QStringLiteral("Grandson")));
            QFile mark(base + QStringLiteral("Grandson/run%1").arg(run));
            QVERIFY(mark.open(QIODevice::WriteOnly));
            mark.close();
            const QStringList found{listing(base + QStringLiteral("Grandfather")),
                                    listing(base + QStringLiteral("Father")), listing(base + QStringLiteral("Son")),
                                    listing(base + QStringLiteral("Grandson"))};
            QCOMPARE(found, expected[run - 1]);
        }

        // A restore reads the latest generation and renames nothing.
        Parameters.ThisTouchDest = false;
        MakeDestination(Parameters);
        QCOMPARE(Parameters.ActualDestDirectory, Parameters.DestDirectory0 + QStringLiteral("Grandson\\"));
        const QStringList after{listing(base + QStringLiteral("Grandfather")), listing(base + QStringLiteral("Father")),
                                listing(base + QStringLiteral("Son")), listing(base + QStringLiteral("Grandson"))};
        QCOMPARE(after, expected[4]);
    }

    // A Grandfather left behind (a run that stopped between two renames) blocks the rotation,
    // which then replaces nothing: every generation keeps its files.
    void generationsNeverReplace()
    {
        QTemporaryDir tmp;
        const QString base = tmp.path() + QLatin1Char('/');
        // Each generation folder exists and holds one file named after itself, so any other
        // listing would show files moved between generations.
        for (const char* g : {"Grandfather", "Father", "Son", "Grandson"}) {
            QVERIFY(QDir().mkpath(base + QLatin1String(g)));
            QFile f(base + QLatin1String(g) + QLatin1Char('/') + QLatin1String(g));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The parent folder is passed in Windows form with a closing backslash.
        RotateGenerations(TestEnvironment::win(tmp.path()) + QLatin1Char('\\'));
        for (const char* g : {"Grandfather", "Father", "Son", "Grandson"})
            QCOMPARE(listing(base + QLatin1String(g)), QLatin1String(g));
    }

    void findCommonDirectory_data()
    {
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no directory") << QStringList() << "";
        QTest::newRow("one selection") << QStringList{"\\Data\\Work\\*"} << "\\Data\\Work";
        QTest::newRow("one directory") << QStringList{"\\Data\\Work\\"} << "\\Data\\Work";
        QTest::newRow("two below one") << QStringList{"\\Data\\Work\\", "\\Data\\Old\\*"} << "\\Data";
        QTest::newRow("common beginning is no directory") << QStringList{"\\Data1\\", "\\Data2\\"} << "";
        // Matching ignores case, and the result keeps the spelling of the entry that sorts first.
        QTest::newRow("letter case of the first in sorted order")
            << QStringList{"\\data\\work\\sub\\", "\\Data\\Work\\"} << "\\Data\\Work";
        QTest::newRow("three, one shallow") << QStringList{"\\a\\b\\c\\", "\\a\\b\\d\\", "\\a\\x\\"} << "\\a";
        QTest::newRow("root") << QStringList{"\\"} << "";
        QTest::newRow("variables resolved")
            << QStringList{"%DORVAN_COMMON%\\One\\", "\\Data\\Work\\Two\\"} << "\\Data\\Work";
    }
    void findCommonDirectory()
    {
        QFETCH(QStringList, directories);
        QFETCH(QString, expected);
        qputenv("DORVAN_COMMON", "\\Data\\Work");
        Parameters.SearchDirectories.clear();
        for (const QString& d : directories)
            Parameters.SearchDirectories.add(d);
        // Preset so the empty expected results show that FindCommonDirectory writes its result
        // rather than leaving it.
        QString result = QStringLiteral("old");
        FindCommonDirectory(Parameters, result);
        QCOMPARE(result, expected);
    }

    void shuffleOldFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("expected"); // positions 1 to 9
        // OldFile is filled and read from index 1 to 9.
        const QStringList nine{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
        QTest::newRow("third goes first") << "f3" << QStringList{"f3", "f1", "f2", "f4", "f5", "f6", "f7", "f8", "f9"};
        QTest::newRow("first stays") << "f1" << nine;
        // The match ignores case, but the entry moved to the front takes the new spelling.
        QTest::newRow("case ignored, new spelling kept")
            << "F2" << QStringList{"F2", "f1", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
        // A name not found goes first and the rest move down one, dropping the ninth; f9 is
        // handled the same way, so only positions 1 to 8 are searched.
        QTest::newRow("new file drops the ninth")
            << "new" << QStringList{"new", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"};
        QTest::newRow("the ninth is not searched")
            << "f9" << QStringList{"f9", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8"};
    }
    void shuffleOldFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, expected);
        for (int i = 1; i <= 9; ++i)
            Parameters.OldFile[static_cast<size_t>(i)] = QStringLiteral("f%1").arg(i);
        Parameters.FileName = fileName;
        ShuffleOldFiles(Parameters);
        QStringList found;
        for (int i = 1; i <= 9; ++i)
            found << Parameters.OldFile[static_cast<size_t>(i)];
        QCOMPARE(found, expected);
    }

    void calculate_data()
    {
        QTest::addColumn<bool>("sameDrive");
        // forward, orphan, pair; skip, orphan src, orphan dest, pair; delete ...; backward ...
        QTest::addColumn<QList<qint32>>("counts");
        QTest::addColumn<qint64>("transfer");
        QTest::addColumn<qint64>("srcFinal");
        QTest::addColumn<qint64>("destFinal");
        // Source free 1000, destination free 500; the pairs are those of calculate() below.
        // Needs: destination 100 + (300 - 50) = 350; source 70 - 20 = 50.
        // Freed: source 40 + 5 = 45, destination 30 + 6 = 36.
        const QList<qint32> counts{3, 1, 2, 3, 1, 1, 1, 3, 1, 1, 1, 2, 1, 1};
        // On two drives the source ends at 1000 + 45 - 50 = 995 and the destination at 500 + 36 -
        // 350 = 186. On one drive both share the source's 1000 free, gain all 81 freed bytes and
        // lose the 400 needed in total: 681. The transfer of 470 is the forward and backward
        // contents sizes.
        QTest::newRow("two drives") << false << counts << qint64(100 + 300 + 70) << qint64(1000 + 45 - 50)
                                    << qint64(500 + 36 - 350);
        QTest::newRow("one drive") << true << counts << qint64(470) << qint64(1000 + 45 + 36 - 400)
                                   << qint64(1000 + 45 + 36 - 400);
    }
    void calculate()
    {
        QFETCH(bool, sameDrive);
        QFETCH(QList<qint32>, counts);
        QFETCH(qint64, transfer);
        QFETCH(qint64, srcFinal);
        QFETCH(qint64, destFinal);
        const quint16 contents = 0x10;
        // Each entry gives action flags (0x1 forward, 0x2 skip, 0x4 delete, 0x8 backward, with
        // 0x10 when contents are copied), then the source's presence and size, then the
        // destination's. The forward count of 3 includes the properties-only pair.
        const QList<cPairFigures> pairs{
            {0x1 | contents, true, 100, false, 0}, // forward orphan
            {0x1 | contents, true, 300, true, 50}, // forward pair
            {0x1, true, 999, true, 999},           // forward properties only: no transfer, no need
            {0x2, true, 1, false, 0},              // skip orphan source
            {0x2, false, 0, true, 2},              // skip orphan destination
            {0x2, true, 3, true, 4},               // skip pair
            {0x4, true, 40, false, 777},           // delete orphan source (a missing side counts 0)
            {0x4, false, 0, true, 30},             // delete orphan destination
            {0x4, true, 5, true, 6},               // delete pair
            {0x8 | contents, false, 0, true, 70},  // backward orphan
            {0x8 | contents, true, 20, true, 0},   // backward pair, smaller than the source
        };
        // The last pair shrinks the source by 20 but transfers 0 bytes.
        Parameters.SourceEqualsDestination = sameDrive;
        Parameters.SrcFree = 1000;
        Parameters.DestFree = 500;
        Parameters.SrcString = QStringLiteral("x");
        // Set beforehand so the checks at the end show that Calculate clears them.
        Parameters.DestLacking = true;
        // The accessor maps a list element to its figures; these elements already are figures and
        // are returned as they are.
        Calculate(Parameters, pairs, [](const cPairFigures& pair) { return pair; });
        const QList<qint32> found{Parameters.ForwardCount,         Parameters.ForwardCountOrphan,
                                  Parameters.ForwardCountPair,     Parameters.SkipCount,
                                  Parameters.SkipCountOrphanSrc,   Parameters.SkipCountOrphanDest,
                                  Parameters.SkipCountPair,        Parameters.DeleteCount,
                                  Parameters.DeleteCountOrphanSrc, Parameters.DeleteCountOrphanDest,
                                  Parameters.DeleteCountPair,      Parameters.BackwardCount,
                                  Parameters.BackwardCountOrphan,  Parameters.BackwardCountPair};
        QCOMPARE(found, counts);
        QCOMPARE(Parameters.TransferSize, transfer);
        QCOMPARE(Parameters.SrcFinal, srcFinal);
        QCOMPARE(Parameters.DestFinal, destFinal);
        QVERIFY(Parameters.SrcString.isEmpty());
        QVERIFY(!Parameters.DestLacking);
    }

    void writeSummary_data()
    {
        QTest::addColumn<bool>("options");
        QTest::addColumn<int>("lines");
        QTest::newRow("no optional counters") << false << 1 + 7;
        QTest::newRow("every counter") << true << 1 + 14;
    }
    void writeSummary()
    {
        QFETCH(bool, options);
        QFETCH(int, lines);
        cParameters p;
        p.CreateAllDestDirs = options;
        p.DeleteEmptySrcDirs = options;
        p.Verify = options;
        p.TransferOwner = options;
        p.VerifyErrors = options;
        p.Retry = options ? 3 : 0;
        ResetRunCounters();
        cFilesExamined = 1234567;
        cError = 2;
        QStringList summary{QStringLiteral("before")};
        WriteSummary(p, &summary);
        // summary already holds "before", so WriteSummary appends: eight lines with no optional
        // counters, fifteen with all of them.
        QCOMPARE(summary.size(), 1 + lines);
        QCOMPARE(summary[1], QStringLiteral("Summary:"));
        // With the English locale from initTestCase, 1234567 is printed as 1,234,567,
        // right-aligned under its label.
        QCOMPARE(summary[3], QStringLiteral("                     File pairs examined:  1,234,567"));
        QCOMPARE(summary.last(), QStringLiteral("                                  Errors:          2"));
        // Index 8 is the last of eight lines, Errors, when the options are off; with them on, the
        // optional counters start there and push Errors to index 15.
        QCOMPARE(summary[1 + 7].trimmed().startsWith(QStringLiteral("Directories created:")), options);
        // The same call with no list to append to is exercised as well.
        WriteSummary(p, nullptr);
    }
};

DORVAN_TEST_MAIN(TestDestinationVariation)
#include "tst_destinationvariation.moc"
