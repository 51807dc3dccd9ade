// Dorvan 7: wiring only. The program block owns the program's life; the preview and the
// configuration dialogs are installed into the main window it creates.
#include "config/windows/ConfigInstall.h"
#include "mainwindow/windows/ProgramBlock.h"
#include "platform/FreeMemory.h"
#include "platform/OpenFileLimit.h"
#include "preview/windows/PreviewInstall.h"

int main(int argc, char** argv)
{
    // A run keeps a pair for every file it found: what its threads freed goes back to the host.
    KeepFreeMemoryLow();
    // A run holds a handle for each folder it works in and the files it copies ahead: a low
    // soft limit of open files would fail its copies where the hard limit allows more.
    OpenFileLimit::raise();
    TDorvanApplication app(argc, argv);
    return RunProgramBlock(app, {InstallPreviewWindow, InstallConfigDialogs});
}
