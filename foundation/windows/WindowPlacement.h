#pragma once

#include "foundation/Parameters.h"

class QWidget;

// Placing a window at its stored position and storing it again (each window with its own
// cWindowPos of `Parameters`): windows call PlaceWindow when they are shown and UnplaceWindow
// when they are hidden or destroyed. With `UseSize` the normal rectangle (Right and Bottom
// exclusive) and the maximised state are used; without it the position of the window's frame
// alone. A window that is not maximised is moved to lie fully on a monitor.
void PlaceWindow(QWidget* Form, const cWindowPos& WindowPos, bool UseSize);
void UnplaceWindow(QWidget* Form, cWindowPos& WindowPos, bool UseSize);
