/*
 * Tests that profile and batch files survive a write and read round trip, and that broken files,
 * failed saves and texts holding line breaks are refused. The helpers read and write files as
 * UTF-16 with a byte-order mark and CRLF line ends, so a test can load the checked-in golden
 * profile as lines, change or cut some lines, and write the result back. setGolden fills a
 * cParameters with the golden file's values, and composed turns any cParameters into its lines so
 * two objects can be compared. Each test gets a fresh ScriptedUi, whose recorded requests stand
 * for the messages shown to the user, and cleared fault injection, both set up in init and torn
 * down in cleanup.
 */
#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/ProfileFile.h"
#include "foundation/Veiling.h"

#include "platform/Faults.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

namespace {

QString goldenPath()
{
    // The checked-in reference profile that the write test must reproduce exactly; the other tests
    // derive their inputs from its lines.
    return QStringLiteral(DORVAN_TEST_DATA "/profiles/golden.dvp");
}

QByteArray fileBytes(const QString& hostPath)
{
    QFile f(hostPath);
    // A file that cannot be opened gives an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList fileLines(const QString& hostPath)
{
    // Only text that starts with the FF FE mark is decoded; anything else, including an empty
    // file, yields no lines at all.
    const QByteArray bytes = fileBytes(hostPath);
    if (!bytes.startsWith("\xFF\xFE"))
        return {};
    // Skips the two mark bytes and halves the rest into UTF-16 units; an odd trailing byte is
    // dropped by the integer division.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The final CRLF leaves one empty element after the split, e.g. "A\r\nB\r\n" gives "A", "B",
    // "" and then "A", "B" once it is removed.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void putLines(const QString& hostPath, const QStringList& lines)
{
    // Every line, the last one included, gets its own CRLF, which is the shape that fileLines
    // undoes.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QFile f(hostPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The mark goes out first and is followed by the raw UTF-16 units, two bytes each.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Every stored field of a profile off its default; the values of golden.dvp.
void setGolden(cParameters& p)
{
    // Starts from the profile defaults so that only the assignments below decide what golden.dvp
    // holds.
    p.InitProfile();
    p.SrcDrive = QStringLiteral("D:");
    // A non-ASCII directory name checks that the text survives the UTF-16 encoding unchanged.
    p.SearchDirectories.add(QStringLiteral("\\Über\\"));
    p.SearchDirectories.add(QStringLiteral("\\Daten\\*"));
    p.ExcludeDirectories.add(QStringLiteral("\\Daten\\Temp\\"));
    p.CompareFiles.add(QStringLiteral("*.txt"));
    p.CompareFiles.add(QStringLiteral("*.doc"));
    p.CompareFiles.add(QStringLiteral("*.DOC")); // a duplicate but for case: dropped
    p.EnforceFiles.add(QStringLiteral("*.ini"));
    p.DeleteFiles.add(QStringLiteral("*.bak"));
    p.ExcludeFiles.add(QStringLiteral("*.tmp"));
    p.DestDrive = QStringLiteral("\\\\NAS\\Backup");
    p.DestDirectory = QStringLiteral("\\Sicherung\\");
    p.VariationMode = vmCalendarWeek;
    p.CheckLabel = QStringLiteral("BACKUP");
    p.OfferFormat = p.EjectDisk = true;
    p.TouchSrc = p.TouchDest = false;
    p.Attributes = 7;
    p.ShortenPaths = 2;
    p.PathOffset = QStringLiteral("\\Daten");
    p.CreateSrcDirs = p.CreateDestDirs = false;
    p.DeleteEmptySrcDirs = p.DeleteEmptyDestDirs = p.CreateAllSrcDirs = p.CreateAllDestDirs = true;
    p.TransferDirProperties = true;
    p.AgeMode = 5;
    p.RelativeAge = 30;
    p.AbsoluteAge = 40000;
    p.OrphanModeD1 = omOnly;
    p.OrphanModeD2 = omDelete;
    p.OrphanModeB = omLookup;
    p.OrphanModeS1 = omSkip;
    p.OrphanModeS2 = omDelete;
    p.ListSkip = p.EnforceBackward = true;
    p.SortMode = smStamp;
    p.ReverseOrder = true;
    p.MidnightHours = 5;
    p.Percentage = false;
    p.PercentageThreshold = 75;
    p.PercentageCount = 100;
    p.DoubleModificationsWarn = false;
    p.DoubleModificationsDefault = 3;
    p.SizeDifferencesWarn = p.SizeDifferencesCompare = false;
    p.SizeDifferencesFactor = 5;
    p.SizeDifferencesDefault = 1;
    p.CompareProperties = true;
    p.ShowPreview = false;
    p.Verify = true;
    // Pointer arrays let the loop set all four numbered problem groups alike; each gets message
    // and sound off, beep on, and a file P1.wav to P4.wav.
    bool* messages[] = {&p.Problem1Message, &p.Problem2Message, &p.Problem3Message, &p.Problem4Message};
    bool* sounds[] = {&p.Problem1Sound, &p.Problem2Sound, &p.Problem3Sound, &p.Problem4Sound};
    bool* beeps[] = {&p.Problem1Beep, &p.Problem2Beep, &p.Problem3Beep, &p.Problem4Beep};
    QString* files[] = {&p.Problem1File, &p.Problem2File, &p.Problem3File, &p.Problem4File};
    for (int i = 0; i < 4; ++i) {
        *messages[i] = *sounds[i] = false;
        *beeps[i] = true;
        *files[i] = QStringLiteral("P%1.wav").arg(i + 1);
    }
    p.Event1Sound = p.Event2Sound = p.Event3Sound = p.Event4Sound = p.Event5Sound = false;
    p.Event1Beep = p.Event2Beep = p.Event3Beep = p.Event4Beep = p.Event5Beep = true;
    p.Event1Message = p.Event2Message = true;
    p.Event1Centered = p.Event2Centered = false;
    p.Event1File1 = QStringLiteral("E1a.wav");
    p.Event1File2 = QStringLiteral("E1b.txt");
    p.Event2File1 = QStringLiteral("E2a.wav");
    p.Event2File2 = QStringLiteral("E2b.txt");
    p.Event3File = QStringLiteral("E3.wav");
    p.Event4File = QStringLiteral("E4.wav");
    p.Event5File = QStringLiteral("E5.wav");
    p.AutoRun = p.AutoApp = true;
    p.AppName = QStringLiteral("Notepad – Ärger");
    p.AutoSense1 = p.AutoSense2 = p.AutoHook = p.AutoExit = true;
    p.AutoShutdown = 2;
    p.BeforeExecs.add(QStringLiteral("cmd one"));
    // An entry with an empty text and the number 15; the read test expects it back as an empty
    // string with object 15.
    p.BeforeExecs.add(QString(), 15);
    p.BeforeExecs.add(QStringLiteral("cmd two"));
    p.AfterExecs.add(QStringLiteral("after.sh"));
    // An entry with an empty text and the number 0, so both command lists hold one entry without a
    // text.
    p.AfterExecs.add(QString(), 0);
    p.BrowseNetwork = p.DiskInfo = true;
    p.TimeDifference = 5;
    p.IgnoreDST = 0;
    p.UseUTC = true;
    p.TransferPermissions = p.TransferOwner = true;
    p.Recycle = false;
    p.TrayIcon1 = p.SyncSounds = true;
    p.OptionsPage = 35;
    cPreviewParameters& v = p.Preview;
    v.pOpenFolders = false;
    v.pOneLineFiles = v.pDoubleModificationsFilter = v.pSizeDifferencesFilter = v.pDifferentPropertiesFilter = true;
    v.pForwardFilter = v.pSkipFilter = v.pDeleteFilter = v.pBackwardFilter = v.pPathTooLongFilter = true;
    v.pBlock1Default = v.pBlock2Default = v.pForwardDefault = v.pSkipDefault = v.pDeleteDefault = true;
    v.pBackwardDefault = true;
    v.pBlock1Color = 1;
    v.pBlock2Color = 2;
    v.pForwardColor = 3;
    v.pSkipColor = 4;
    v.pDeleteColor = 5;
    v.pBackwardColor = 6;
    v.pForcePaths = false;
    v.pFontName = QStringLiteral("Arial");
    v.pFontSize = 11;
    cLogParameters& l = p.Log;
    l.lActive = false;
    l.lFileName = QStringLiteral("C:\\Logs\\run.txt");
    l.lStamp = l.lDaily = l.lNormal = l.lViewer1 = l.lEmail1 = l.lViewer2 = l.lEmail2 = true;
    l.lAppend = false;
    l.lViewer = 4;
    l.lOther = QStringLiteral("viewer");
    l.lSwitches = QStringLiteral("-x");
    l.lSenderName = QStringLiteral("Ann");
    l.lSenderAddress = QStringLiteral("ann@example.org");
    l.lRecipient1Name = QStringLiteral("Bob");
    l.lRecipient1Address = QStringLiteral("bob@example.org");
    l.lRecipient2Name = QStringLiteral("Cy");
    l.lRecipient2Address = QStringLiteral("cy@example.org");
    l.lSubject = QStringLiteral("Run log");
    l.lServer = QStringLiteral("smtp.example.org");
    l.lSearch = true;
    l.lLimit = true;
    l.lLimitValue = 20;
    l.lLimitUnit = 2;
    l.lAbridge = 60;
    l.lUserName = QStringLiteral("mailer");
    l.lPassword = QStringLiteral("mailpw");
    l.lPort = 587;
    l.lTls = 2;
    l.lAuth = 7;
    l.lId = QStringLiteral("client-id");
    l.lSecret = QStringLiteral("client-secret");
    p.Scheduleds.add(QString(), static_cast<qint32>(0x800001E0u)); // 8:00, switched off
    p.Scheduleds.add(QString(), 0x7F000000 | 600);
    p.ShowSummary = 2;
    p.ShowExtra = false;
    p.SlowDown = 100;
    p.WakeUp = p.VerifyErrors = true;
    p.Retry = 3;
    p.AutoMonitor = true;
    p.SrcUserName = QStringLiteral("srcuser");
    p.SrcPassword = QStringLiteral("Geheim€1");
    p.DestUserName = QStringLiteral("destuser");
    p.DestPassword = QStringLiteral("pässword");
    p.AlternativeLabel = QStringLiteral("ALT");
    p.DirZlib = p.DirAes = true;
    p.DirAesMnemonic = QStringLiteral("my hint");
    p.DirAesStorage = 1;
    p.DirAesKey = QStringLiteral("key text");
    p.DirAesFileName = QStringLiteral("K:\\key.bin");
    p.DirAesBinary = true;
    p.DirAesEject = false;
    p.SafeCopy = false;
    p.DirAesShow = true;
    p.DirAesTestFileName = QStringLiteral("C:\\test.bin");
    p.SizeMode = true;
    p.Size1Value = 10;
    p.Size1Unit = 1;
    p.Size2Value = 500;
    p.Size2Unit = 3;
    p.DirAesHash = 0x0123456789ABCDEFLL;
    p.MonitorPulse = true;
    p.ClearArchiveBit = true;
    p.TrayIcon2 = false;
}

QStringList composed(cParameters& p)
{
    QStringList lines;
    QString error;
    // The success flag is dropped, so callers compare only the lines that composeLines produced.
    [[maybe_unused]] const bool ok = ProfileFile::composeLines(p, lines, error);
    return lines;
}

} // namespace

// Each private slot is one test; Qt Test runs init before every slot and cleanup after it.
class TestProfileFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedUi* m_ui = nullptr;

    // The host path is used for direct file access in checks; win gives the form handed to Read
    // and Write and expected in the stored names.
    QString host(const QString& name) const { return m_dir.path() + u'/' + name; }
    QString win(const QString& name) const { return TestEnvironment::win(host(name)); }

private slots:
    void init()
    {
        // A fresh recorder for each test, so requests().size() counts only the messages shown by
        // that test.
        m_ui = new ScriptedUi;
        // Drops any fault injection left over, so a failure set up in one test cannot make an
        // unrelated save fail.
        Faults::clear();
    }
    void cleanup()
    {
        delete m_ui;
        Faults::clear();
    }

    void goldenProfileIsWrittenByteForByte()
    {
        cParameters p;
        setGolden(p);
        // Marks the profile changed so the check below can see that a successful Write clears the
        // flag.
        p.IsDirty = true;
        QVERIFY(p.Write(win("golden.dvp")));
        // The written bytes must equal the reference bytes exactly, mark, UTF-16 text and CRLF
        // ends included.
        QCOMPARE(fileBytes(host("golden.dvp")), fileBytes(goldenPath()));
        // A successful Write records the target under the file name, the profile name and the
        // last-used file alike.
        QCOMPARE(p.FileName, win("golden.dvp"));
        QCOMPARE(p.ProfileName, win("golden.dvp"));
        QCOMPARE(p.Programm.pLastFile, win("golden.dvp"));
        QVERIFY(!p.IsDirty && !p.IsNew);
        // Veiled secrets: owner-only.
        QCOMPARE(QFile::permissions(host("golden.dvp")) & 0x0077, QFileDevice::Permissions());
        QVERIFY(m_ui->requests().isEmpty());
    }

    void goldenProfileReadsBackIntoTheSameValues()
    {
        cParameters expected;
        setGolden(expected);
        cParameters p;
        QVERIFY(p.Read(TestEnvironment::win(goldenPath())));
        // The two objects are compared by their composed lines, which covers every stored field at
        // once; the checks that follow single out the values most likely to break.
        QCOMPARE(composed(p), composed(expected));
        // Non-ASCII text and the veiled passwords must come back exactly, which checks the
        // decoding and the unveiling.
        QCOMPARE(p.AppName, QStringLiteral("Notepad – Ärger"));
        QCOMPARE(p.SrcPassword, QStringLiteral("Geheim€1"));
        QCOMPARE(p.DestPassword, QStringLiteral("pässword"));
        QCOMPARE(p.Scheduleds.objects(0), static_cast<qint32>(0x800001E0u));
        QCOMPARE(p.BeforeExecs.count(), 3);
        QCOMPARE(p.BeforeExecs.strings(1), QString());
        QCOMPARE(p.BeforeExecs.objects(1), 15);
        QCOMPARE(p.AfterExecs.count(), 2);
        // The case-only duplicate "*.DOC" is gone, and the remaining patterns come back in sorted
        // order rather than in the order they were added.
        QCOMPARE(p.CompareFiles.texts(), QStringList({QStringLiteral("*.doc"), QStringLiteral("*.txt")}));
        // The full 64-bit value comes back, not only its lower half.
        QCOMPARE(p.DirAesHash, 0x0123456789ABCDEFLL);
        QCOMPARE(p.FileType, ftProfile);
        QVERIFY(!p.OldFileFormat && !p.IsNew && !p.IsDirty);
        // A file in the current format must show no upgrade notice.
        QVERIFY(m_ui->requests().isEmpty()); // no upgrade notice
    }

    void newDefaultProfileHasItsExactLineCount()
    {
        cParameters p;
        // These run in the same order as for a newly opened profile: batch defaults first, then
        // profile defaults, then the default filling.
        p.InitBatch();
        p.InitProfile();
        p.FillDefaultProfile();
        QCOMPARE(p.FileName, UntitledProfile);
        QCOMPARE(p.DestUserName, QStringLiteral("anonymous"));
        QCOMPARE(p.DestPassword, QStringLiteral("varko"));
        // The default absolute age is the day count from the fixed base date in the code up to
        // today.
        QCOMPARE(p.AbsoluteAge, static_cast<qint32>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
        QVERIFY(p.Write(win("new.dvp")));
        const QStringList lines = fileLines(host("new.dvp"));
        QCOMPARE(lines.size(), 272);
        QCOMPARE(lines.at(0), QStringLiteral("Dorvan 6 Profile"));
        QCOMPARE(lines.at(271), QString()); // lSecret
        // The file ends in CR LF as UTF-16 little-endian units, so the last field is terminated
        // like every other line.
        QVERIFY(fileBytes(host("new.dvp")).endsWith(QByteArray("\r\0\n\0", 4)));
    }

    void olderVersionsReadWithDefaults_data()
    {
        // Cutting the golden lines at a heading yields the file as written before that block
        // existed.
        QTest::addColumn<int>("cut"); // the index of the first heading left out
        const QStringList golden = fileLines(goldenPath());
        for (const char* heading :
             {"Dorvan 6.1 Extra Data", "Dorvan 6.2 Extra Data", "Dorvan 6.3 Extra Data", "Dorvan 6.4 Extra Data",
              "Dorvan 6.5 Extra Data", "Dorvan 6.6 Extra Data", "Dorvan 6.7 Extra Data", "Dorvan 6.7a Extra Data",
              "Dorvan 6.8 Extra Data", "Dorvan 7.0 Extra Data"})
            QTest::newRow(heading) << int(golden.indexOf(QString::fromLatin1(heading)));
    }
    void olderVersionsReadWithDefaults()
    {
        QFETCH(int, cut);
        const QStringList golden = fileLines(goldenPath());
        // A cut at 0 or -1 would mean a missing heading, and then the base part itself would be
        // cut away.
        QVERIFY(cut > 0);
        putLines(host("old.dvp"), golden.mid(0, cut));
        // A block counts as present exactly when its heading lies before the cut; e.g. a cut at
        // the 6.4 heading keeps 6.1 to 6.3, so ShowSummary is 2 while SrcUserName stays empty.
        const auto present = [&](const char* heading) { return golden.indexOf(QLatin1String(heading)) < cut; };

        cParameters p;
        QVERIFY(p.Read(win("old.dvp")));
        // Any missing block marks the file as an old format.
        QVERIFY(p.OldFileFormat);
        // Values from the base part always keep their golden values, whichever blocks follow.
        QCOMPARE(p.Scheduleds.count(), 2); // the last field of the base part
        QCOMPARE(p.AutoShutdown, 2);
        QCOMPARE(p.ShowSummary, present("Dorvan 6.2 Extra Data") ? 2 : 0);
        QCOMPARE(p.Log.lSearch, present("Dorvan 6.2 Extra Data"));
        QCOMPARE(p.AutoMonitor, present("Dorvan 6.3 Extra Data"));
        QCOMPARE(p.SrcUserName, present("Dorvan 6.4 Extra Data") ? QStringLiteral("srcuser") : QString());
        // Each field from a missing block holds its default; these are 10, 100, 999 and 465 for
        // the limit value, abridge, second size and port, and true for TrayIcon2, whose golden
        // value is false.
        QCOMPARE(p.Log.lLimitValue, present("Dorvan 6.4 Extra Data") ? 20 : 10);
        QCOMPARE(p.Log.lAbridge, present("Dorvan 6.6 Extra Data") ? 60 : 100);
        QCOMPARE(p.DirAesShow, present("Dorvan 6.7 Extra Data"));
        QCOMPARE(p.Size2Value, present("Dorvan 6.7a Extra Data") ? 500 : 999);
        QCOMPARE(p.Log.lPort, present("Dorvan 6.8 Extra Data") ? 587 : 465);
        QCOMPARE(p.TrayIcon2, !present("Dorvan 7.0 Extra Data"));
        // Passwords of files without the 6.7 block are cleared; the old files' login lines
        // (empty in this file) stand for the destination login.
        const bool passwords = present("Dorvan 6.7 Extra Data");
        QCOMPARE(p.SrcPassword, passwords ? QStringLiteral("Geheim€1") : QString());
        QCOMPARE(p.DestPassword, passwords ? QStringLiteral("pässword") : QString());
        QCOMPARE(p.DirAesKey, passwords ? QStringLiteral("key text") : QString());

        // Reading an old file shows exactly one upgrade notice, with Ok and Help buttons and a
        // help topic.
        QCOMPARE(m_ui->requests().size(), 1);
        const ScriptedUi::Request& notice = m_ui->requests().first();
        QCOMPARE(notice.caption, QStringLiteral("File Formats"));
        QCOMPARE(notice.helpTopic, QStringLiteral("Upgrading"));
        QCOMPARE(notice.buttons, unsigned(UserInterface::Ok | UserInterface::Help));
        // The notice text uses single CR characters as its line breaks.
        QVERIFY(notice.text.startsWith(QStringLiteral("You have opened a file that is not in version 7 format.\r\r")));
        QVERIFY(notice.text.endsWith(QStringLiteral("save this file under a new name.")));
    }

    void oldDestinationLoginIsTakenFromTheEmptyLines()
    {
        QStringList lines = fileLines(goldenPath());
        // The fourteen empty lines end where the first problem's four lines begin.
        const int legacy = lines.indexOf(QStringLiteral("P1.wav")) - 3 - 14;
        QCOMPARE(lines.at(legacy + 8), QString());
        // Two adjacent lines in the empty stretch stand for the old destination login: the user
        // name as plain text and the password veiled.
        lines[legacy + 8] = QStringLiteral("olduser");
        lines[legacy + 9] = VeilString(QStringLiteral("oldpw"));
        // Cutting before the 6.1 heading leaves the oldest format, with no block after the base
        // part.
        putLines(host("legacy.dvp"), lines.mid(0, lines.indexOf(QStringLiteral("Dorvan 6.1 Extra Data"))));
        cParameters p;
        QVERIFY(p.Read(win("legacy.dvp")));
        QCOMPARE(p.DestUserName, QStringLiteral("olduser"));
        // The user name is taken over, but the password is cleared, as it is for every file
        // without the 6.7 block.
        QCOMPARE(p.DestPassword, QString()); // cleared: no 6.7 block
    }

    void brokenFilesAreRefusedAndChangeNothing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("raw"); // write no byte-order mark or line at all
        QTest::addColumn<QString>("message");
        const QStringList golden = fileLines(goldenPath());
        QStringList caseOnly = golden;
        // The heading is compared with its case intact, so a change of case alone makes the file
        // unreadable.
        caseOnly[0] = QStringLiteral("Dorvan 6 profile");
        QStringList hugeCount = golden;
        // Index 3 holds a count; both a huge value and a negative one must be refused rather than
        // read.
        hugeCount[3] = QStringLiteral("2000000000");
        QStringList negativeCount = golden;
        negativeCount[3] = QStringLiteral("-1");
        QStringList hugeExecCount = golden;
        // The line before "cmd one" is the command count; 400 entries run past the end of the
        // file.
        hugeExecCount[golden.indexOf(QStringLiteral("cmd one")) - 1] = QStringLiteral("400");
        const QString code = QStringLiteral("Invalid file format.");
        QTest::newRow("first line differs in case") << caseOnly << false << code;
        // With raw set, an empty file without even a mark is created, while the next row writes
        // only the mark.
        QTest::newRow("empty file") << QStringList() << true << code;
        QTest::newRow("byte-order mark only") << QStringList() << false << code;
        QTest::newRow("huge count") << hugeCount << false << code;
        QTest::newRow("negative count") << negativeCount << false << code;
        QTest::newRow("command count beyond the end") << hugeExecCount << false << code;
        QTest::newRow("ends in the base part") << golden.mid(0, 100) << false << code;
        QTest::newRow("ends inside a block")
            << golden.mid(0, golden.indexOf(QStringLiteral("Dorvan 6.4 Extra Data")) + 3) << false << code;
        // A batch heading whose count of 3 is followed by only one entry line.
        QTest::newRow("batch count beyond the end")
            << QStringList{QStringLiteral("Dorvan 6 Batch File"), QStringLiteral("3"), QStringLiteral("C:")} << false
            << code;
        // No file is written for this row, so Read meets a missing file and reports the system
        // error text.
        QTest::newRow("missing file") << QStringList() << true << QStringLiteral("Error 2 - File not found.");
        QTest::newRow("larger than any profile")
            << QStringList() << true << QStringLiteral("Error 223 - The file size exceeds the limit allowed and cannot be saved.");
    }
    void brokenFilesAreRefusedAndChangeNothing()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, raw);
        QFETCH(QString, message);
        // The data tag becomes the file name, with spaces replaced so that each row gets its own
        // file.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + ".dvp";
        if (!message.startsWith(QLatin1String("Error 2 "))) {
            if (raw) {
                QFile f(host(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                if (message.startsWith(QLatin1String("Error 223 ")))
                    QVERIFY(f.resize(qint64(17) << 20)); // sparse: takes no room
            } else {
                putLines(host(name), lines);
            }
        }
        cParameters p;
        // Distinctive values set before the read, so the checks below can show that a failed read
        // leaves the settings alone.
        p.InitProfile();
        p.SrcDrive = QStringLiteral("Q:");
        p.SearchDirectories.add(QStringLiteral("\\keep\\"));
        p.AutoShutdown = 1;
        p.IsDirty = true;
        QVERIFY(!p.Read(win(name)));
        QCOMPARE(p.SrcDrive, QStringLiteral("Q:"));
        QCOMPARE(p.SearchDirectories.texts(), QStringList{QStringLiteral("\\keep\\")});
        QCOMPARE(p.AutoShutdown, 1);
        // A failed read still resets the state: no file type, no names, new, not dirty, while the
        // settings above stay as they were.
        QCOMPARE(p.FileType, ftUnknown);
        QCOMPARE(p.FileName, NoFile);
        QCOMPARE(p.ProfileName, NoFile);
        QVERIFY(p.IsNew && !p.IsDirty);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().kind, QStringLiteral("timed"));
        // The error is a timed message made of three parts: the action, the file and the error
        // text, each on its own line.
        QCOMPARE(m_ui->requests().first().text, QStringLiteral("Error reading\n") + win(name) + u'\n' + message);
    }

    void readingValuesOutOfRangeClamps()
    {
        QStringList lines = fileLines(goldenPath());
        const int label = lines.indexOf(QStringLiteral("BACKUP"));
        const int appName = lines.indexOf(QStringLiteral("Notepad – Ärger"));
        const int other = lines.indexOf(QStringLiteral("viewer"));
        // The offsets count from the CheckLabel line "BACKUP" and the other marker values, which
        // fixes which field each changed line feeds.
        lines[label - 2] = QStringLiteral("200");       // VariationMode
        lines[label + 20] = QStringLiteral("-1");       // OrphanModeB
        lines[label + 3] = QStringLiteral("no number"); // TouchSrc: 0
        lines[label + 4] = QStringLiteral("2");         // TouchDest: true
        lines[appName + 5] = QStringLiteral("7");       // AutoShutdown
        lines[other - 1] = QStringLiteral("2");         // lViewer
        // Commands: an empty line counts but adds nothing; a lone "*" is a delay of 0.
        const int before = lines.indexOf(QStringLiteral("cmd one")) - 1;
        lines[before + 1] = QString();
        lines[before + 2] = QStringLiteral("*");
        putLines(host("clamp.dvp"), lines);
        cParameters p;
        QVERIFY(p.Read(win("clamp.dvp")));
        // The out-of-range values 200, -1 and 7 come back as vmCalendarWeek, omForward and 3, and
        // 2 for lViewer comes back as 0.
        QCOMPARE(p.VariationMode, vmCalendarWeek);
        QCOMPARE(p.OrphanModeB, omForward);
        // A line that is not a number reads as 0, and so as false, while any non-zero number such
        // as 2 reads as true.
        QVERIFY(!p.TouchSrc);
        QVERIFY(p.TouchDest);
        QCOMPARE(p.AutoShutdown, 3);
        QCOMPARE(p.Log.lViewer, 0);
        QCOMPARE(p.BeforeExecs.count(), 2);
        // The empty line added nothing, so the "*" line becomes item 0 with an empty text and 0;
        // "cmd two" moves up to index 1.
        QCOMPARE(p.BeforeExecs.item(0), (TMyStringList::Item{QString(), 0}));
        QCOMPARE(p.BeforeExecs.strings(1), QStringLiteral("cmd two"));
        QCOMPARE(p.AfterExecs.count(), 2);
    }

    void batchFilesRoundTrip()
    {
        cParameters p;
        p.InitBatch();
        p.Batch.bOptionsPage = 4;
        p.Batch.bDrives.add(QStringLiteral("C:"));
        p.Batch.bDirectories.add(QStringLiteral("\\Profiles\\"));
        p.Batch.bProfiles.add(QStringLiteral("One.dvp"), cmSuccess);
        p.Batch.bDrives.add(QStringLiteral("\\\\NAS\\Share"));
        p.Batch.bDirectories.add(QStringLiteral("\\"));
        // The two entries use different conditions, so the numbers 1 and 2 after each profile line
        // can tell them apart.
        p.Batch.bProfiles.add(QStringLiteral("Zwei €.dvp"), cmFailure);
        p.Batch.bChecksOverride = true;
        p.Batch.bShowPreview = false;
        p.Batch.bProblem3Sound = false;
        p.Batch.bAutoExit = true;
        p.Batch.bAutoShutdown = 3;
        p.Batch.bTrayIcon1 = true;
        p.Batch.bScheduleds.add(QString(), -5);
        p.Batch.bShowSummary = 1;
        p.Batch.bTrayIcon2 = false;
        QVERIFY(p.Write(win("batch.dvb")));
        QCOMPARE(p.BatchName, win("batch.dvb"));
        // Writing a batch sets the batch name and leaves the profile name empty.
        QCOMPARE(p.ProfileName, QString());
        // Each entry is written as four lines: drive, directory, profile and condition number;
        // after the settings come the 6.2 and 7.0 blocks, each headed by its title.
        const QStringList expected = {"Dorvan 6 Batch File",
                                      "2",
                                      "C:",
                                      "\\Profiles\\",
                                      "One.dvp",
                                      "1",
                                      "\\\\NAS\\Share",
                                      "\\",
                                      "Zwei €.dvp",
                                      "2",
                                      "1",
                                      "0",
                                      "0",
                                      "1",
                                      "1",
                                      "1",
                                      "1",
                                      "1",
                                      "0",
                                      "1",
                                      "1",
                                      "0",
                                      "0",
                                      "1",
                                      "3",
                                      "1",
                                      "1",
                                      "-5",
                                      "Dorvan 6.2 Extra Data",
                                      "1",
                                      "4",
                                      "Dorvan 7.0 Extra Data",
                                      "0"};
        QCOMPARE(fileLines(host("batch.dvb")), expected);

        cParameters q;
        // An options page differing from the written 4, so the composed check shows the value
        // comes from the file.
        q.Batch.bOptionsPage = 9;
        QVERIFY(q.Read(win("batch.dvb")));
        QCOMPARE(q.FileType, ftBatch);
        QCOMPARE(q.FileName, win("batch.dvb"));
        QCOMPARE(composed(q), composed(p));
        QCOMPARE(q.Batch.bProfiles.objects(1), int(cmFailure));
        QVERIFY(!q.OldFileFormat);

        // Without the 7.0 block: an old file, bTrayIcon2 at its default.
        putLines(host("old.dvb"), expected.mid(0, expected.size() - 2));
        QVERIFY(q.Read(win("old.dvb")));
        QVERIFY(q.OldFileFormat);
        QVERIFY(q.Batch.bTrayIcon2);
        // The 6.2 block is still present, so its value survives the cut.
        QCOMPARE(q.Batch.bShowSummary, 1);

        // Initialising a batch keeps its options page and every profile field.
        q.SrcDrive = QStringLiteral("X:");
        // InitBatch clears the entries but keeps the options page just read and every profile
        // field, such as the changed SrcDrive.
        q.InitBatch();
        QCOMPARE(q.Batch.bOptionsPage, 4);
        QCOMPARE(q.Batch.bProfiles.count(), 0);
        QCOMPARE(q.SrcDrive, QStringLiteral("X:"));
    }

    void aFailedSaveLeavesTheOldFileAndNames_data()
    {
        QTest::addColumn<int>("op");
        // The save is made to fail once, either in its write step or in its rename step.
        QTest::newRow("write fails") << int(Faults::Op::Write);
        QTest::newRow("rename fails") << int(Faults::Op::Rename);
    }
    void aFailedSaveLeavesTheOldFileAndNames()
    {
        QFETCH(int, op);
        cParameters p;
        setGolden(p);
        QVERIFY(p.Write(win("keep.dvp")));
        const QByteArray before = fileBytes(host("keep.dvp"));
        p.FileName = win("keep.dvp");
        p.SrcDrive = QStringLiteral("E:");
        p.IsDirty = true;
        // Makes the first operation of the chosen kind fail with ENOSPC.
        Faults::failNth(static_cast<Faults::Op>(op), 1, ENOSPC);
        QVERIFY(!p.Write(win("other.dvp")));
        // Clears the injection at once, so the checks below read and inspect files normally.
        Faults::clear();
        // The failed save leaves no file at all under the new name, not even a partial one.
        QVERIFY(!QFile::exists(host("other.dvp")));
        // The changed flag and all three names stay as they were before the attempt.
        QVERIFY(p.IsDirty);
        QCOMPARE(p.FileName, win("keep.dvp"));
        QCOMPARE(p.ProfileName, win("keep.dvp"));
        QCOMPARE(p.Programm.pLastFile, win("keep.dvp"));
        QCOMPARE(m_ui->requests().size(), 1);
        // The error's text, not its bare number.
        const QString noSpace = QStringLiteral("Error 112 - No more space on disk.");
        QCOMPARE(m_ui->requests().first().text, QStringLiteral("Error writing\n") + win("other.dvp") + u'\n' + noSpace);

        // A failure while overwriting the existing file must leave its old bytes intact.
        Faults::failNth(static_cast<Faults::Op>(op), 1, EIO);
        QVERIFY(!p.Write(win("keep.dvp")));
        Faults::clear();
        QCOMPARE(fileBytes(host("keep.dvp")), before);
    }

    void aLineBreakInATextIsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("text field") << QStringLiteral("AppName");
        QTest::newRow("sub-object field") << QStringLiteral("Log.lSubject");
        QTest::newRow("list item") << QStringLiteral("ExcludeFiles");
        QTest::newRow("command") << QStringLiteral("AfterExecs");
    }
    void aLineBreakInATextIsRefused()
    {
        QFETCH(QString, field);
        cParameters p;
        p.InitProfile();
        const QString broken = QStringLiteral("two\nlines");
        if (field == QLatin1String("AppName"))
            p.AppName = broken;
        else if (field == QLatin1String("Log.lSubject"))
            p.Log.lSubject = QStringLiteral("a\rb");
        else if (field == QLatin1String("ExcludeFiles"))
            p.ExcludeFiles.add(broken);
        else
            p.AfterExecs.add(broken);
        p.DestPassword = broken; // veiled: digits only, no trouble
        // Puts AppName back to empty for every other row, so only the field under test holds a
        // line break.
        p.AppName = field == QLatin1String("AppName") ? broken : QString();
        QVERIFY(!p.Write(win("broken.dvp")));
        QVERIFY(!QFile::exists(host("broken.dvp")));
        QCOMPARE(m_ui->requests().size(), 1);
        // The message must name the field with the line break.
        QVERIFY2(m_ui->requests().first().text.contains(field), qPrintable(m_ui->requests().first().text));
        // The name set by InitProfile stays, because nothing was saved.
        QCOMPARE(p.FileName, UntitledProfile);

        // Nothing open: nothing is written, rather than a file that cannot be read back.
        m_ui->clear();
        // With no file type set, Write refuses even though every text is free of line breaks.
        p.FileType = ftUnknown;
        QVERIFY(!p.Write(win("unknown.dvp")));
        QVERIFY(!QFile::exists(host("unknown.dvp")));
        QCOMPARE(m_ui->requests().size(), 1);
    }

