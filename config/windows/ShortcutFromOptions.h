#pragma once

// Opens the shortcut dialog from an options dialog (of a profile or of a batch file) through
// the main window, with its Automation label and button disabled: they would open the options
// dialog that is open already. Nothing happens while the main window cannot open it.
void OpenShortcutFromOptions();
