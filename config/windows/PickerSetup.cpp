#include "config/windows/PickerSetup.h"

#include "config/windows/DrivePicker.h"
#include "foundation/Parameters.h"
#include "foundation/ProgramSettings.h"

void SetUpDrivePicker(TDrivePicker* picker, const QString& prefix)
{
    picker->IniFileName = IniFileName;
    picker->IniSection = QStringLiteral("Drive Lists");
    picker->IniPrefix = prefix;
    picker->Language = llEnglish;
    picker->DrillDepth = Parameters.BrowseNetwork ? 3 : 0;
    picker->ShowVolumeInformation = Parameters.DiskInfo;
    picker->Init();
}
