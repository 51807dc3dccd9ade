#pragma once

#include <QtGlobal>

// A request to the next options dialog to open on a given page instead of the one it shows
// first: set by the shortcut dialog's Automation button (the page with the automation
// settings: 8 for a profile, 2 for a batch file); the options dialog clears it when it reads it.
extern bool OverrideOptionsPage;
extern qint32 ThisOptionsPage;
