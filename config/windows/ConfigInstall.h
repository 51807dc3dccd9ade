#pragma once

class TMainFrm;
class WidgetUserInterface;

// Gives the main window the factories of the configuration dialogs that the program has.
void InstallConfigDialogs(TMainFrm& frm, WidgetUserInterface& ui);
