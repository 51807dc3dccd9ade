#pragma once

// The program's drop-downs are read by assistive technology with their own name (the accessible
// name, or the label that names them) and the text they show as their value and as their text,
// which the accessibility bus carries to a screen reader. Qt on Linux reads the shown text as a
// drop-down's name, so that two drive boxes both showing "C:" could not be told apart. The
// drop-downs of the dialogs Qt makes itself (file, font and print dialogs) are left as Qt reads
// them. Installed once for the program.
void ReadDropDownsByName();
