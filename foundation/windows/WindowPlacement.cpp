#include "foundation/windows/WindowPlacement.h"

#include "foundation/InterfaceHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The work area of the monitor that holds the centre of `r`, else of the primary monitor.
QRect workArea(const QRect& r)
{
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : r;
}

} // namespace

void PlaceWindow(QWidget* Form, const cWindowPos& WindowPos, bool UseSize)
{
    if (!Form)
        return;
    if (UseSize) {
        QRect normal(WindowPos.Left, WindowPos.Top, WindowPos.Right - WindowPos.Left, WindowPos.Bottom - WindowPos.Top);
        if (normal.width() <= 0 || normal.height() <= 0) // nothing stored: keep the window's size
            normal.setSize(Form->size());
        if (!WindowPos.Maximized)
            normal = FitRectIntoArea(normal, workArea(normal));
        Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        Form->setGeometry(normal);
        if (WindowPos.Maximized)
            Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
        return;
    }
    QRect frame(QPoint(WindowPos.Left, WindowPos.Top), Form->frameGeometry().size());
    frame = FitRectIntoArea(frame, workArea(frame));
    Form->move(frame.topLeft());
}

void UnplaceWindow(QWidget* Form, cWindowPos& WindowPos, bool UseSize)
{
    if (!Form)
        return;
    if (UseSize) {
        QRect normal = Form->normalGeometry();
        if (!normal.isValid())
            normal = Form->geometry();
        WindowPos.Left = ClampToWindowPos(normal.left());
        WindowPos.Top = ClampToWindowPos(normal.top());
        WindowPos.Right = ClampToWindowPos(normal.left() + normal.width());
        WindowPos.Bottom = ClampToWindowPos(normal.top() + normal.height());
        WindowPos.Maximized = Form->isMaximized();
        return;
    }
    WindowPos.Left = ClampToWindowPos(Form->x());
    WindowPos.Top = ClampToWindowPos(Form->y());
}
