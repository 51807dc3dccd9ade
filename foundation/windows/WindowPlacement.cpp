#include "foundation/windows/WindowPlacement.h"

#include "foundation/InterfaceHelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

// The work area of the monitor that holds the centre of `r`, else of the primary monitor.
QRect workArea(const QRect& r)
{
    QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : r;
}

QMargins ownMargins(const QWidget* w)
{
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    // A window that has never been shown has no frame yet: Qt then gives its frame one pixel less
    // than its inside, which is no frame at all.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

// Moves the window's frame to `topLeft`. A window that has a native window but has not been
// framed yet does not know its frame: QWidget::move would place its inside there, and the
// title bar would end above the stored position. The native window is told to place its frame
// there instead.
void moveFrame(QWidget* form, QPoint topLeft)
{
    if (ownMargins(form).isNull() && form->windowHandle() && !(form->windowFlags() & Qt::FramelessWindowHint))
        form->windowHandle()->setFramePosition(topLeft);
    form->move(topLeft);
}

// Has `filter` see the events of the window's native window as well, when it has one: installed
// once, however often this is called.
void watchNativeWindow(const QWidget* form, QObject* filter)
{
    if (QWindow* window = form->windowHandle()) {
        window->removeEventFilter(filter);
        window->installEventFilter(filter);
    }
}

// A window whose minimum size is larger than the work area (a high scale factor) may become as
// small as the work area: its layout shares out the room, and no part of it lies off the screen.
void boundMinimumSize(QWidget* form, const QRect& area, const QMargins& m)
{
    const QSize room = area.size().shrunkBy(m);
    if (form->minimumWidth() > room.width() || form->minimumHeight() > room.height())
        form->setMinimumSize(form->minimumSize().boundedTo(room));
}

// Finishes the placement of a window placed before its own frame was known, once the frame is
// there (when the window is first exposed, or moved or resized by the window manager that frames
// it a moment later): the window is given its outer bounds again with its own frame counted, the
// inside from the stored outer size when it has one, and is moved to lie fully on its monitor.
// Until then the window may have been placed with the frame of another window, which the window
// manager may draw differently (a resizable window has a grip the main window lacks): kept, that
// difference would be stored with the window and grow it each time. A window that shows no frame
// soon after it is exposed keeps its place.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget* form, const QRect& outer) : QObject(form), m_form(form), m_outer(outer)
    {
        form->installEventFilter(this);
        watchNativeWindow(form, this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_done)
            return false;
        if (watched == m_form && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
            watchNativeWindow(m_form, this);
            return false;
        }
        const bool exposed = event->type() == QEvent::Expose && watched == m_form->windowHandle();
        const bool changed =
            watched == m_form && m_exposed && (event->type() == QEvent::Move || event->type() == QEvent::Resize);
        if (!exposed && !changed)
            return false;
        const QMargins m = ownMargins(m_form);
        if (m.isNull()) {
            if (exposed && !m_exposed) {
                m_exposed = true;
                QTimer::singleShot(2000, this, &FramePlacer::finish);
            }
            return false;
        }
        // Once only: what follows changes the window, which exposes it again.
        finish();
        if (!m_form->isMaximized()) {
            boundMinimumSize(m_form, WindowWorkArea(m_form), m);
            const QSize inner = m_outer.size().isValid() ? m_outer.size().shrunkBy(m).expandedTo(m_form->minimumSize())
                                                         : m_form->size();
            m_form->setGeometry(QRect(m_outer.topLeft() + QPoint(m.left(), m.top()), inner));
            MoveOntoScreen(m_form);
        }
        return false;
    }

private:
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        if (QWindow* window = m_form->windowHandle())
            window->removeEventFilter(this);
        m_form->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_form;
    QRect m_outer; // without a size: the position alone
    bool m_exposed = false;
    bool m_done = false;
};

