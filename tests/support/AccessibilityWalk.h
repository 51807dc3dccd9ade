#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// A window as assistive technology sees it. `AccessibilityFaults` walks a top-level window
// through QAccessible and lists every interactive element that a screen reader could not
// announce or work: an element with no name (neither an accessible name nor a buddy label), one
// that can be pressed or toggled without an action, a custom-drawn widget that takes the
// keyboard focus but reports no role of its own, and a label whose name hides the text it shows. Each fault reads
// "window: role 'object name' problem", so a failing test names the control to mend.
namespace AccessibilityWalk {

// Roles of elements the user works: they must carry a name.
inline bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::HotkeyField:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Roles that are pressed or toggled: they must answer an action while enabled.
inline bool needsAction(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::ComboBox:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// Generic roles that say nothing about what a focusable widget does.
inline bool isGeneric(QAccessible::Role role)
{
    return role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::NoRole ||
           role == QAccessible::Grouping || role == QAccessible::Canvas || role == QAccessible::Graphic;
}

inline QString nameOf(QAccessibleInterface* iface)
{
    QString name = iface->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) {
        // A label that names the element (a buddy label) counts.
        const auto labels = iface->relations(QAccessible::Label);
        for (const auto& [label, relation] : labels) {
            Q_UNUSED(relation);
            if (label && !label->text(QAccessible::Name).trimmed().isEmpty()) {
                name = label->text(QAccessible::Name).trimmed();
                break;
            }
        }
    }
    return name;
}

// `inPage`: below a page of a stack (a tab's page, a page of a dialog with a page list) that is
// not shown now. Its controls are walked too, since the user reaches them by turning the page;
// only what is hidden on its own is left out.
inline void walk(QAccessibleInterface* iface, const QString& window, QStringList& faults, int depth, bool inPage)
{
    if (!iface || !iface->isValid() || depth > 60)
        return;
    const QAccessible::State state = iface->state();
    QObject* object = iface->object();
    auto* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    const bool page = widget && qobject_cast<QStackedWidget*>(widget->parentWidget());
    if (widget ? widget->isHidden() && !page : state.invisible && !inPage)
        return;
    if (page && widget->isHidden())
        inPage = true;
    // Scroll bars belong to their scroll area, and a closed combo box's list is no element.
    if (qobject_cast<QScrollBar*>(widget))
        return;
    const QAccessible::Role role = iface->role();
    const QString where =
        QStringLiteral("%1: role 0x%2 '%3'")
            .arg(window)
            .arg(int(role), 0, 16)
            .arg(object ? (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                          : object->objectName())
                        : iface->text(QAccessible::Name));
    // A read-only text is a value shown, not an element worked (its text is read as it is).
    const bool readOnlyText = role == QAccessible::EditableText && !state.editable && !state.focusable;
    const bool focusable = widget && !widget->isWindow() && (widget->focusPolicy() & Qt::TabFocus) &&
                           !widget->focusProxy() && !qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (isInteractive(role) && !readOnlyText) {
        const QString name = nameOf(iface);
        if (name.isEmpty())
            faults << where + QStringLiteral(" has no name");
        // Qt names a control with neither a name nor a label by the title of its group box.
        else if (const auto* group = widget ? qobject_cast<QGroupBox*>(widget->parentWidget()) : nullptr;
                 group && widget->accessibleName().isEmpty() && name == group->title().trimmed())
            faults << where + QStringLiteral(" reads its group's title \"%1\" as its name").arg(name);
        if (needsAction(role) && !state.disabled) {
            QAccessibleActionInterface* actions = iface->actionInterface();
            if (!actions || actions->actionNames().isEmpty())
                faults << where + QStringLiteral(" has no action");
        }
    } else if (focusable && isGeneric(role)) {
        faults << where + QStringLiteral(" takes the focus but has no role");
    }
    // A label given a name reads that name in place of its text unless it is made a value label.
    if (const auto* label = qobject_cast<QLabel*>(widget); label && !label->text().trimmed().isEmpty() &&
                                                           !label->accessibleName().isEmpty() &&
                                                           iface->text(QAccessible::Value).isEmpty())
        faults << where + QStringLiteral(" hides its value behind its name");
    // The elements inside a combo box (its line edit, its closed list) are the combo box.
    if (qobject_cast<QComboBox*>(widget))
        return;
    // A list's rows: a few are enough to show whether they carry their text, and a list of a
    // million rows is not walked whole.
    const bool rows = role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table;
    const int count = rows ? std::min(iface->childCount(), 200) : iface->childCount();
    int items = 0, named = 0;
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (rows && child &&
            (child->role() == QAccessible::ListItem || child->role() == QAccessible::TreeItem ||
             child->role() == QAccessible::Cell)) {
            ++items;
            named += child->text(QAccessible::Name).trimmed().isEmpty() ? 0 : 1;
        }
        walk(child, window, faults, depth + 1, inPage);
    }
    // Single rows may be blank (an empty line); rows that all are blank are drawn without text.
    if (items > 0 && named == 0)
        faults << where + QStringLiteral(" has rows without names");
}

// The faults of `window` and everything in it, each prefixed with `title`.
inline QStringList AccessibilityFaults(QWidget* window, const QString& title)
{
    QAccessible::setActive(true);
    QStringList faults;
    walk(QAccessible::queryAccessibleInterface(window), title, faults, 0, false);
    return faults;
}

} // namespace AccessibilityWalk

using AccessibilityWalk::AccessibilityFaults;
