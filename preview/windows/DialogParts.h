#pragma once

#include <functional>

class QDialog;
class QEvent;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The OK, Cancel and Help buttons of a preview dialog, with the style's icons and their object
// names, right-aligned in `Row` (a layout the caller places). OK is the default and accepts,
// Cancel rejects; Help and F1 call `help`.
struct cDialogButtons
{
    QPushButton *OK, *Cancel, *Help;
    QHBoxLayout* Row;
};
cDialogButtons MakeDialogButtons(QDialog* dialog, QWidget* parent, const std::function<void()>& help);

// Takes the Del key on a list for `remove` while `enabled`: there Del belongs to the list,
// whatever shortcut the window behind has. Returns whether it took `event`.
bool TakeDeleteKey(QEvent* event, bool enabled, const std::function<void()>& remove);