// Gives the window the outer bounds `outer` (without a size: the position alone), with `m` the
// frame's margins as far as known. The window's own margins give the inside exactly; margins
// borrowed from another window, or none, give a first placement that is made exact once the
// window's own frame is there.
void placeOuter(QWidget* form, const QRect& outer, const QMargins& m)
{
    const QSize inner =
        outer.size().isValid() ? outer.size().shrunkBy(m).expandedTo(form->minimumSize()) : form->size();
    if (!m.isNull()) {
        form->setGeometry(QRect(outer.topLeft() + QPoint(m.left(), m.top()), inner));
    } else {
        form->resize(inner);
        moveFrame(form, outer.topLeft());
    }
    if (ownMargins(form).isNull() && !(form->windowFlags() & Qt::FramelessWindowHint))
        new FramePlacer(form, outer);
}

// Whether the window manager has framed a shown window otherwise than with the margins `counted`.
bool framedAnew(const QWidget* form, const QMargins& counted)
{
    const QMargins own = ownMargins(form);
    return form->isVisible() && !own.isNull() && own != counted;
}

// The widgets that `layout` lays out, those of the layouts within it too.
QList<QWidget*> laidOutWidgets(const QLayout* layout)
{
    QList<QWidget*> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            widgets << w;
        else if (const QLayout* inner = item->layout())
            widgets << laidOutWidgets(inner);
    }
    return widgets;
}

// The least size of `layout`, its height the least the layout takes at `width` where wrapped
// texts need more lines the narrower they are.
QSize leastSize(const QLayout* layout, int width)
{
    if (!layout)
        return {0, 0};
    QSize least = layout->totalMinimumSize();
    if (layout->hasHeightForWidth()) {
        // The layout's own margins are its own; those of the widget it lays out are not.
        const QMargins m = layout->parentWidget() ? layout->parentWidget()->contentsMargins() : QMargins();
        const int inner = qMax(width, least.width()) - m.left() - m.right();
        least.setHeight(qMax(least.height(), layout->minimumHeightForWidth(inner) + m.top() + m.bottom()));
    }
    return least;
}

