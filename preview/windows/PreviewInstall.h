#pragma once

class TMainFrm;
class WidgetUserInterface;

// Puts the preview window behind the user-interface seam's preview request, for the runs
// that the main window starts.
void InstallPreviewWindow(TMainFrm& frm, WidgetUserInterface& ui);
