#include "mainwindow/ProgramLife.h"

#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunFigures.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "platform/DriveTable.h"
#include "platform/DrivesFile.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

constexpr cIniMode WindowSections[] = {imMainFrm,       imViewLogDlg,     imExpressSetupDlg, imListDlg,
                                       imHardcopyDlg,   imMultiRenameDlg, imKeyDlg,          imCopyWnd,
                                       imRunStartedWnd, imRunFinishedWnd, imMailCommWnd};

// A mute program that cannot map its drives would end with errors and nothing to say why.
void ReportDrivesFile(const DriveTable::LoadReport& report, const QString& settingsHost)
{
    if (!MuteMode)
        return;
    const QString fileName = settingsHost + u'/' + DrivesFile::fileName();
    if (report.error)
        ReportInMuteMode(QStringLiteral("Cannot read %1: %2").arg(fileName, GetErrorMessage(report.error)));
    constexpr qsizetype Shown = 5;
    for (qsizetype i = 0; i < std::min(report.badLines.size(), Shown); ++i)
        ReportInMuteMode(QStringLiteral("%1, line %2, is not a drive entry (drive | host folder | label | flags): %3")
                             .arg(fileName)
                             .arg(report.badLines.at(i))
                             .arg(report.badTexts.at(i).left(200)));
    if (report.badLines.size() > Shown)
        ReportInMuteMode(QStringLiteral("%1: %2 more lines are not drive entries")
                             .arg(fileName)
                             .arg(report.badLines.size() - Shown));
}

} // namespace

void StartProgramSettings()
{
    RegisterRunSummary();
    RegisterLogFileVariable();

    PrepareIniFile();
    // The drive letters of this user live beside the settings file. The settings folder itself
    // is always on "C:" (the host root), which the table maps before it is loaded.
    QString settingsHost;
    if (DriveTable::instance().toHost(ChooseIniFolder(), settingsHost) == 0)
        ReportDrivesFile(DriveTable::instance().load(settingsHost), settingsHost);

    // A temporary folder that cannot be made now is made again when a run needs it
    // (MyGetTempPath(true)); nothing at start-up depends on it.
    (void)MyGetTempPathInit();

    OpenIniFile();
    if (const IniFile* ini = TheIniFile(); ini && ini->readError() != 0)
        ReportInMuteMode(QStringLiteral("Cannot read %1, the defaults apply: %2")
                             .arg(IniFileName, GetErrorMessage(ini->readError())));
    Parameters = cParameters();
    Parameters.InitBatch();
    Parameters.InitProfile();
    Parameters.FillDefaultProfile();
    ReadRuns(Parameters);
    Parameters.ReadIni(imProgramm);
    Parameters.ReadIni(imOldFiles);
    Parameters.ReadIni(imTopTwelve);
}

void ReadWindowSections()
{
    for (cIniMode mode : WindowSections)
        Parameters.ReadIni(mode);
}

void WriteWindowSections()
{
    SettingsWriteGroup group;
    for (cIniMode mode : WindowSections)
        Parameters.WriteIni(mode);
}

void EndProgramSettings()
{
    {
        SettingsWriteGroup group;
        Parameters.WriteIni(imProgramm);
        Parameters.WriteIni(imOldFiles);
        Parameters.WriteIni(imTopTwelve);
        WriteLastFile(Parameters);
        WriteRuns(Parameters);
    }
    Parameters = cParameters();
    CloseIniFile();
    const QString temp = MyGetTempPath(false);
    if (!temp.isEmpty())
        DelTree(temp);
}
