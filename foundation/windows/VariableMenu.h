#pragma once

#include "foundation/Variables.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QEvent;
class QLineEdit;
class QMenu;

// The right-click menu of an edit whose text accepts variables: the sub-menus "Insert variable",
// "Insert constant" and "Insert auxiliary function" with the items of the edit's field kind, then
// the edit's standard actions. A child of the edit, which owns it; one per edit.
class VariableMenu : public QObject
{
    Q_OBJECT

public:
    VariableMenu(QLineEdit* edit, VariableField field);

    QLineEdit* edit() const { return m_edit; }
    VariableField field() const { return m_field; }

    // Actions shown above the three sub-menus, followed by a separator (a directory edit's
    // "root" item). Not owned; they must outlive the menu.
    void addLeadingAction(QAction* action);

    // The pop-up as a right click shows it, a child of the edit; the caller deletes it. The
    // sub-menus are named "VariablesMnu", "ConstantsMnu" and "FunctionsMnu"; an item's data and
    // object name carry its tag ("Itm121" is YEAR in "Insert variable"); separators read "-".
    QMenu* createMenu();

    // What a click on the item with tag `Tag` does: replaces the edit's selection (or inserts at
    // the caret) and places the caret as `InsertText` says. Undoable, and reported through the
    // edit's textEdited signal like typing.
    void insert(int Tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit; // the parent
    VariableField m_field;
    QList<QPointer<QAction>> m_leading;
    // The edit took the focus from the mouse press being delivered now.
    bool m_focusedByPress = false;
};

// Gives `Edit` the variable menus of `Field` and the hint "Right-click for commands". A second
// call on the same edit returns the menu installed first, with its field kind unchanged.
VariableMenu* InstallVariableMenu(QLineEdit* Edit, VariableField Field);