// Each time a fixed-size window is shown, before the window manager sees it: a window laid out
// freely keeps the size its layout gave it; when the window does not fit its screen's work area,
// its contents move into a scroll area and the window takes the size that fits. A row of buttons
// named for it stays out of the scroll area, below it.
class ScreenFitter : public QObject
{
public:
    ScreenFitter(QWidget* form, QLayout* buttons) : QObject(form), m_form(form), m_buttons(buttons)
    {
        setObjectName(QStringLiteral("ScreenFitter"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_form)
            return false;
        if (event->type() == QEvent::Show) {
            if (!m_area) {
                const QSize need = m_form->size().expandedTo(layoutMinimum(m_form->width()));
                if (m_form->minimumSize() != m_form->maximumSize() || need != m_form->size())
                    m_form->setFixedSize(need);
            }
            fit();
        } else if (event->type() == QEvent::Move && framedAnew(m_form, m_margins)) {
            // The window manager has framed the window since: fitted again with the frame counted.
            fit();
        } else if (event->type() == QEvent::LayoutRequest && !m_area &&
                   m_form->minimumSize() == m_form->maximumSize()) {
            // Contents that grew after the window was fixed (a longer text) widen it as far as they need.
            const QSize need = m_form->size().expandedTo(layoutMinimum(m_form->width()));
            if (need != m_form->size())
                m_form->setFixedSize(need);
        }
        return false;
    }

private:
    // The least size of the window's layout, its height the least the layout takes at `width`
    // where wrapped texts need more lines the narrower they are.
    QSize layoutMinimum(int width) const { return leastSize(m_form->layout(), width); }

    void fit()
    {
        m_margins = WindowFrameMargins(m_form);
        QSize room = WindowRoom(m_form);
        QSize content = m_area ? m_area->widget()->size() : m_form->size();
        if (!m_area) {
            if (content.width() <= room.width() && content.height() <= room.height())
                return;
            // A laid out window first gives up the room its layout can spare (wider fields,
            // stretches); only what its layout cannot shrink scrolls, the least in each direction.
            if (m_form->layout()) {
                QSize shrunk = content.boundedTo(room);
                shrunk = shrunk.expandedTo(layoutMinimum(shrunk.width()));
                if (shrunk.width() <= room.width() && shrunk.height() <= room.height()) {
                    m_form->setFixedSize(shrunk);
                    MoveOntoScreen(m_form);
                    return;
                }
                content = shrunk;
            }
            content = scrollContents(content);
        }
        // The button row below the scroll area takes its height from the room the contents have.
        const int below = m_below ? m_below->sizeHint().height() : 0;
        room.rheight() -= below;
        // Laid out contents that scroll up and down leave room for the scroll bar beside them.
        if (const QLayout* l = m_area->widget()->layout(); l && content.height() > room.height()) {
            content.setWidth(
                qMax(l->totalMinimumSize().width(), qMin(content.width(), room.width() - scrollBarRoom())));
            content = content.expandedTo(leastSize(l, content.width()));
            m_area->widget()->resize(content);
        }
        const int bar = scrollBarRoom();
        QSize fitted = content.boundedTo(room);
        if (fitted.height() < content.height())
            fitted.setWidth(qMin(content.width() + bar, room.width()));
        if (fitted.width() < content.width())
            fitted.setHeight(qMin(content.height() + bar, room.height()));
        if (fitted.height() < content.height())
            fitted.setWidth(qMin(content.width() + bar, room.width()));
        fitted.rheight() += below;
        if (fitted == m_form->size())
            return;
        m_form->setFixedSize(fitted);
        MoveOntoScreen(m_form);
    }

    // What a scroll bar takes from the scroll area's contents: its width, and the gap some styles
    // leave between it and the contents.
    int scrollBarRoom() const
    {
        QScrollBar* bar = m_area->verticalScrollBar();
        bar->ensurePolished(); // the style gives the bar its width
        int room = bar->sizeHint().width();
        if (m_area->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, m_area))
            room += m_area->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, m_area);
        return room;
    }

    // Moves the window's contents into a scroll area that fills it, but for the button row, which
    // goes below the scroll area. Gives back the size of the contents that scroll.
    QSize scrollContents(QSize content)
    {
        QWidget* focus = m_form->focusWidget();
        QLayout* l = m_form->layout();
        QLayout* row = l ? takeButtonRow(l) : nullptr;
        const QList<QWidget*> stay = row ? laidOutWidgets(row) : QList<QWidget*>();
        if (row) // the contents without the row need less height
            content.setHeight(leastSize(l, content.width()).height());
        auto* inner = new QWidget;
        inner->setObjectName(QStringLiteral("FitContents"));
        if (l) {
            inner->setLayout(l); // takes the layout's widgets along
            inner->resize(content);
        } else {
            inner->setFixedSize(content);
        }
        // The window's other controls keep their places; windows it owns (menus, dialogs) stay.
        const QObjectList children = m_form->children(); // a copy: moving a child changes the list
        for (QObject* o : children) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w == inner || w->isWindow() || stay.contains(w))
                continue;
            const bool hidden = w->isHidden();
            const QRect g = w->geometry();
            w->setParent(inner);
            w->setGeometry(g);
            w->setVisible(!hidden);
        }
        m_area = new QScrollArea;
        m_area->setObjectName(QStringLiteral("FitScrollArea"));
        m_area->setFrameShape(QFrame::NoFrame);
        // The keyboard moves between the controls, and the area scrolls to the one that has the focus.
        m_area->setFocusPolicy(Qt::NoFocus);
        m_area->setWidget(inner);
        auto* layout = new QVBoxLayout(m_form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_area, 1);
        if (row) {
            // The row keeps the margins the window's layout gave it, and the gap above it.
            const QMargins margins = l->contentsMargins();
            m_below = new QVBoxLayout;
            m_below->setContentsMargins(margins.left(), qMax(l->spacing(), 0), margins.right(), margins.bottom());
            m_below->addLayout(row);
            layout->addLayout(m_below);
        }
        m_area->show(); // at once: a widget added to a shown window would only be shown later
        if (focus)
            focus->setFocus();
        return content;
    }

    // Takes the button row out of the window's layout `l` (or a layout within it).
    QLayout* takeButtonRow(QLayout* l)
    {
        if (!m_buttons)
            return nullptr;
        auto* holder = qobject_cast<QLayout*>(m_buttons->parent());
        if (!holder || (holder != l && !l->findChildren<QLayout*>().contains(holder)))
            return nullptr;
        holder->removeItem(m_buttons);
        m_buttons->setParent(nullptr);
        // Measured anew without the row: the layouts that held it keep their sizes until told.
        for (QLayout* inner : l->findChildren<QLayout*>())
            inner->invalidate();
        l->invalidate();
        return m_buttons;
    }

    QWidget* m_form;
    QPointer<QLayout> m_buttons;    // the row that stays out of the scroll area
    QVBoxLayout* m_below = nullptr; // holds that row below the scroll area
    QScrollArea* m_area = nullptr;
    QMargins m_margins; // the frame that the last fitting counted with
};

