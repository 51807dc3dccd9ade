// The benchmark's headless driver: maps two host folders as the drives "S:" and "D:", builds an
// unattended profile over them, runs it once through the engine and prints one line of
// figures. A question the run asks anyway is answered with its default button and counted, so
// that a benchmark that suddenly asks something shows it instead of hanging.
//
//   dorvan7_bench_run --source DIR --dest DIR --state DIR [--mode backup|sync] [--no-log]
//                     [--safe-copy] [--dir-properties] [--new-profile-attributes] [--prepare]
//
// backup: the source is copied to the destination, files found only there are deleted (the
// work of "rsync -a --delete"). sync: both sides are changed, files found on one side only are
// decided by the snapshot of the last run (the profile is saved as <state>/bench-sync.dvp so
// that its snapshot lives beside it). Safe copies (each copy flushed to the disk before it
// replaces the old file) are off unless --safe-copy is given, as the peers do not flush either.
// With --dir-properties the folders' times, owner and permissions are transferred too (as
// "rsync -a" does with folder times). With --new-profile-attributes hidden and system files are
// left out, as a new profile has it, instead of found.
// Settings, log, trash and temporary files stay in the state folder; the real home is never
// touched.
//
// With --prepare nothing runs: the profile is written to run after opening and to exit
// afterwards, the drives go into Drives.ini of the state's settings folder, and the profile's
// host path is printed, for the real program to run it: "dorvan7 /mute <profile>" with the
// same HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and TMPDIR as set up here.
//
// Output, on stdout: "result=<0|1|2> elapsed_ms=<run> examined=<file pairs> dirs=<folders>
// forward=.. backward=.. delete=.. skip=.. errors=.. questions=.. base_rss_kib=..
// peak_rss_kib=..". Exit status: the run's result (0 OK, 1 cancelled, 2 errors), 3 for a wrong
// call.

#include "engine/RunDriver.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunFigures.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "mainwindow/RunCommand.h"
#include "platform/DriveTable.h"
#include "platform/FreeMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Answers every question as a user who accepts the defaults would, and counts them.
class DefaultAnswers final : public UserInterface
{
public:
    Button messageBox(const MessageRequest& request) override
    {
        ++questions;
        std::fprintf(stderr, "question: [%s] %s\n", qUtf8Printable(request.caption),
                     qUtf8Printable(QString(request.text).replace(u'\r', u' ')));
        return defaultAnswer(request);
    }
    void timedError(const QString& caption, const QStringList& lines) override
    {
        ++questions;
        std::fprintf(stderr, "error box: [%s] %s\n", qUtf8Printable(caption), qUtf8Printable(lines.join(u' ')));
    }
    bool checkDialog(CheckRequest& request) override
    {
        ++questions;
        std::fprintf(stderr, "check dialog: %lld lines\n", static_cast<long long>(request.files.size()));
        return true;
    }
    qint32 interruption(const PairTexts& pair, cWorkMode /*mode*/, const QString& hint) override
    {
        ++questions;
        std::fprintf(stderr, "interruption: %s%s: %s\n", qUtf8Printable(pair.fromDir), qUtf8Printable(pair.fromFile),
                     qUtf8Printable(hint));
        return 12; // next file
    }
    int questions = 0;
};

// The resident set's high-water mark so far, in KiB (0 when /proc cannot be read).
long highWaterKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

int usage(const char* why)
{
    std::fprintf(stderr,
                 "dorvan7_bench_run: %s\n"
                 "usage: dorvan7_bench_run --source DIR --dest DIR --state DIR [--mode backup|sync] [--no-log] "
                 "[--safe-copy] [--dir-properties] [--new-profile-attributes] [--prepare]\n",
                 why);
    return 3;
}

