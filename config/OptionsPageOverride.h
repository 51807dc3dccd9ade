#pragma once

// The page override of the options dialogs lives with the main window, whose shortcut dialog
// sets it too.
#include "mainwindow/OptionsPage.h"
