/*
 * Tests how settings are kept in an INI file: defaults when the file is empty, round trips of the
 * "Options" and program sections, parsing of odd stored values, last-run records, which older
 * settings file a first start takes over, and clean-up after a killed write. Each test points the
 * global IniFileName at a file in the temporary folder with useSettings, then works through
 * cParameters ReadIni/WriteIni and TheIniFile(). cleanup closes the file and clears the name and
 * the program overrides, so no test sees another's file or switches. Files are written by hand as
 * UTF-16 with a byte-order mark, as the program stores them.
 */
#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Veiling.h"

#include "platform/DesktopEntry.h"
#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/IniFile.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"
#include "platform/TextFile.h"
#include "support/ScriptedUi.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes text as UTF-16 little-endian behind a byte-order mark, creating missing folders first; an
// existing file is truncated.
void putUtf16(const QString& hostPath, const QString& text)
{
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile f(hostPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray bytesOf(const QString& hostPath)
{
    QFile f(hostPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Sets a field of the "Options" table off its default, by its type.
void setOffDefault(const ParameterTable::Spec& spec, cParameters& p)
{
    using ParameterTable::Kind;
    // The spec resolves its own field inside p; each case casts to the storage type of that kind,
    // so kind and field type must agree.
    void* target = spec.ref(p);
    const QString name = QString::fromLatin1(spec.name);
    switch (spec.kind) {
    case Kind::Bool:
        *static_cast<bool*>(target) = spec.defInt == 0;
        break;
    case Kind::Int:
        *static_cast<qint32*>(target) = spec.max > spec.defInt ? static_cast<qint32>(spec.defInt) + 1 : spec.min;
        break;
    case Kind::Enum:
        *static_cast<quint8*>(target) = static_cast<quint8>(spec.defInt == 0 ? 1 : 0);
        break;
    case Kind::Text:
        *static_cast<QString*>(target) = QStringLiteral("Wert für ") + name;
        break;
    case Kind::Veiled:
        *static_cast<QString*>(target) = QStringLiteral("Geheim € ") + name;
        break;
    case Kind::Hash:
        *static_cast<qint64*>(target) = -2;
        break;
    default:
        break;
    }
}

// Renders a field as text by the same kind-to-type mapping as setOffDefault, so two cParameters
// can be compared field by field.
QString optionText(const ParameterTable::Spec& spec, cParameters& p)
{
    using ParameterTable::Kind;
    void* target = spec.ref(p);
    switch (spec.kind) {
    case Kind::Bool:
        return QString::number(*static_cast<bool*>(target));
    case Kind::Int:
        return QString::number(*static_cast<qint32*>(target));
    case Kind::Enum:
        return QString::number(*static_cast<quint8*>(target));
    case Kind::Hash:
        return QString::number(*static_cast<qint64*>(target));
    default:
        // Text and Veiled kinds both hold a QString.
        return *static_cast<QString*>(target);
    }
}

} // namespace

// Each slot is one scenario run through the program's global settings functions.
class TestProgramSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Gives the reads that depend on the screen a scripted primary screen size.
    ScriptedUi m_ui;

    QString host(const QString& name) const { return m_dir.path() + u'/' + name; }

    // The program takes Windows-style paths, so the host path is converted before opening.
    void useSettings(const QString& hostPath)
    {
        IniFileName = TestEnvironment::win(hostPath);
        OpenIniFile();
    }

private slots:
    // Runs after every test: closes the settings file and clears the overrides that
    // theSettingsFileIsTakenOver and startRemovesWhatKilledSettingsWritesLeft set.
    void cleanup()
    {
        CloseIniFile();
        IniFileName.clear();
        ProgramInfo::clearParametersOverride();
        ProgramInfo::setExecutablePathOverride(QString());
    }

    void anEmptySettingsFileYieldsEveryDefault()
    {
        // createEmpty returns 0 on success; the new file holds only the byte-order mark, which the
        // last check relies on.
        QVERIFY(IniFile::createEmpty(TestEnvironment::win(host("empty.ini"))) == 0);
        useSettings(host("empty.ini"));
        cParameters p;
        p.InitProfile();
        QCOMPARE(p.DestUserName, QStringLiteral("anonymous"));
        QCOMPARE(p.DestPassword, QStringLiteral("varko"));
        // This default is the day count from the code's base date to today, so it is computed the
        // same way here instead of fixed.
        QCOMPARE(p.AbsoluteAge, static_cast<qint32>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
        QCOMPARE(p.OrphanModeB, omForwardBackward);
        QCOMPARE(p.Problem2File,
                 QStringLiteral("%DORVAN_DRIVE%%DORVAN_DIRECTORY%Sounds\\Not enough storage space.wav"));
        QCOMPARE(p.DirAesHash, 0);
        p.ReadIni(imProgramm);
        QCOMPARE(p.Programm.pShowA, QStringLiteral("xdg-open"));
        QCOMPARE(p.Programm.pShowB, QStringLiteral("%1"));
        QCOMPARE(p.Programm.pCompareB, QStringLiteral("%1 %2"));
        QVERIFY(p.Programm.pSplash && p.Programm.pTooltips && p.Programm.pShowInfo && !p.Programm.pReopen);
        // The key dialog's default place depends on the screen, so the size is fixed before
        // imKeyDlg is read; at 1024x768 the expected origin is 192, 255.
        m_ui.setPrimaryScreenSize(QSize(1024, 768));
        p.ReadIni(imKeyDlg);
        QCOMPARE(p.KeyPos.Left, 192);
        QCOMPARE(p.KeyPos.Top, 255);
        p.ReadIni(imListDlg);
        // With no stored place the list window keeps the default size and Placed false.
        QCOMPARE(p.ListPos, (cWindowPos{0, 0, 480, 640, false}));
        QVERIFY(!p.ListPos.Placed); // no place of its own: opened centred
        p.ReadIni(imMainFrm);
        QCOMPARE(p.MainPos.Left, 100);
        QCOMPARE(p.MainPos.Top, 10);
        p.ReadIni(imViewLogDlg);
        QCOMPARE(p.ViewLogFntName, QStringLiteral("Courier New"));
        QCOMPARE(p.ViewLogFntSize, 9);
        ReadRuns(p);
        QCOMPARE(p.Runs, 0);
        // Nothing was written by reading.
        QCOMPARE(bytesOf(host("empty.ini")), QByteArray("\xFF\xFE"));
    }

    // The defaults are this desktop's: no Windows program anywhere, folders shown through the
    // desktop's opener, files compared with a comparison program found on PATH (none: empty).
    void hostDefaults()
    {
        // Matches any Windows program name in a default, ignoring case.
        const QRegularExpression windowsProgram(QStringLiteral("\\.exe\\b|explorer|notepad"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto check = [&](const ParameterTable::Spec& spec) {
            QVERIFY2(!QString::fromUtf8(spec.defText).contains(windowsProgram), spec.name);
        };
        // Checks every default of the three tables, not only those read below.
        for (const ParameterTable::Spec& spec : ParameterTable::profileRows())
            check(spec);
        for (const ParameterTable::Spec& spec : ParameterTable::batchRows())
            check(spec);
        for (const ParameterTable::Spec& spec : ParameterTable::programOptionsRows())
            check(spec);

        QTemporaryDir bin;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH holds only an empty folder, so no comparison program can be found yet.
        qputenv("PATH", QFile::encodeName(bin.path()));
        QVERIFY(IniFile::createEmpty(TestEnvironment::win(host("host.ini"))) == 0);
        useSettings(host("host.ini"));
        cParameters p;
        p.ReadIni(imProgramm);
        // A read with nothing to find leaves the comparison program empty.
        QCOMPARE(p.Programm.pCompareA, QString()); // nothing to compare with on this PATH
        // Both candidates become owner-executable; "meld" is expected, so it comes before
        // "kompare" in the search order.
        for (const char* name : {"kompare", "meld"}) {
            QFile tool(bin.path() + u'/' + QLatin1String(name));
            QVERIFY(tool.open(QIODevice::WriteOnly));
            tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        p.ReadIni(imProgramm);
        QCOMPARE(p.Programm.pCompareA, QStringLiteral("meld")); // the first of the list that is there
        QCOMPARE(p.Programm.pCompareB, QStringLiteral("%1 %2"));
        QCOMPARE(p.Programm.pShowC, QStringLiteral("%2"));
        QVERIFY(p.Programm.pShowTwo);
        QCOMPARE(p.Programm.pOpenA, QString()); // documents open through the desktop's association
        // Stores "meld" so that the later reads see a stored choice and skip the PATH search.
        p.WriteIni(imProgramm);
        qputenv("PATH", oldPath);
        // A stored choice stands, even an empty one, whatever PATH holds now.
        p.Programm.pCompareA.clear();
        p.WriteIni(imProgramm);
        p.ReadIni(imProgramm);
        QCOMPARE(p.Programm.pCompareA, QString());
        // Every stored program option is checked, including values computed at read time.
        const QStringList keys = TheIniFile()->readSection(QStringLiteral("Program Options"));
        for (const QString& key : keys)
            QVERIFY2(!TheIniFile()->readString(QStringLiteral("Program Options"), key, {}).contains(windowsProgram),
                     qPrintable(key));
    }

    void optionsRoundTripWithoutTouchingForeignSections()
    {
        // Sections the options write must not touch; CRLF line ends and a UNC path test that they
        // come back byte for byte.
        const QString foreign = QStringLiteral("[Drive Lists]\r\nSrc1=C:\r\nDest1=\\\\NAS\\x\r\n[Print Format]\r\n"
                                               "Margin=7\r\n");
        putUtf16(host("round.ini"), foreign);
        useSettings(host("round.ini"));
        cParameters p;
        p.InitProfile();
        // Every option is moved off its default so a lost write shows as a default in q.
        for (const ParameterTable::Spec* spec : ParameterTable::optionsRows())
            setOffDefault(*spec, p);
        p.WriteIni(imOptions);
        cParameters q;
        // A fresh cParameters reading the same file must match p field for field.
        q.InitProfile();
        for (const ParameterTable::Spec* spec : ParameterTable::optionsRows())
            QCOMPARE(optionText(*spec, q), optionText(*spec, p));
        IniFile* ini = TheIniFile();
        // The Options section holds 125 keys, written in table order starting with TouchSrc.
        QCOMPARE(ini->readSection(QStringLiteral("Options")).size(), 125);
        QCOMPARE(ini->readSection(QStringLiteral("Options")).first(), QStringLiteral("TouchSrc"));
        // Secrets stand veiled, never in plain text.
        const QString stored = ini->readString(QStringLiteral("Options"), QStringLiteral("SrcPassword"), {});
        QVERIFY(!stored.isEmpty());
        // A veiled secret is stored as digits only, and UnveilString must give back the exact
        // text.
        QVERIFY(std::all_of(stored.begin(), stored.end(), [](QChar c) { return c.isDigit(); }));
        QCOMPARE(UnveilString(stored), QStringLiteral("Geheim € SrcPassword"));
        QCOMPARE(ini->readString(QStringLiteral("Options"), QStringLiteral("DirAesHash"), {}),
                 QStringLiteral("FFFF FFFF FFFF FFFE"));
        QCOMPARE(ini->readString(QStringLiteral("Drive Lists"), QStringLiteral("Dest1"), {}),
                 QStringLiteral("\\\\NAS\\x"));
        QCOMPARE(ini->readInteger(QStringLiteral("Print Format"), QStringLiteral("Margin"), 0), 7);
        // The foreign sections keep their place ahead of the new Options section.
        QCOMPARE(ini->readSections().first(), QStringLiteral("Drive Lists"));
    }

    void programSectionsRoundTrip()
    {
        QVERIFY(IniFile::createEmpty(TestEnvironment::win(host("prog.ini"))) == 0);
        useSettings(host("prog.ini"));
        cParameters p;
        // p is not filled from a profile; only the program sections are written and read.
        p.Programm.pLink = p.Programm.pReopen = p.Programm.pShowTop12 = true;
        p.Programm.pTooltips = false;
        p.Programm.pLastFile = QStringLiteral("C:\\Profiles\\Äpfel.dvp");
        p.Programm.pCompareA = QStringLiteral("meld");
        // The arrays are filled from index 1: twelve top slots and nine old files.
        for (int i = 1; i <= 12; ++i) {
            p.TopFile[i] = QStringLiteral("C:\\p%1.dvp").arg(i);
            p.TopDescription[i] = QStringLiteral("Slot %1").arg(i);
        }
        for (int i = 1; i <= 9; ++i)
            p.OldFile[i] = QStringLiteral("C:\\old%1.dvp").arg(i);
        // A negative Left and Placed true must both survive the round trip.
        p.ViewLogPos = cWindowPos{-5, 20, 700, 500, true};
        p.ViewLogFntName = QStringLiteral("Mono");
        p.ViewLogFntStyle = fsBold | fsStrikeOut;
        p.CopyPos = cWindowPos{30, 40, 0, 0, false};
        p.Runs = 12;
        for (cIniMode mode : {imProgramm, imTopTwelve, imOldFiles, imViewLogDlg, imCopyWnd})
            p.WriteIni(mode);
        // The run count is kept by WriteRuns and ReadRuns, apart from the ReadIni modes.
        WriteRuns(p);
        cParameters q;
        // q reads from the file alone, in the same mode order as the writes.
        for (cIniMode mode : {imProgramm, imTopTwelve, imOldFiles, imViewLogDlg, imCopyWnd})
            q.ReadIni(mode);
        ReadRuns(q);
        QVERIFY(q.Programm.pLink && q.Programm.pReopen && q.Programm.pShowTop12 && !q.Programm.pTooltips);
        QCOMPARE(q.Programm.pLastFile, p.Programm.pLastFile);
        QCOMPARE(q.Programm.pCompareA, QStringLiteral("meld"));
        QCOMPARE(q.TopFile, p.TopFile);
        QCOMPARE(q.TopDescription, p.TopDescription);
        QCOMPARE(q.OldFile, p.OldFile);
        QCOMPARE(q.ViewLogPos, p.ViewLogPos);
        QVERIFY(q.ViewLogPos.Placed);
        QCOMPARE(q.ViewLogFntName, QStringLiteral("Mono"));
        QCOMPARE(q.ViewLogFntStyle, quint8(fsBold | fsStrikeOut));
        QCOMPARE(q.CopyPos.Left, 30);
        QCOMPARE(q.CopyPos.Top, 40);
        QCOMPARE(q.Runs, 12);
        QVERIFY(!TheIniFile()->valueExists(QStringLiteral("Copy Window"), QStringLiteral("Right")));
        // Each slot writes its description before its profile, so slot keys interleave as
        // Description1, Profile1, Description2.
        QCOMPARE(
            TheIniFile()->readSection(QStringLiteral("Top Twelve")).mid(0, 3),
            QStringList({QStringLiteral("Description1"), QStringLiteral("Profile1"), QStringLiteral("Description2")}));
    }

    void storedValuesAreReadAsTheirTypesAllow()
    {
        // Each value is out of range or malformed for its field; the section names give the
        // positions of the list window and the font style of the log window.
        putUtf16(host("values.ini"), QStringLiteral("[Options]\r\nShowSummary=abc\r\nTouchSrc=2\r\nAutoShutdown=9\r\n"
                                                    "SortMode=300\r\nDirAesHash=0123456789ABCDEF\r\n"
                                                    "[Preview Window]\r\nLeft=70000\r\nTop=-5\r\n"
                                                    "[View Log Window]\r\nFontStyle=255\r\n"));
        useSettings(host("values.ini"));
        cParameters p;
        p.InitProfile();
        // Text that is not a number reads as 0.
        QCOMPARE(p.ShowSummary, 0);
        // Any non-zero number reads as true.
        QVERIFY(p.TouchSrc);
        // An out-of-range 9 is read as 3.
        QCOMPARE(p.AutoShutdown, 3);
        QCOMPARE(p.SortMode, smCategory);
        // Hex without the grouping blanks is not accepted and reads as 0.
        QCOMPARE(p.DirAesHash, 0);
        p.ReadIni(imListDlg);
        // 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
        QCOMPARE(p.ListPos.Left, 4464);
        QCOMPARE(p.ListPos.Top, -5);
        p.ReadIni(imViewLogDlg);
        // 255 keeps its low four bits: 255 & 0x0F = 15.
        QCOMPARE(p.ViewLogFntStyle, quint8(15));
    }

    void lastSuccessfulRunRecords()
    {
        QVERIFY(IniFile::createEmpty(TestEnvironment::win(host("runs.ini"))) == 0);
        useSettings(host("runs.ini"));
        // The low half is all ones so its storage as a signed 32-bit value shows up.
        const quint64 ft = (quint64(0x01DA1234) << 32) | 0xFFFFFFFFu;
        QCOMPARE(PutLastRunFileTime(QStringLiteral("C:\\a\\Backup.dvp"), ft), 0u);
        // The low word is written signed: 0xFFFFFFFF is stored as -1.
        QCOMPARE(TheIniFile()->readString(QStringLiteral("Last Successful Run"), QStringLiteral("Backup.dvp Lo"), {}),
                 QStringLiteral("-1"));
        // The keys hold no folder and match without regard to case.
        QCOMPARE(GetLastRun(QStringLiteral("D:\\other\\BACKUP.DVP")), ft);
        // A name with no record gives 0.
        QCOMPARE(GetLastRun(QStringLiteral("C:\\a\\Never.dvp")), 0u);
        // A run reads its own file's record only: a file of that name that never ran has none.
        cParameters p;
        // Same name in another folder: ReadLastRun keys on the whole path, so it finds nothing.
        p.ReadLastRun(QStringLiteral("E:\\backup.dvp"));
        QCOMPARE(p.LastRun, 0u);
        // The same path differing only in case finds the record.
        p.ReadLastRun(QStringLiteral("c:\\A\\BACKUP.dvp"));
        QCOMPARE(p.LastRun, ft);
        // A settings file from before the whole-path records: the name's record is the file's.
        const QString section = QStringLiteral("Last Successful Run");
        // Only name keys exist here, as in older files; ReadLastRun falls back to them when the
        // path has no record.
        QCOMPARE(TheIniFile()->writeInteger(section, QStringLiteral("Legacy.dvp Lo"), 7), 0u);
        QCOMPARE(TheIniFile()->writeInteger(section, QStringLiteral("Legacy.dvp Hi"), 1), 0u);
        p.ReadLastRun(QStringLiteral("C:\\old\\legacy.dvp"));
        // Hi 1 and Lo 7 combine to (1 << 32) | 7.
        QCOMPARE(p.LastRun, (quint64(1) << 32) | 7);
        p.LastRun = 5;
        // WriteLastRun stores LastRun under the file's name, which GetLastRun then finds without a
        // folder.
        QCOMPARE(p.WriteLastRun(QStringLiteral("X:\\Batch.dvb")), 0u);
        QCOMPARE(GetLastRun(QStringLiteral("Batch.dvb")), 5u);
        // A local date-time is stored as its calendar fields.
        QCOMPARE(PutLastRun(QStringLiteral("Day.dvp"), 45000.5), 0u);
        const QString printed = PrintLastRun(GetLastRun(QStringLiteral("Day.dvp")), false);
        QVERIFY2(printed.startsWith(QStringLiteral("on ")) && printed.contains(QStringLiteral(" at ")),
                 qPrintable(printed));
        // Zero means no run; the flag only adds the parentheses.
        QCOMPARE(PrintLastRun(0, false), QStringLiteral("none so far"));
        QCOMPARE(PrintLastRun(0, true), QStringLiteral("(none so far)"));

        // Two profiles of the same name in different folders: a run of one does not become the
        // other's last run, whose changes since would otherwise look older than it.
        QCOMPARE(PutLastRunFileTime(QStringLiteral("C:\\work\\Sync.dvp"), 100), 0u);
        // Same name, other folder: the name record now holds 200 while each path keeps its own
        // value.
        QCOMPARE(PutLastRunFileTime(QStringLiteral("C:\\home\\Sync.dvp"), 200), 0u);
        p.ReadLastRun(QStringLiteral("C:\\WORK\\sync.dvp"));
        QCOMPARE(p.LastRun, 100u);
        p.ReadLastRun(QStringLiteral("C:\\home\\Sync.dvp"));
        QCOMPARE(p.LastRun, 200u);
        // GetLastRun goes by name alone, so it returns the later write, 200.
        QCOMPARE(GetLastRun(QStringLiteral("C:\\work\\Sync.dvp")), 200u);
    }

    // Names that no settings key can begin with still keep their last run, apart from each
    // other and without disturbing the keys of ordinary names.
    void lastRunOfNamesNoKeyCanCarry()
    {
        // A fresh file per test keeps records from lastSuccessfulRunRecords out of these lookups.
        QVERIFY(IniFile::createEmpty(TestEnvironment::win(host("odd.ini"))) == 0);
        useSettings(host("odd.ini"));
        // Each name starts with a bracket, a semicolon or a blank, or holds an equals sign.
        const QStringList names{"[Work].dvp", ";old.dvp", "a=b.dvp", " [x].dvp", " lb.dvp", "\tlb.dvp"};
        quint64 ft = 1000;
        for (const QString& name : names) {
            const QString file = QStringLiteral("C:\\jobs\\") + name;
            // ft is raised before each write, so the six names get 1001 to 1006 in list order.
            QCOMPARE(PutLastRunFileTime(file, ++ft), 0u);
            // Looked up in another folder and upper-cased, each name must still find its own
            // value.
            QCOMPARE(GetLastRun(QStringLiteral("D:\\") + name.toUpper()), ft);
            cParameters p;
            p.ReadLastRun(file);
            QCOMPARE(p.LastRun, ft);
        }
        // A plain name next to "[Work].dvp" gets a separate record.
        QCOMPARE(PutLastRunFileTime(QStringLiteral("C:\\jobs\\Work.dvp"), 1), 0u);
        QCOMPARE(GetLastRun(QStringLiteral("[Work].dvp")), 1001u);
        QCOMPARE(GetLastRun(QStringLiteral("Work.dvp")), 1u);

        // A name with a blank at its start would be trimmed to another name's key: it neither
        // takes nor gives that name's last run, and one that never ran has none.
        QCOMPARE(PutLastRunFileTime(QStringLiteral("C:\\jobs\\lb.dvp"), 2), 0u);
        // Writing "lb.dvp" left " lb.dvp" (5th, 1005) and "\tlb.dvp" (6th, 1006) untouched.
        QCOMPARE(GetLastRun(QStringLiteral(" lb.dvp")), 1005u);
        QCOMPARE(GetLastRun(QStringLiteral("\tlb.dvp")), 1006u);
        cParameters never;
        // A path that never ran gets 0, although a record for " lb.dvp" exists under another
        // folder.
        never.ReadLastRun(QStringLiteral("C:\\other\\ lb.dvp"));
        QCOMPARE(never.LastRun, 0u);
        never.ReadLastRun(QStringLiteral("C:\\jobs\\lb.dvp"));
        QCOMPARE(never.LastRun, 2u);
    }

    // Each row is one first start: the files present, the switches and executable name, and which
    // copy the settings file must end up holding.
    void theSettingsFileIsTakenOver_data()
    {
        // Files are given relative to the test home; each holds its own path as text.
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("program"); // the executable's file name
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("settings"); // where the settings file must be
        QTest::addColumn<QString>("from");     // whose copy it is; "" a new empty file, "-" none
        QTest::addColumn<QString>("opener");   // the program the desktop opens profiles with

        // Folders relative to the test home, standing for the special folders the program
        // searches.
        const QString data = QStringLiteral("data/Talvek Development/");
        const QString config = QStringLiteral("config/Talvek Development/");
        const QString pub = QStringLiteral("Public/Talvek Development/");
        const QString prog = QStringLiteral("prog/");
        const QStringList none;
        const QString exe = QStringLiteral("dorvan7");
        // A settings file already in the data folder is used as it is.
        QTest::newRow("existing file: nothing taken")
            << none << exe << QStringList{data + "Dorvan7.ini", config + "Dorvan7.ini"} << data + "Dorvan7.ini"
            << data + "Dorvan7.ini" << QString();
        // An older file beside the target is preferred over a newer one elsewhere.
        QTest::newRow("older file beside it first")
            << none << exe << QStringList{data + "Dorvan6.ini", config + "Dorvan7.ini"} << data + "Dorvan7.ini"
            << data + "Dorvan6.ini" << QString();
        QTest::newRow("user application data")
            << none << exe << QStringList{config + "Dorvan6.ini", prog + "Dorvan7.ini"} << data + "Dorvan7.ini"
            << config + "Dorvan6.ini" << QString();
        // Within one folder the version 7 file comes before the version 6 one.
        QTest::newRow("version 7 before version 6")
            << none << exe << QStringList{config + "Dorvan6.ini", config + "Dorvan7.ini"} << data + "Dorvan7.ini"
            << config + "Dorvan7.ini" << QString();
        QTest::newRow("program folder") << none << exe << QStringList{prog + "Dorvan7.ini", pub + "Dorvan7.ini"}
                                        << data + "Dorvan7.ini" << prog + "Dorvan7.ini" << QString();
        QTest::newRow("common documents") << none << exe << QStringList{pub + "Dorvan6.ini", "Documents/Dorvan7.ini"}
                                          << data + "Dorvan7.ini" << pub + "Dorvan6.ini" << QString();
        QTest::newRow("documents without maker folder")
            << none << exe << QStringList{"Documents/Dorvan6.ini"} << data + "Dorvan7.ini"
            << "Documents/Dorvan6.ini" << QString();
        // /ini2 puts the settings beside the program, taking the program folder's own older file
        // first.
        QTest::newRow("/ini2: own older file first")
            << QStringList{"/ini2"} << exe << QStringList{prog + "Dorvan6.ini", data + "Dorvan7.ini"}
            << prog + "Dorvan7.ini" << prog + "Dorvan6.ini" << QString();
        // The switch is matched without regard to case.
        QTest::newRow("/ini2: common application data first")
            << QStringList{"/INI2"} << exe << QStringList{config + "Dorvan7.ini", data + "Dorvan7.ini"}
            << prog + "Dorvan7.ini" << data + "Dorvan7.ini" << QString();
        // With /ini1 the settings stay in the config folder and the program folder is not
        // searched.
        QTest::newRow("/ini1: user folder not searched")
            << QStringList{"/ini1"} << exe << QStringList{config + "Dorvan6.ini", prog + "Dorvan6.ini"}
            << config + "Dorvan7.ini" << config + "Dorvan6.ini" << QString();
        // When both switches are given, /ini3 decides the folder.
        QTest::newRow("/ini3 wins over /ini1")
            << QStringList{"/ini1", "/ini3"} << exe << QStringList{config + "Dorvan7.ini", prog + "Dorvan7.ini"}
            << pub + "Dorvan7.ini" << prog + "Dorvan7.ini" << QString();
        // Both folders sit beside the maker's folder; the newest file wins, and the test makes
        // "Dorvan Old" ten days older.
        QTest::newRow("newest sibling folder")
            << none << exe << QStringList{"data/Dorvan Old/Dorvan6.ini", "data/DorvanNew/Dorvan7.ini"}
            << data + "Dorvan7.ini"
            << "data/DorvanNew/Dorvan7.ini" << QString();
        // The desktop entry names old/dorvan7 as the profile opener, so the file beside it wins
        // over the newer sibling-folder file.
        QTest::newRow("beside the program that opens profiles")
            << none << exe << QStringList{"old/Dorvan6.ini", "data/DorvanNew/Dorvan7.ini"} << data + "Dorvan7.ini"
            << "old/Dorvan6.ini"
            << "old/dorvan7";
        // With nothing to take over an empty file is created, with the byte-order mark alone.
        QTest::newRow("nothing to take over") << none << exe << none << data + "Dorvan7.ini"
                                              << "" << QString();
        // A portable executable keeps its settings beside itself and creates no file.
        QTest::newRow("portable: beside the program, nothing taken")
            << none << QStringLiteral("Dorvan7portable") << QStringList{config + "Dorvan7.ini"} << prog + "Dorvan7.ini"
            << "-" << QString();
    }
    void theSettingsFileIsTakenOver()
    {
        QFETCH(QStringList, switches);
        QFETCH(QString, program);
        QFETCH(QStringList, files);
        QFETCH(QString, settings);
        QFETCH(QString, from);
        QFETCH(QString, opener);
        const QString home = TestEnvironment::home();
        // Every searched folder starts empty so no file from an earlier row can be found.
        for (const char* folder : {"data", "config", "Public", "Documents", "prog", "old"}) {
            QDir(home + u'/' + QLatin1String(folder)).removeRecursively();
            QDir(home).mkpath(QLatin1String(folder));
        }
        // The special folders are cached, so they are looked up again after the folders change.
        SpecialFolders::reload();
        const QDateTime older = QDateTime::currentDateTime().addDays(-10);
        for (const QString& file : files) {
            // Each file holds its own relative path, so the settings file's bytes show which copy
            // was taken.
            putUtf16(home + u'/' + file, file);
            QFile f(home + u'/' + file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Sibling folders: the newest file wins, so make the first one older.
            QVERIFY(f.setFileTime(file.contains(QLatin1String("Old")) ? older : QDateTime::currentDateTime(),
                                  QFileDevice::FileModificationTime));
        }
        // Only rows with an opener register a desktop entry for the profile MIME type, pointing at
        // a program under the test home.
        if (!opener.isEmpty()) {
            QVERIFY(QDir().mkpath(home + QStringLiteral("/data/applications")));
            QCOMPARE(DesktopEntry::write(home + QStringLiteral("/data/applications/old-dorvan.desktop"),
                                         {{"Type", "Application"},
                                          {"Name", "Dorvan"},
                                          {"Exec", u'"' + home + u'/' + opener + QStringLiteral("\" %f")},
                                          {"MimeType", "application/x-dorvanprofile;"}}),
                     0u);
        }
        // The executable path decides the program folder and whether the program runs portable.
        ProgramInfo::setExecutablePathOverride(home + QStringLiteral("/prog/") + program);
        ProgramInfo::setParametersOverride(switches);

        PrepareIniFile();
        // IniFileName is set even when no file is created.
        QCOMPARE(IniFileName, TestEnvironment::win(home + u'/' + settings));
        const QString target = home + u'/' + settings;
        // "-" means no file may be written at all.
        if (from == QLatin1String("-")) {
            QVERIFY(!QFile::exists(target));
            return;
        }
        // The expected file is the byte-order mark plus the source's path in UTF-16, or the mark
        // alone for a new file.
        QByteArray expected("\xFF\xFE");
        if (!from.isEmpty()) {
            expected += QByteArray(reinterpret_cast<const char*>(from.utf16()), from.size() * 2);
        }
        QCOMPARE(bytesOf(target), expected);
        // A copied file must give group and others no permissions; 0x0077 masks exactly those
        // bits.
        if (from != settings)
            QCOMPARE(QFile::permissions(target) & 0x0077, QFileDevice::Permissions());
    }

    // A settings write killed before its rename leaves its temporary file beside the settings
    // file; the next start takes it away and leaves everything else.
    void startRemovesWhatKilledSettingsWritesLeft()
    {
        // The program folder is not portable, so the settings file sits in the data folder.
        ProgramInfo::setExecutablePathOverride(TestEnvironment::home() + QStringLiteral("/prog/dorvan7"));
        ProgramInfo::setParametersOverride({});
        PrepareIniFile();
        QString host;
        // The folder of the temporary files is found from the host form of the settings path.
        QCOMPARE(DriveTable::instance().toHost(IniFileName, host), 0u);
        const QString folder = QFileInfo(host).path();
        // A file matching the temporary pattern but planted, not left by a killed write; it must
        // survive.
        TestEnvironment::writeFile(folder + QStringLiteral("/.Dorvan7.ini.1-0-abcd1234.tmp"), "the user's");
        // The write runs in a child so that its exit before the rename does not end the test
        // process.
        const pid_t child = ::fork();
        if (child == 0) {
            // Just before the first rename the child exits 0, leaving the temporary file; exit
            // code 1 means the hook never ran.
            Faults::runBeforeNth(Faults::Op::Rename, 1, [] { ::_exit(0); });
            (void)TextFile::writeAtomically(IniFileName, "half written");
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto temporaries = [&] {
            return QDir(folder).entryList({QStringLiteral(".Dorvan7.ini.*.tmp")}, QDir::Files | QDir::Hidden);
        };
        // The planted file plus the one the killed write left.
        QCOMPARE(temporaries().size(), 2);
        const QByteArray settings = TestEnvironment::readFile(host);

        // A second start must remove only the killed write's file.
        PrepareIniFile();
        QCOMPARE(temporaries(), QStringList{QStringLiteral(".Dorvan7.ini.1-0-abcd1234.tmp")});
        // The settings file itself is left byte for byte.
        QCOMPARE(TestEnvironment::readFile(host), settings);
    }
};

DORVAN_TEST_MAIN(TestProgramSettings)
#include "tst_programsettings.moc"
