#pragma once

#include <QApplication>
#include <QList>
#include <QRadioButton>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>

// A window as a keyboard user meets it: `TabFaults` presses Tab round the window from where the
// focus is and lists each enabled control that Tab does not reach and each step that jumps back
// against the reading order (left to right, line by line). Each fault reads "window: problem".
namespace TabWalk {

// The widget that has the focus in `window`'s window, else the window: where a key goes.
inline QWidget* keyTarget(QWidget* window)
{
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window->window() ? focused : window;
}

// Where the widget lies in its window.
inline QRect placeOf(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Whether `b` comes after `a` when the window is read: further right on the same line, or on a
// lower line.
inline bool readsAfter(const QWidget* a, const QWidget* b)
{
    const QRect ra = placeOf(a), rb = placeOf(b);
    const int overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
    if (overlap > std::min(ra.height(), rb.height()) / 2)
        return rb.left() > ra.left();
    return rb.top() > ra.top();
}

inline QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline QStringList TabFaults(QWidget* window, const QString& title)
{
    QStringList faults;
    QList<QWidget*> reachable;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets << window;
    for (QWidget* w : std::as_const(widgets)) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->window() == window)
            reachable << w;
    }
    if (reachable.isEmpty())
        return faults;
    // A scroll area's viewport takes the focus for its area.
    const auto holder = [&reachable](QWidget* w) {
        while (w && !reachable.contains(w))
            w = w->parentWidget();
        return w;
    };
    if (!holder(QApplication::focusWidget()))
        reachable.first()->setFocus(Qt::TabFocusReason);
    // Twice round: a time edit takes one Tab for each of its fields.
    QList<QWidget*> visited;
    for (qsizetype i = 0; i <= 2 * reachable.size(); ++i) {
        QWidget* w = holder(QApplication::focusWidget());
        if (w && !visited.contains(w))
            visited << w;
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
    }
    // Tab stops at one button of a group of radio buttons; the arrows choose within it.
    const auto inVisitedGroup = [&visited](const QWidget* w) {
        const auto* radio = qobject_cast<const QRadioButton*>(w);
        if (!radio)
            return false;
        return std::any_of(visited.cbegin(), visited.cend(), [radio](const QWidget* v) {
            const auto* other = qobject_cast<const QRadioButton*>(v);
            if (!other)
                return false;
            if (radio->group())
                return other->group() == radio->group();
            return radio->autoExclusive() && other->parentWidget() == radio->parentWidget();
        });
    };
    for (QWidget* w : std::as_const(reachable)) {
        if (!visited.contains(w) && !inVisitedGroup(w))
            faults << QStringLiteral("%1: Tab does not reach %2").arg(title, nameOf(w));
    }
    if (visited.size() < 2)
        return faults;
    // The chain read from its first control in the window's reading order.
    qsizetype start = 0;
    for (qsizetype i = 1; i < visited.size(); ++i) {
        if (!readsAfter(visited[start], visited[i]))
            start = i;
    }
    // Controls stacked in columns (the days of a week, a side column of check boxes) and panels
    // side by side are read down each column or panel; the step from the foot of one to the head
    // of the next column to the right, or of the next panel, is no jump back.
    for (qsizetype i = 1; i < visited.size(); ++i) {
        QWidget* a = visited[(start + i - 1) % visited.size()];
        QWidget* b = visited[(start + i) % visited.size()];
        const QWidget *panelA = a->parentWidget(), *panelB = b->parentWidget();
        const bool nextColumn = placeOf(b).left() > placeOf(a).right();
        const bool nextPanel = panelA != panelB && panelA != window && panelB != window && panelA && panelB &&
                               placeOf(panelB).left() >= placeOf(panelA).right();
        if (!readsAfter(a, b) && !nextColumn && !nextPanel)
            faults << QStringLiteral("%1: Tab goes from %2 back to %3").arg(title, nameOf(a), nameOf(b));
    }
    return faults;
}

} // namespace TabWalk

using TabWalk::TabFaults;