    // During a batch run an entry's profile is read as a profile (a save during its run writes a
    // profile), under the batch's names; an entry that could not be read before it leaves no
    // unknown kind behind.
    void readingAProfileDuringABatchRunKeepsTheBatchNames()
    {
        cParameters p;
        p.InitBatch();
        // Writing the batch first makes run.dvb the batch name that the reads below must keep.
        QVERIFY(p.Write(win("run.dvb")));
        p.BatchRunning = true;
        QVERIFY(!p.Read(win("absent.dvp")));
        // A failed read during the run leaves the type as unknown.
        QCOMPARE(p.FileType, ftUnknown);
        QVERIFY(p.Read(TestEnvironment::win(goldenPath())));
        // The file name, batch name and last file remain the batch, while only the profile name
        // follows the entry just read.
        QCOMPARE(p.FileName, win("run.dvb"));
        QCOMPARE(p.BatchName, win("run.dvb"));
        QCOMPARE(p.Programm.pLastFile, win("run.dvb"));
        QCOMPARE(p.ProfileName, TestEnvironment::win(goldenPath()));
        QCOMPARE(p.SrcDrive, QStringLiteral("D:"));
        QCOMPARE(p.FileType, ftProfile);
        QVERIFY(!p.IsNew);
        // InitProfile resets the profile name but not the batch's file name.
        p.InitProfile();
        QCOMPARE(p.FileName, win("run.dvb"));
        QCOMPARE(p.ProfileName, UntitledProfile);
    }

