#pragma once

class QWidget;
class WidgetUserInterface;

// Hands the engine's run-time windows to the user-interface seam of the real program: the
// check dialogs, the interruption dialog, the login prompt and the copy window (created with
// `owner` as its owner, shown unless the run asks otherwise). Called once at start-up.
void InstallRunWindows(WidgetUserInterface& ui, QWidget* owner);