// Points the home, the XDG folders and the temporary folder into `state`, before Qt reads them.
bool prepareState(const QString& state)
{
    const QStringList dirs{QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"),
                           QStringLiteral("run"),  QStringLiteral("tmp"),    QStringLiteral("home/Documents")};
    for (const QString& d : dirs) {
        if (!QDir().mkpath(state + u'/' + d))
            return false;
    }
    QFile::setPermissions(state + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(state + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(state + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(state + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(state + QStringLiteral("/run")));
    qputenv("TMPDIR", QFile::encodeName(state + QStringLiteral("/tmp")));
    return true;
}

// The profile of an unattended run: nothing is shown, nothing asks, every file is found (hidden
// and system files too, as the peers copy them), and deleted files are gone rather than moved
// to the trash, as the peers delete them. With newProfileAttributes the attribute filter stays
// as a new profile has it (hidden and system files left out), so the scan reads every entry's
// attributes, as most users' runs do.
void buildProfile(cParameters& p, bool sync, bool log, bool safeCopy, bool dirProperties, bool newProfileAttributes,
                  const QString& logWinPath)
{
    p.SrcDrive = QStringLiteral("S:");
    p.SearchDirectories.clear();
    p.SearchDirectories.add(QStringLiteral("\\*"));
    p.DestDrive = QStringLiteral("D:");
    p.DestDirectory = QStringLiteral("\\");
    if (!newProfileAttributes)
        p.Attributes = 1 | 2 | 4;
    if (sync) {
        p.TouchSrc = true;
        p.TouchDest = true;
        p.OrphanModeB = omLookup;
    } else {
        p.TouchSrc = false;
        p.TouchDest = true;
        p.OrphanModeD1 = omForward;
        p.OrphanModeD2 = omDelete;
    }
    p.Recycle = false;
    p.SafeCopy = safeCopy;
    p.TransferDirProperties = dirProperties;
    p.ShowPreview = false;
    p.MidnightHours = 0;
    p.Percentage = false;
    p.DoubleModificationsWarn = false;
    p.SizeDifferencesWarn = false;
    p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = false;
    p.Problem1Sound = p.Problem2Sound = p.Problem3Sound = p.Problem4Sound = false;
    p.Event1Sound = p.Event2Sound = p.Event3Sound = p.Event4Sound = p.Event5Sound = false;
    p.Event1Message = p.Event2Message = false;
    p.ShowSummary = 2;
    p.Log.lActive = log;
    p.Log.lFileName = logWinPath;
    p.Log.lAppend = false;
}

// Makes the saved profile run by itself when the program opens it, maps the drives for the
// program in Drives.ini of the settings folder, and prints the profile's host path.
int prepareProgramRun(const QString& profile, const QString& source, const QString& dest)
{
    Parameters.AutoRun = true;
    Parameters.AutoExit = true;
    if (!Parameters.Write(profile))
        return usage("the profile cannot be written");
    QString iniHost, profileHost;
    const DriveTable& drives = DriveTable::instance();
    if (drives.toHost(IniFileName, iniHost) != 0 || drives.toHost(profile, profileHost) != 0)
        return usage("the settings folder is not mapped");
    QFile table(QFileInfo(iniHost).path() + QStringLiteral("/Drives.ini"));
    if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return usage("Drives.ini cannot be written");
    table.write(QStringLiteral("S: | %1\nD: | %2\n").arg(source, dest).toUtf8());
    table.close();
    CloseIniFile();
    std::printf("%s\n", qUtf8Printable(profileHost));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreeMemoryLow(); // as the program does
    QString source, dest, state, mode = QStringLiteral("backup");
    bool log = true;
    bool safeCopy = false;
    bool prepareOnly = false;
    bool dirProperties = false;
    bool newProfileAttributes = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (a == QLatin1String("--source") && hasValue)
            source = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--dest") && hasValue)
            dest = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--state") && hasValue)
            state = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--mode") && hasValue)
            mode = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--no-log"))
            log = false;
        else if (a == QLatin1String("--safe-copy"))
            safeCopy = true;
        else if (a == QLatin1String("--dir-properties"))
            dirProperties = true;
        else if (a == QLatin1String("--new-profile-attributes"))
            newProfileAttributes = true;
        else if (a == QLatin1String("--prepare"))
            prepareOnly = true;
        else
            return usage("unknown argument");
    }
    if (source.isEmpty() || dest.isEmpty() || state.isEmpty())
        return usage("--source, --dest and --state are required");
    if (mode != QLatin1String("backup") && mode != QLatin1String("sync"))
        return usage("--mode is backup or sync");
    source = QFileInfo(source).absoluteFilePath();
    dest = QFileInfo(dest).absoluteFilePath();
    state = QFileInfo(state).absoluteFilePath();
    if (!QFileInfo(source).isDir() || !QFileInfo(dest).isDir())
        return usage("source and destination must be existing folders");
    if (!prepareState(state))
        return usage("the state folder cannot be made");

    QCoreApplication app(argc, argv);
    DefaultAnswers answers;
    UserInterface::setInstance(&answers);

    DriveEntry s, d;
    s.drive = QStringLiteral("S:");
    s.hostRoot = source;
    d.drive = QStringLiteral("D:");
    d.hostRoot = dest;
    DriveTable::instance().setEntries({s, d});

    // The program's start-up, without windows.
    RegisterRunSummary();
    RegisterLogFileVariable();
    PrepareIniFile();
    if (MyGetTempPathInit() != 0)
        std::fprintf(stderr, "dorvan7_bench_run: no temporary folder\n");
    OpenIniFile();
    Parameters = cParameters();
    Parameters.InitBatch();
    Parameters.InitProfile();
    Parameters.FillDefaultProfile();

    const bool sync = mode == QLatin1String("sync");
    const DriveTable& drives = DriveTable::instance();
    buildProfile(Parameters, sync, log, safeCopy, dirProperties, newProfileAttributes,
                 drives.toWindows(state + QStringLiteral("/bench.log")));
    // A saved profile: the snapshot of a synchronisation is kept beside it.
    const QString profile =
        drives.toWindows(state + (sync ? QStringLiteral("/bench-sync.dvp") : QStringLiteral("/bench-backup.dvp")));
    if (!Parameters.Write(profile))
        return usage("the profile cannot be written");
    if (prepareOnly)
        return prepareProgramRun(profile, source, dest);
    // The last successful run of this profile, as opening it would read it.
    Parameters.ReadLastRun(profile);

    const long baseKiB = highWaterKiB();
    QElapsedTimer timer;
    timer.start();
    // The run command's own steps around the engine (counter, per-run lists, the time of the
    // last successful run), with no windows to show.
    RunUpdateHooks hooks;
    hooks.engine = CallUpdate;
    fStop = false;
    IsUpdating = true;
    const int result = RunUpdateSteps(Parameters, NoBatchContinueMode, ctManually, false, hooks);
    IsUpdating = false;
    const qint64 elapsed = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("result=%d elapsed_ms=%lld examined=%d dirs=%d forward=%d backward=%d delete=%d skip=%d "
                "errors=%d questions=%d base_rss_kib=%ld peak_rss_kib=%ld\n",
                result, static_cast<long long>(elapsed), cFilesExamined, cDirsSearched, cForward, cBackward, cDelete,
                cSkip, cError, answers.questions, baseKiB, usage.ru_maxrss);
    std::fflush(stdout);

    UserInterface::setInstance(nullptr);
    CloseIniFile();
    const QString temp = MyGetTempPath(false);
    if (!temp.isEmpty())
        DelTree(temp);
    return result;
}
