#pragma once

// Asks the next options dialog to open once on a given page instead of its stored one: the
// destination dialog asks for its directory page, the shortcut dialog for the automation page.
// The options dialog reads the page and clears the flag.
extern bool OverrideOptionsPage;
extern int ThisOptionsPage; // row * 16 + tab for a profile, a tab index for a batch file
