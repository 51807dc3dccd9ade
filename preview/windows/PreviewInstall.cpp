#include "preview/windows/PreviewInstall.h"

void InstallPreviewWindow(TMainFrm& /*frm*/, WidgetUserInterface& /*ui*/)
{
    // Until the preview window exists, the run's stand-in confirmation stays in place.
}
