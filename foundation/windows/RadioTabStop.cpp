/*
 * Keeps the checked button of each exclusive radio choice as its only Tab stop, through one event
 * filter installed on the application. When a window is shown, or a Tab or Backtab key press
 * reaches any widget, the filter walks every button in that window. It gathers each button's
 * choice once, gives the checked member the Tab focus flag and takes that flag from the other
 * members. The filter lives as a child of the application object and lets every event through.
 */
#include "foundation/windows/RadioTabStop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

// The buttons that share one exclusive choice with `b`: its exclusive button group, or the
// checkable auto-exclusive buttons of its parent that are in no group; none where `b` is no part
// of such a choice.
QList<QAbstractButton*> choiceOf(QAbstractButton* b)
{
    // A button group counts only when it is exclusive; a non-exclusive group gives an empty
    // choice.
    if (QButtonGroup* group = b->group())
        return group->exclusive() ? group->buttons() : QList<QAbstractButton*>();
    QList<QAbstractButton*> choice;
    // Without a group, only a checkable auto-exclusive button with a parent widget belongs to a
    // choice, and that choice is its like siblings that are direct children of the same parent.
    if (!b->autoExclusive() || !b->isCheckable() || !b->parentWidget())
        return choice;
    for (QAbstractButton* other : b->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        if (other->autoExclusive() && other->isCheckable() && !other->group())
            choice << other;
    }
    return choice;
}

// Makes the checked button of `choice` its only Tab stop.
void keepStopOnChecked(const QList<QAbstractButton*>& choice)
{
    // Where more than one member is checked, the last in list order takes the stop.
    QAbstractButton* checked = nullptr;
    for (QAbstractButton* b : choice) {
        if (b->isCheckable() && b->isChecked())
            checked = b;
    }
    if (!checked)
        return;
    for (QAbstractButton* b : choice) {
        // Buttons that take no focus at all are left as they are, so this never makes a button
        // focusable.
        if (!b->isCheckable() || b->focusPolicy() == Qt::NoFocus)
            continue;
        const Qt::FocusPolicy policy = b == checked ? Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus)
                                                    : Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus);
        // The policy is set only when it changes.
        if (policy != b->focusPolicy())
            b->setFocusPolicy(policy);
    }
}

void keepStopsOnChecked(QWidget* window)
{
    // Each choice is handled once, however many of its members the walk meets; a button in no
    // choice gives an empty list and changes nothing.
    QSet<QAbstractButton*> done;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (done.contains(b))
            continue;
        const QList<QAbstractButton*> choice = choiceOf(b);
        for (QAbstractButton* member : choice)
            done << member;
        keepStopOnChecked(choice);
    }
}

class RadioTabStops : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returns false in every case, so each event still reaches its widget after the stops are set.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (widget->isWindow())
                keepStopsOnChecked(widget);
            break;
        case QEvent::KeyPress: {
            // An application event filter sees the key press before the focus moves, so Tab
            // already follows the new policies.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                keepStopsOnChecked(widget->window());
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

void KeepRadioTabStopsOnChecked()
{
    // The pointer becomes null if the filter is destroyed with its application, so a later
    // application gets a new one; without an application nothing is installed.
    static QPointer<RadioTabStops> installed;
    if (installed || !qApp)
        return;
    installed = new RadioTabStops(qApp);
    qApp->installEventFilter(installed);
}
