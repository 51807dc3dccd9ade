#pragma once

// The settings side of the program's life: what the program block does before the main
// window exists and after it is gone. The windows side and the order around the message loop
// are in mainwindow/windows/ProgramBlock.

// Start-up, before the main window: the settings folder and file (portable rule, "/ini1" to
// "/ini3", EnsureIniFile), the drive table of that folder, the temporary folder, the settings
// file object, `Parameters` as the new untitled profile, the run counter, and the sections
// "Program Options", "Old Files" and "Top Twelve".
void StartProgramSettings();

// The window sections "Main Window" to "Mail Comm Window", in their order.
void ReadWindowSections();
void WriteWindowSections();

// Shutdown, after the main window: the sections "Program Options", "Old Files" and "Top
// Twelve", the last file and the run counter; the settings file object is closed and the
// temporary folder removed with its contents.
void EndProgramSettings();
