/*
 * Starts a private Xvfb server, connects to it with XCB and builds top-level windows carrying
 * titles and window-manager properties. It then checks what WindowList::titlesOf returns in three
 * states of the same server: with no window manager, with an EWMH client list, and after that
 * manager's check window is gone. initTestCase must set the connection and root window before
 * titles runs, and cleanupTestCase closes the connection before it stops the server. Every helper
 * queues its request on the one connection. Only atom waits for a reply, and waiting sends any
 * requests queued before it.
 */
#include "mainwindow/windows/WindowList.h"

#include "support/GuiTestMain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

// The window list on a real X server (Xvfb) without a window manager: the server's top-level
// windows; with a window manager's EWMH client list, that list; with a stale one left by a
// window manager that has ended, the server's windows again.
class TestWindowList : public QObject
{
    Q_OBJECT

    QProcess m_server;
    // Null until initTestCase connects. cleanupTestCase disconnects only when it is set, so a
    // skipped or failed start leaves nothing to close.
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;

    // Interns the atom and creates it if the server does not know it yet, since only_if_exists is
    // 0. Returns XCB_ATOM_NONE when no reply comes. XCB allocates the reply with malloc, so
    // std::free releases it, and free is harmless on null.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // A 100x100 input-output window with no attribute values. An unmapped one still exists in the
    // server's tree, which lets titles tell visible windows from hidden ones.
    xcb_window_t window(xcb_window_t parent, bool mapped)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (mapped)
            xcb_map_window(m_c, w);
        return w;
    }

    // Replaces the property with 8-bit data of the array's byte length, without a terminating
    // zero.
    void setText(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, const QByteArray& text)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, name, type, 8, quint32(text.size()), text.constData());
    }

    // Stores 32-bit window IDs with type WINDOW, as the EWMH and transient-for properties expect.
    // The item count is the list size.
    void setWindows(xcb_window_t w, const char* name, const QList<xcb_window_t>& windows)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom(name), XCB_ATOM_WINDOW, 32, quint32(windows.size()),
                            windows.constData());
    }

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed (scripts/setup.sh installs it)");
        // The server picks a free display and writes its number to standard output.
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("320x240x24")});
        QVERIFY(m_server.waitForStarted(10000));
        // Reads only once a whole line has arrived, because a partial line would give a wrong
        // display name.
        while (!m_server.canReadLine())
            QVERIFY(m_server.waitForReadyRead(20000));
        // For example, an output of "5\n" becomes ":5".
        const QByteArray display = ':' + m_server.readLine().trimmed();
        m_c = xcb_connect(display.constData(), nullptr);
        QVERIFY(m_c && !xcb_connection_has_error(m_c));
        // Takes the first screen's root, since the server was started with screen 0 only.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }

    void cleanupTestCase()
    {
        if (m_c)
            xcb_disconnect(m_c);
        if (m_server.state() != QProcess::NotRunning) {
            // Asks the server to stop and kills it if it has not ended within 10 seconds.
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }

    void titles()
    {
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        const xcb_atom_t netWmName = atom("_NET_WM_NAME");
        const xcb_window_t editor = window(m_root, true);
        setText(editor, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "My EDITOR - file.txt");
        const xcb_window_t hidden = window(m_root, false);
        setText(hidden, netWmName, utf8, QStringLiteral("Grüße").toUtf8());
        const xcb_window_t owned = window(m_root, true);
        setText(owned, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Find");
        setWindows(owned, "WM_TRANSIENT_FOR", {editor});
        // A window manager without EWMH frames the application's window and marks it managed.
        const xcb_window_t frame = window(m_root, true);
        const xcb_window_t framed = window(frame, true);
        setText(framed, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Framed");
        // State 1 (normal) with no icon window, typed with the WM_STATE atom itself.
        const quint32 normalState[] = {1, XCB_WINDOW_NONE};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, framed, atom("WM_STATE"), atom("WM_STATE"), 32, 2, normalState);

        // Without the listable filter, every titled window counts: the unmapped one, the transient
        // one and the child inside a plain frame.
        QStringList all = WindowList::titlesOf(m_c, false);
        QVERIFY2(all.contains(QStringLiteral("My EDITOR - file.txt")), qPrintable(all.join(u'|')));
        QVERIFY(all.contains(QStringLiteral("Grüße")));
        QVERIFY(all.contains(QStringLiteral("Find")));
        QVERIFY(all.contains(QStringLiteral("Framed")));
        // With the filter, Grüße drops out because its window is unmapped, and Find drops out
        // because it is transient for the editor. Sorting removes any dependence on stacking
        // order.
        QStringList listable = WindowList::titlesOf(m_c, true);
        listable.sort();
        QCOMPARE(listable, (QStringList{"Framed", "My EDITOR - file.txt"}));

        // A window manager that keeps the EWMH list: its list alone.
        const xcb_window_t check = window(m_root, false);
        // The check window names itself and the root names it too: the pair that marks a running
        // EWMH window manager.
        setWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
        setWindows(m_root, "_NET_SUPPORTING_WM_CHECK", {check});
        setWindows(m_root, "_NET_CLIENT_LIST", {hidden, framed});
        all = WindowList::titlesOf(m_c, false);
        // Only the two listed windows come back, in list order, although the editor and Find are
        // still on the root.
        QCOMPARE(all, (QStringList{QStringLiteral("Grüße"), "Framed"}));

        // It has ended and left its properties behind.
        xcb_destroy_window(m_c, check);
        // The root still names a check window that no longer exists, so the client list is ignored
        // and the server's own windows are read again.
        all = WindowList::titlesOf(m_c, false);
        QVERIFY(all.contains(QStringLiteral("My EDITOR - file.txt")));
        QVERIFY(all.contains(QStringLiteral("Find")));
    }
};

DORVAN_GUI_TEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
