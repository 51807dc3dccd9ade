#include "mainwindow/ProgramLife.h"

#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"
#include "foundation/RunFigures.h"
#include "foundation/RunLog.h"
#include "platform/DriveTable.h"

namespace {

constexpr cIniMode WindowSections[] = {imMainFrm,       imViewLogDlg,     imExpressSetupDlg, imListDlg,
                                       imHardcopyDlg,   imMultiRenameDlg, imKeyDlg,          imCopyWnd,
                                       imRunStartedWnd, imRunFinishedWnd, imMailCommWnd};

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
        DriveTable::instance().load(settingsHost);

    // A temporary folder that cannot be made now is made again when a run needs it
    // (MyGetTempPath(true)); nothing at start-up depends on it.
    (void)MyGetTempPathInit();

    OpenIniFile();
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
