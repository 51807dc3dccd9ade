#pragma once

#include <QStringList>

// The desktop's top-level windows, from the window manager's client list (EWMH
// `_NET_CLIENT_LIST` with `_NET_WM_NAME`) where the program runs on X11. Wayland offers no such
// list: there, and without a window manager, the list is empty.
namespace WindowList {

// The titles of all managed windows, visible or not; with `listable` only the visible ones
// without an owner window that have a title.
QStringList titles(bool listable);

} // namespace WindowList
