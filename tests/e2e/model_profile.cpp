// Writes the synchronising profile that tests/e2e/sync_model.py runs through the real program:
// S:\ with D:\, one-sided files looked up in the snapshot, double modifications skipped (kept as
// conflicts), deleted files gone rather than in the trash, run on opening and exit, nothing
// shown or asked; optionally with a filter that leaves some files out of the run.
//
//   e2e_model_profile --profile HOSTPATH --log HOSTPATH [--exclude-files MASK]
//                     [--exclude-directory FOLDER] [--max-size BYTES]
//
// FOLDER is relative to the drive, as "\d1\". Host paths are turned into the program's form
// through the drive table ("C:" is "/"), so the script needs no knowledge of the file format.

#include "foundation/Parameters.h"
#include "platform/DriveTable.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

int usage(const char* why)
{
    std::fprintf(stderr,
                 "e2e_model_profile: %s\nusage: e2e_model_profile --profile HOSTPATH --log HOSTPATH "
                 "[--exclude-files MASK] [--exclude-directory FOLDER] [--max-size BYTES]\n",
                 why);
    return 3;
}

void setUpSynchronisation(cParameters& p, const QString& logWinPath)
{
    p.InitProfile();
    p.FillDefaultProfile();
    p.SrcDrive = QStringLiteral("S:");
    p.SearchDirectories.clear();
    p.SearchDirectories.add(QStringLiteral("\\*"));
    p.DestDrive = QStringLiteral("D:");
    p.DestDirectory = QStringLiteral("\\");
    p.CheckLabel.clear();
    p.TouchSrc = p.TouchDest = true;
    p.OrphanModeB = omLookup;
    p.CreateSrcDirs = p.CreateDestDirs = true;
    p.DoubleModificationsDefault = 2; // skip: both versions stay as they are
    p.SizeDifferencesDefault = 0;     // the newer version
    p.Recycle = false;
    p.ShowPreview = false;
    p.ShowSummary = 2;
    p.Percentage = false;
    p.DoubleModificationsWarn = p.SizeDifferencesWarn = false;
    p.Problem1Message = p.Problem2Message = p.Problem3Message = p.Problem4Message = false;
    p.Problem1Sound = p.Problem2Sound = p.Problem3Sound = p.Problem4Sound = false;
    p.Event1Sound = p.Event2Sound = p.Event3Sound = p.Event4Sound = p.Event5Sound = false;
    p.Event1Message = p.Event2Message = false;
    p.Log.lActive = true;
    p.Log.lFileName = logWinPath;
    p.Log.lDaily = p.Log.lLimit = false;
    p.Log.lAppend = true;
    p.AutoRun = p.AutoExit = true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString profile, log, excludeFiles, excludeDirectory;
    qint64 maxSize = -1;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return usage("every option takes a value");
        const QString value = args[++i];
        if (a == QLatin1String("--profile"))
            profile = value;
        else if (a == QLatin1String("--log"))
            log = value;
        else if (a == QLatin1String("--exclude-files"))
            excludeFiles = value;
        else if (a == QLatin1String("--exclude-directory"))
            excludeDirectory = value;
        else if (a == QLatin1String("--max-size"))
            maxSize = value.toLongLong();
        else
            return usage("unknown option");
    }
    if (profile.isEmpty() || log.isEmpty())
        return usage("--profile and --log are required");
    const DriveTable& drives = DriveTable::instance();
    cParameters p;
    setUpSynchronisation(p, drives.toWindows(QFileInfo(log).absoluteFilePath()));
    if (!excludeFiles.isEmpty())
        p.ExcludeFiles.add(excludeFiles);
    if (!excludeDirectory.isEmpty())
        p.ExcludeDirectories.add(excludeDirectory);
    if (maxSize >= 0) {
        p.SizeMode = true;
        p.Size1Value = 0;
        p.Size1Unit = 0; // bytes
        p.Size2Value = qint32(maxSize);
        p.Size2Unit = 0;
    }
    if (!p.Write(drives.toWindows(QFileInfo(profile).absoluteFilePath())))
        return usage("the profile cannot be written");
    return 0;
}
