#pragma once

class WidgetUserInterface;

// Plugs the reporting windows into the user-interface seam: the count-down error box
// (`TTimedDlg`) and the run-started and run-finished windows (`TRunEventWnd`). Call it once the
// main window exists: the main window clears the seam's handlers when it is destroyed, and the
// run-event windows go with it.
void InstallReportWindows(WidgetUserInterface& ui);