    // A batch file named as an entry of a running batch is an error of that entry and changes
    // nothing: not the entries, not the profile settings, not the names.
    void aBatchFileIsNoEntryOfARunningBatch()
    {
        cParameters other;
        other.InitBatch();
        // The inner batch has its own entry, so a mix-up would show up as changed entries.
        other.Batch.bProfiles.add(QStringLiteral("x.dvp"), cmAlways);
        other.Batch.bDrives.add(QStringLiteral("C:"));
        other.Batch.bDirectories.add(QStringLiteral("\\"));
        QVERIFY(other.Write(win("inner.dvb")));

        cParameters p;
        p.InitBatch();
        p.Batch.bProfiles.add(QStringLiteral("a.dvp"), cmSuccess);
        p.Batch.bDrives.add(QStringLiteral("C:"));
        p.Batch.bDirectories.add(QStringLiteral("\\"));
        QVERIFY(p.Write(win("outer.dvb")));
        p.BatchRunning = true;
        // Reads a profile as an entry first, so the state copied below holds profile settings and
        // names.
        QVERIFY(p.Read(TestEnvironment::win(goldenPath())));
        // A full copy taken before the failing read, for comparing field by field.
        const cParameters before = p;
        m_ui->clear();
        // A batch file as an entry is refused during a run and shows one timed error.
        QVERIFY(!p.Read(win("inner.dvb")));
        QCOMPARE(p.Batch.bProfiles.texts(), before.Batch.bProfiles.texts());
        QCOMPARE(p.SrcDrive, before.SrcDrive);
        QCOMPARE(p.FileName, before.FileName);
        QCOMPARE(p.BatchName, before.BatchName);
        QCOMPARE(p.ProfileName, before.ProfileName);
        QCOMPARE(p.FileType, before.FileType);
        QCOMPARE(p.IsNew, before.IsNew);
        QCOMPARE(m_ui->requests().size(), 1);
        QCOMPARE(m_ui->requests().first().kind, QStringLiteral("timed"));
        QVERIFY(m_ui->requests().first().text.startsWith(QStringLiteral("Error reading\n") + win("inner.dvb") + u'\n'));

        // Outside a batch run the same file opens as the batch it is.
        p.BatchRunning = false;
        // The same file reads as a batch once no run is active.
        QVERIFY(p.Read(win("inner.dvb")));
        QCOMPARE(p.FileType, ftBatch);
    }

    void theOptionsTableMatchesTheProfileTable()
    {
        // 125 options: 29 integers, 23 texts, 73 Booleans.
        int ints = 0, texts = 0, bools = 0;
        // Counts the rows of the options table by their kind.
        for (const ParameterTable::Spec* spec : ParameterTable::optionsRows()) {
            switch (spec->kind) {
            case ParameterTable::Kind::Int:
            // Enum rows count as integers, and every kind not listed here counts as text.
            case ParameterTable::Kind::Enum:
                ++ints;
                break;
            case ParameterTable::Kind::Bool:
                ++bools;
                break;
            default:
                ++texts;
            }
        }
        // Both the row total and the split by kind must match the profile table.
        QCOMPARE(ParameterTable::optionsRows().size(), size_t(125));
        QCOMPARE(ints, 29);
        QCOMPARE(texts, 23);
        QCOMPARE(bools, 73);
    }
};

DORVAN_TEST_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
