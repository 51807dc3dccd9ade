// Dorvan 7: wiring only. The program block owns the program's life; the preview and the
// configuration dialogs are installed into the main window it creates.
#include "config/windows/ConfigInstall.h"
#include "mainwindow/windows/ProgramBlock.h"
#include "platform/FreeMemory.h"
#include "preview/windows/PreviewInstall.h"

int main(int argc, char** argv)
{
    // A run keeps a pair for every file it found: what its threads freed goes back to the host.
    KeepFreeMemoryLow();
    TDorvanApplication app(argc, argv);
    return RunProgramBlock(app, {InstallPreviewWindow, InstallConfigDialogs});
}
