#include "mainwindow/windows/WindowList.h"

#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace WindowList {

namespace {

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, quint16(qstrlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type,
                                         quint32 length)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, w, name, type, 0, length);
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

// The window's title: `_NET_WM_NAME` in UTF-8, else the older `WM_NAME` in Latin-1.
QString titleOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmName, xcb_atom_t utf8)
{
    // 255 characters are enough for every comparison; 4 bytes each at most in UTF-8.
    constexpr quint32 Longs = 255;
    if (netWmName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        const auto reply = property(c, w, netWmName, utf8, Longs);
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    const auto reply = property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, Longs);
    if (reply && reply->format == 8)
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
    return QString();
}

bool listable(xcb_connection_t* c, xcb_window_t w)
{
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(c, w);
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, cookie, nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const auto owner = property(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    return !owner || xcb_get_property_value_length(owner.get()) == 0;
}

// The first window of a 32-bit window property, none when it has none.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name)
{
    const auto reply = property(c, w, name, XCB_ATOM_WINDOW, 1);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return xcb_window_t(XCB_WINDOW_NONE);
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Whether a window manager that keeps the EWMH lists runs now: the root names its check window,
// and that window names itself. A window manager that has ended may leave the root's property
// behind, naming a window that is gone.
bool ewmhManagerRuns(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_window_t w = windowProperty(c, root, check);
    return w != XCB_WINDOW_NONE && windowProperty(c, w, check) == w;
}

QList<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w)
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

// The application's window in a window manager's frame: the window that carries `WM_STATE`
// (which a window manager sets on every window it manages), at most a few levels down.
xcb_window_t managedWindowIn(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState, int depth)
{
    const auto state = property(c, w, wmState, XCB_ATOM_ANY, 0);
    if (state && state->type != XCB_ATOM_NONE)
        return w;
    if (depth == 0)
        return xcb_window_t(XCB_WINDOW_NONE);
    for (const xcb_window_t child : children(c, w))
        if (const xcb_window_t found = managedWindowIn(c, child, wmState, depth - 1); found != XCB_WINDOW_NONE)
            return found;
    return xcb_window_t(XCB_WINDOW_NONE);
}

// The X server's top-level windows, for want of a window manager's list: the children of the
// root, or the application's windows in them where a window manager framed them.
QList<xcb_window_t> topLevelWindows(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    QList<xcb_window_t> result;
    for (const xcb_window_t w : children(c, root)) {
        // Without any window manager since the server started, no window carries WM_STATE.
        const xcb_window_t managed =
            wmState == XCB_ATOM_NONE ? xcb_window_t(XCB_WINDOW_NONE) : managedWindowIn(c, w, wmState, 3);
        result << (managed == XCB_WINDOW_NONE ? w : managed);
    }
    return result;
}

QList<xcb_window_t> clientList(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    if (clientList == XCB_ATOM_NONE)
        return {};
    const auto list = property(c, root, clientList, XCB_ATOM_WINDOW, 65536);
    if (!list || list->format != 32)
        return {};
    const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    return QList<xcb_window_t>(first, first + xcb_get_property_value_length(list.get()) / int(sizeof(xcb_window_t)));
}

} // namespace

QStringList titles(bool onlyListable)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c ? titlesOf(c, onlyListable) : QStringList();
}

QStringList titlesOf(xcb_connection_t* c, bool onlyListable)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    const QList<xcb_window_t> windows =
        ewmhManagerRuns(c, screen->root) ? clientList(c, screen->root) : topLevelWindows(c, screen->root);
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    QStringList result;
    for (const xcb_window_t w : windows) {
        const QString title = titleOf(c, w, netWmName, utf8);
        if (onlyListable && (title.isEmpty() || !listable(c, w)))
            continue;
        result << title;
    }
    return result;
}

} // namespace WindowList
