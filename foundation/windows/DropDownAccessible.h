#pragma once

// Drop-downs are read by assistive technology with their own name (the accessible name, or the
// label that names them) and the text they show as their value. Qt on Linux reads the shown text
// as a drop-down's name, so that two drive boxes both showing "C:" could not be told apart.
// Installed once for the program, for every combo box.
void ReadDropDownsByName();
