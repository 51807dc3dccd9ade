#pragma once

class QWidget;

// Moves a window to the middle of the screen it is on (the configuration dialogs open there,
// not over the smaller main window, which would push them off the screen's edge).
void CentreOnScreen(QWidget* form);
