#pragma once

class QObject;

// Adds the main window's own windows, and those its dialogs open from within theirs, to the
// program's list of windows (WindowCatalogue), for as long as `context` lives.
void ListMainWindowWindows(QObject* context);
