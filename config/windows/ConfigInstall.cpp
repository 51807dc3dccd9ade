#include "config/windows/ConfigInstall.h"

void InstallConfigDialogs(TMainFrm& /*frm*/, WidgetUserInterface& /*ui*/)
{
    // Each dialog registers its factory here as it lands.
}
