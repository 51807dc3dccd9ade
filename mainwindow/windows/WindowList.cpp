#include "mainwindow/windows/WindowList.h"

#include <QGuiApplication>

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

} // namespace

QStringList titles(bool onlyListable)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    if (clientList == XCB_ATOM_NONE)
        return {};
    const auto list = property(c, screen->root, clientList, XCB_ATOM_WINDOW, 65536);
    if (!list || list->format != 32)
        return {};
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / int(sizeof(xcb_window_t));
    QStringList result;
    for (int i = 0; i < count; ++i) {
        const QString title = titleOf(c, windows[i], netWmName, utf8);
        if (onlyListable && (title.isEmpty() || !listable(c, windows[i])))
            continue;
        result << title;
    }
    return result;
}

} // namespace WindowList