// Each time a window is shown, and once more when the window manager has framed it: the window
// is bounded by its screen's work area and moved onto it.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget* form) : QObject(form), m_form(form)
    {
        setObjectName(QStringLiteral("ScreenKeeper"));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The frame shows on the native window first: it is exposed, or moved into its frame.
        if (watched == m_form->windowHandle() && watched != m_form) {
            if ((event->type() == QEvent::Expose || event->type() == QEvent::Move) && framedAnew(m_form, m_margins))
                keep();
            return false;
        }
        if (watched != m_form)
            return false;
        if (event->type() == QEvent::Hide) {
            m_kept = false;
        } else if (event->type() == QEvent::Show) {
            // Once a showing: placing the window may add filters to it, and Qt then hands the
            // same event on again.
            if (!m_kept) {
                m_kept = true;
                watchNativeWindow(m_form, this);
                keep();
            }
        } else if (event->type() == QEvent::Move && framedAnew(m_form, m_margins)) {
            keep();
        }
        return false;
    }

private:
    void keep()
    {
        m_margins = WindowFrameMargins(m_form);
        if (m_form->isMaximized() || m_form->isFullScreen())
            return;
        boundMinimumSize(m_form, WindowWorkArea(m_form), m_margins);
        const QSize room = WindowRoom(m_form);
        if (m_form->width() > room.width() || m_form->height() > room.height())
            m_form->resize(m_form->size().boundedTo(room));
        MoveOntoScreen(m_form);
    }

    QWidget* m_form;
    QMargins m_margins;  // the frame that the last keeping counted with
    bool m_kept = false; // since the window was last shown
};

// The top left of an outer size centred over the window that owns `form` (the main window for
// most), else over the active window. Along a side where the screen's edge leaves no room for
// that (a dialog larger than a main window near the corner would end up in the corner), and
// without such a window, it is centred on the screen's work area.
QPoint centredOver(const QWidget* form, QSize outer)
{
    const QWidget* owner = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || owner->isMinimized())
        owner = QApplication::activeWindow();
    const bool hasOwner = owner && owner != form && owner->isVisible() && !owner->isMinimized();
    const QRect over = hasOwner ? owner->frameGeometry() : QRect();
    const QRect area = hasOwner ? workArea(over) : WindowWorkArea(form);
    const auto centre = [](int start, int length, int size) { return start + (length - size) / 2; };
    const auto along = [&](int overStart, int overLength, int areaStart, int areaLength, int size) {
        const int first = centre(overStart, overLength, size);
        if (hasOwner && first >= areaStart && first + size <= areaStart + areaLength)
            return first;
        return centre(areaStart, areaLength, size);
    };
    return {along(over.left(), over.width(), area.left(), area.width(), outer.width()),
            along(over.top(), over.height(), area.top(), area.height(), outer.height())};
}

} // namespace

QMargins WindowFrameMargins(const QWidget* Form)
{
    if (!Form || (Form->windowFlags() & Qt::FramelessWindowHint))
        return {};
    const QMargins own = ownMargins(Form);
    if (!own.isNull())
        return own;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == Form || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint) ||
            w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        const QMargins m = ownMargins(w);
        if (!m.isNull())
            return m;
    }
    return {};
}

