#pragma once

#include <QStringList>

struct xcb_connection_t;

// The desktop's top-level windows where the program runs on X11: the window manager's client
// list (EWMH `_NET_CLIENT_LIST`) while a window manager that keeps one runs, else the X server's
// own top-level windows (each the application's window, or the one a window manager framed).
// Titles are `_NET_WM_NAME`, else `WM_NAME`. Wayland offers no such list: there it is empty.
namespace WindowList {

// The titles of all top-level windows, visible or not; with `listable` only the visible ones
// without an owner window that have a title.
QStringList titles(bool listable);
// The same through a connection of the caller's.
QStringList titlesOf(xcb_connection_t* connection, bool listable);

} // namespace WindowList
