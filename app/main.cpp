// Dorvan 7: wiring only. The program block owns the program's life.
#include "mainwindow/windows/ProgramBlock.h"

int main(int argc, char** argv)
{
    TDorvanApplication app(argc, argv);
    return RunProgramBlock(app);
}