QRect WindowWorkArea(const QWidget* Form)
{
    const QRect frame = Form->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = Form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : frame;
}

QSize WindowRoom(const QWidget* Form)
{
    return WindowWorkArea(Form).size().shrunkBy(WindowFrameMargins(Form));
}

void MoveOntoScreen(QWidget* Form)
{
    if (!Form)
        return;
    const QMargins m = WindowFrameMargins(Form);
    const QRect outer = Form->geometry().marginsAdded(m);
    const QRect fitted = FitRectIntoArea(outer, WindowWorkArea(Form));
    // A window not framed yet is placed again: a resize may have made its native window forget
    // that its frame goes to the position.
    if (fitted.topLeft() != Form->frameGeometry().topLeft() || ownMargins(Form).isNull())
        placeOuter(Form, QRect(fitted.topLeft(), QSize()), m);
}

cWindowPos CentredWindowPos(const QWidget* Form)
{
    const QRect area = WindowWorkArea(Form);
    const QSize outer = Form->size().grownBy(WindowFrameMargins(Form)).boundedTo(area.size());
    cWindowPos centred;
    centred.Left = qint16(area.left() + (area.width() - outer.width()) / 2);
    centred.Top = qint16(area.top() + (area.height() - outer.height()) / 2);
    centred.Right = qint16(centred.Left + outer.width());
    centred.Bottom = qint16(centred.Top + outer.height());
    return centred;
}

