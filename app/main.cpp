// Dorvan 7: wiring only. The program block owns the program's life; the preview and the
// configuration dialogs are installed into the main window it creates.
#include "config/windows/ConfigInstall.h"
#include "mainwindow/windows/ProgramBlock.h"
#include "platform/StampGranularity.h"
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
    // A test seam: the tests of the real program take every file system for one that keeps
    // stamps this coarsely (in milliseconds), as FAT does, where no such disk can be mounted.
    if (const int ms = qEnvironmentVariableIntValue("DORVAN_TEST_STAMP_GRANULARITY_MS"); ms > 0)
        FileSystemFacts::setStampGranularityForTests(static_cast<quint64>(ms) * 10000); // 100 ns units
    TDorvanApplication app(argc, argv);
    return RunProgramBlock(app, {InstallPreviewWindow, InstallConfigDialogs});
}
