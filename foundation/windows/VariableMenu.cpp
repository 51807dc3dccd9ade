#include "foundation/windows/VariableMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

const char* const HintText = "Right-click for commands";

// One sub-menu, put before `before`: an item per slot, captioned with the slot's name and tagged
// offset + slot.
QMenu* insertSubMenu(QMenu* menu, QAction* before, const QString& caption, const char* objectName,
                     const QList<int>& items, int offset, VariableMenu* owner)
{
    auto* sub = new QMenu(caption, menu);
    sub->setObjectName(QLatin1String(objectName));
    for (const int slot : items) {
        if (slot == MenuSeparator) {
            sub->addSeparator()->setText(QStringLiteral("-"));
            continue;
        }
        if (slot <= 0 || slot >= VariableCount)
            continue;
        const int tag = offset + slot;
        QAction* item = sub->addAction(Variables[slot]);
        item->setData(tag);
        item->setObjectName(QStringLiteral("Itm%1").arg(tag));
        QObject::connect(item, &QAction::triggered, owner, [owner, tag] { owner->insert(tag); });
    }
    menu->insertMenu(before, sub);
    return sub;
}

} // namespace

VariableMenu::VariableMenu(QLineEdit* edit, VariableField field) : QObject(edit), m_edit(edit), m_field(field)
{
    setObjectName(QStringLiteral("VariableMenu"));
    edit->installEventFilter(this);
}

void VariableMenu::addLeadingAction(QAction* action)
{
    if (action)
        m_leading.append(action);
}

QMenu* VariableMenu::createMenu()
{
    // The edit's own menu, built for its current state (undo, selection, clipboard); the
    // variable menus go above its actions.
    QMenu* menu = m_edit->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("VariablePop"));
    const QList<QAction*> standard = menu->actions();
    QAction* before = standard.value(0);

    bool leading = false;
    for (const QPointer<QAction>& action : std::as_const(m_leading))
        if (action) {
            menu->insertAction(before, action);
            leading = true;
        }
    if (leading)
        menu->insertSeparator(before);

    const VariableMenuItems items = VariableMenuFor(m_field);
    QList<QMenu*> subs;
    subs << insertSubMenu(menu, before, VariableMenuCaption(), "VariablesMnu", items.variables, VariableMenuTag, this);
    subs << insertSubMenu(menu, before, ConstantMenuCaption(), "ConstantsMnu", items.variables, ConstantMenuTag, this);
    if (!items.functions.isEmpty())
        subs << insertSubMenu(menu, before, FunctionMenuCaption(), "FunctionsMnu", items.functions, FunctionMenuTag,
                              this);
    const bool writable = !m_edit->isReadOnly();
    for (QMenu* sub : std::as_const(subs))
        sub->menuAction()->setEnabled(writable);
    if (before)
        menu->insertSeparator(before);
    return menu;
}

void VariableMenu::insert(int Tag)
{
    QLineEdit* edit = m_edit;
    if (edit->isReadOnly())
        return;
    VariableEdit state;
    state.Text = edit->text();
    if (edit->hasSelectedText()) {
        state.SelStart = edit->selectionStart();
        state.SelLength = edit->selectionLength();
    } else {
        state.SelStart = edit->cursorPosition();
    }
    const QString original = state.Text;
    const int oldSize = static_cast<int>(original.size());
    const int start = state.SelStart;
    const int length = state.SelLength;
    InsertText(Tag, state);
    if (state.Text == original && state.SelStart == start && state.SelLength == length)
        return; // a tag outside the table, or an empty constant at the caret
    const QString inserted = state.Text.mid(start, state.Text.size() - (oldSize - length));
    // Through the edit's own insert, not setText: the change stays undoable and counts as an edit.
    if (length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(start);
    edit->insert(inserted);
    edit->setCursorPosition(state.SelStart);
}

bool VariableMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // The application hands the focus over before it delivers the press that caused it.
        m_focusedByPress = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        break;
    case QEvent::FocusOut:
        m_focusedByPress = false;
        break;
    case QEvent::MouseButtonPress: {
        const bool focusedNow = m_focusedByPress;
        m_focusedByPress = false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            break;
        // A right click on an edit that was not the active control makes it the active control
        // with the caret at the end, so that the insertion is appended; on the active edit the
        // caret and the selection stay.
        if (focusedNow || m_edit->window()->focusWidget() != m_edit) {
            m_edit->setFocus(Qt::MouseFocusReason);
            m_focusedByPress = false;
            m_edit->end(false);
        }
        break;
    }
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = createMenu();
        // Deleted later, not now: a chosen item is triggered after the menu has hidden.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        menu->popup(menuEvent->globalPos());
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

VariableMenu* InstallVariableMenu(QLineEdit* Edit, VariableField Field)
{
    if (!Edit)
        return nullptr;
    if (auto* existing = Edit->findChild<VariableMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    Edit->setToolTip(QLatin1String(HintText));
    return new VariableMenu(Edit, Field);
}
