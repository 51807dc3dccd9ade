#pragma once

class QWidget;
class TMainFrm;
class WidgetUserInterface;

// Shows the preview window modally over the run's pairs, owned by `owner`; true for OK.
bool ExecPreview(QWidget* owner);

// Puts the preview window behind the user-interface seam's preview request, for the runs
// that the main window starts.
void InstallPreviewWindow(TMainFrm& frm, WidgetUserInterface& ui);
