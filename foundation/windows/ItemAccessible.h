#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QPointer>
#include <QWindow>

// An item that a view draws (a row of a list or a tree) as assistive technology reads it: no
// object and no children of its own, its view its parent. The view's accessible face makes and
// keeps the items; each says what it is, what it reads, where it lies and its own states.
class ItemAccessible : public QAccessibleInterface
{
public:
    explicit ItemAccessible(QAbstractScrollArea* view) : m_view(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const QRect r = isValid() ? viewRect() : QRect();
        return r.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        if (!viewRect().intersects(m_view->viewport()->rect()))
            s.offscreen = true;
        if (!m_view->isVisible())
            s.invisible = true;
        addState(s);
        return s;
    }

protected:
    // Where the item lies in its view's viewport; empty where it is drawn nowhere.
    virtual QRect viewRect() const = 0;
    // The item's own states (selected, focused, checked ...).
    virtual void addState(QAccessible::State& state) const = 0;

private:
    QPointer<QAbstractScrollArea> m_view;
};
