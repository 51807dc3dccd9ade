#pragma once

// A group of radio buttons is one Tab stop, from which the arrow keys choose within the group.
// Qt makes that stop the button that last had the focus (and, until one has had it, the group's
// first button), whatever button is checked: Tab would land on an unchecked button, which a
// screen reader announces as "not checked" and where Space or an arrow key changes the choice.
// Installed once for the program, this keeps the checked button the Tab stop of its group in
// every window: each window's groups are set so when it is shown (where its first focus is
// chosen) and before each Tab or Backtab. A group with no checked button keeps Qt's rule.
void KeepRadioTabStopsOnChecked();
