#pragma once

#include <QtGlobal>

// Asks the next options dialog to open once on a given page instead of its stored one: the
// destination dialog asks for its directory page (16), the shortcut dialog's Automation button
// for the automation page (8 for a profile, 2 for a batch file). The options dialog reads the
// page and clears the flag.
extern bool OverrideOptionsPage;
extern qint32 ThisOptionsPage; // row * 16 + tab for a profile, a tab index for a batch file
