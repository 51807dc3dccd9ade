/*
 * The options dialogs' page override: a flag and the page to open.
 */
#include "config/OptionsPageOverride.h"

bool OverrideOptionsPage = false;
int ThisOptionsPage = 0;