void PlaceWindow(QWidget* Form, const cWindowPos& WindowPos, bool UseSize)
{
    if (!Form)
        return;
    const QMargins m = WindowFrameMargins(Form);
    if (UseSize) {
        QRect outer(WindowPos.Left, WindowPos.Top, WindowPos.Right - WindowPos.Left, WindowPos.Bottom - WindowPos.Top);
        if (outer.width() <= 0 || outer.height() <= 0) // nothing stored: keep the window's size
            outer.setSize(Form->size().grownBy(m));
        // A window is never smaller than its least size (its texts may need more than the size
        // stored): it is centred at the size it opens with, not at the one it grows from.
        if (!WindowPos.Maximized)
            outer.setSize(outer.size().expandedTo(Form->minimumSize().grownBy(m)));
        if (!WindowPos.Placed && !WindowPos.Maximized)
            outer.moveTopLeft(centredOver(Form, outer.size()));
        if (!WindowPos.Maximized) {
            boundMinimumSize(Form, workArea(outer), m);
            outer = FitRectIntoArea(outer, workArea(outer));
        }
        Form->setWindowState(Form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        placeOuter(Form, outer, m);
        if (WindowPos.Maximized)
            Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
        return;
    }
    QRect outer(QPoint(WindowPos.Left, WindowPos.Top), Form->size().grownBy(m));
    outer = FitRectIntoArea(outer, workArea(outer));
    placeOuter(Form, QRect(outer.topLeft(), QSize()), m);
}

void UnplaceWindow(QWidget* Form, cWindowPos& WindowPos, bool UseSize)
{
    if (!Form)
        return;
    const QMargins m = WindowFrameMargins(Form);
    if (UseSize) {
        QRect normal = Form->isMaximized() || Form->isMinimized() ? Form->normalGeometry() : Form->geometry();
        if (!normal.isValid())
            normal = Form->geometry();
        const QRect outer = normal.marginsAdded(m);
        WindowPos.Left = ClampToWindowPos(outer.left());
        WindowPos.Top = ClampToWindowPos(outer.top());
        WindowPos.Right = ClampToWindowPos(outer.left() + outer.width());
        WindowPos.Bottom = ClampToWindowPos(outer.top() + outer.height());
        WindowPos.Maximized = Form->isMaximized();
        WindowPos.Placed = true;
        return;
    }
    const QPoint outer = Form->geometry().topLeft() - QPoint(m.left(), m.top());
    WindowPos.Left = ClampToWindowPos(outer.x());
    WindowPos.Top = ClampToWindowPos(outer.y());
    WindowPos.Placed = true;
}

void CentreWindowOnScreen(QWidget* Form)
{
    if (!Form)
        return;
    QScreen* screen = nullptr;
    if (const QWidget* owner = Form->parentWidget() ? Form->parentWidget()->window() : nullptr)
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins m = WindowFrameMargins(Form);
    const QRect area = screen->availableGeometry();
    const QSize outer = Form->size().grownBy(m);
    const QPoint topLeft(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    placeOuter(Form, QRect(topLeft, QSize()), m);
}

void BringToFront(QWidget* Form)
{
    if (!Form || !Form->isVisible())
        return;
    Form->raise();
    Form->activateWindow();
}

void KeepOnScreen(QWidget* Form)
{
    if (Form && !Form->findChild<QObject*>(QStringLiteral("ScreenKeeper"), Qt::FindDirectChildrenOnly))
        new ScreenKeeper(Form);
}

QSize LaidOutSize(const QWidget* Form, int Width)
{
    QLayout* l = Form ? Form->layout() : nullptr;
    if (!l)
        return Form ? Form->size() : QSize();
    // Measured anew: a layout within the window's keeps its sizes until told, also after a
    // control in it was hidden or shown.
    for (QLayout* inner : Form->findChildren<QLayout*>())
        inner->invalidate();
    const QSize least = l->totalMinimumSize();
    const int width = qMax(least.width(), qMin(Width, WindowRoom(Form).width()));
    return {width, l->hasHeightForWidth() ? qMax(least.height(), l->totalHeightForWidth(width)) : least.height()};
}

QSize LaidOutSizeToFit(const QWidget* Form, int Width)
{
    const QSize size = LaidOutSize(Form, Width);
    const QLayout* l = Form ? Form->layout() : nullptr;
    if (!l || !l->hasHeightForWidth() || leastSize(l, size.width()).height() <= WindowRoom(Form).height())
        return size;
    // Texts that wrap need fewer lines the wider they are.
    return LaidOutSize(Form, WindowRoom(Form).width());
}

void StackRowsToFit(QWidget* Form, const QList<QBoxLayout*>& Rows)
{
    if (!Form || !Form->layout())
        return;
    const int room = WindowRoom(Form).width();
    for (QBoxLayout* row : Rows) {
        if (Form->layout()->totalMinimumSize().width() <= room)
            return;
        row->setDirection(QBoxLayout::TopToBottom);
        // The least sizes are worked out anew now rather than when the layout requests come: those
        // of the layouts that hold the row (they keep theirs until told), and for a row within a
        // panel of the window, the panel's.
        if (const QWidget* owner = row->parentWidget(); owner && owner != Form)
            row->activate();
        for (QLayout* l : Form->findChildren<QLayout*>())
            l->invalidate();
    }
}

namespace {

void fixWindowSize(QWidget* Form, bool ScrollWhenTooLarge, QLayout* ButtonRow)
{
    if (!Form)
        return;
    Form->setWindowFlags((Form->windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    if (!Form->layout() && Form->minimumSize() != Form->maximumSize())
        Form->setFixedSize(Form->size());
    if (ScrollWhenTooLarge && !Form->findChild<QObject*>(QStringLiteral("ScreenFitter"), Qt::FindDirectChildrenOnly))
        new ScreenFitter(Form, ButtonRow);
}

} // namespace

void FixWindowSize(QWidget* Form, bool ScrollWhenTooLarge)
{
    fixWindowSize(Form, ScrollWhenTooLarge, nullptr);
}

void FixWindowSize(QWidget* Form, QLayout* ButtonRow)
{
    fixWindowSize(Form, true, ButtonRow);
}

void LayPictureBesideTexts(QWidget* Form, QWidget* Picture, QLayout* Texts, int Width)
{
    auto* form = new QHBoxLayout(Form);
    form->setContentsMargins(16, 16, 16, 15);
    form->setSpacing(16);
    form->addWidget(Picture, 0, Qt::AlignTop);
    form->addLayout(Texts, 1);
    Form->setFixedSize(LaidOutSize(Form, Width));
    FixWindowSize(Form);
}
