/*
 * Holds the one-shot page request: off, page 0, until a dialog sets it.
 */
#include "mainwindow/OptionsPage.h"

bool OverrideOptionsPage = false;
qint32 ThisOptionsPage = 0;
