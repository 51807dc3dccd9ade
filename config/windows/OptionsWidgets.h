#pragma once

#include "config/windows/SpinEdit.h"
#include "foundation/windows/LabelFor.h"
#include "foundation/windows/ReflowGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>

// Small makers for the options dialog's pages: each control gets its object name (the name the
// program knows it by) and its English caption.
namespace OptionsWidgets {

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QCheckBox* check(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QCheckBox(caption, parent), name);
}

inline QRadioButton* radio(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QRadioButton(caption, parent), name);
}

inline QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QLabel(caption, parent), name);
}

// A long text that wraps at the width the page gives it.
inline QLabel* wrapped(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Cells side by side that go on lines of their own where the page is too narrow for them.
inline ReflowGrid* reflowRow(std::initializer_list<QWidget*> cells)
{
    auto* row = new ReflowGrid;
    int column = 0;
    for (QWidget* w : cells)
        row->addWidget(w, 0, column++);
    return row;
}

// Two halves side by side (widgets or layouts) that stack where the page is too narrow for both.
inline ReflowGrid* halves(QObject* left, QObject* right)
{
    auto* row = new ReflowGrid;
    row->setIndent(0);
    int column = 0;
    for (QObject* half : {left, right}) {
        if (auto* w = qobject_cast<QWidget*>(half))
            row->addWidget(w, 0, column);
        else if (auto* l = qobject_cast<QLayout*>(half))
            row->addLayout(l, 0, column);
        row->setColumnStretch(column++, 1);
    }
    return row;
}

// An edit of a file name is never narrower than its usual width: squeezed beside other controls,
// a path could not be read; where there is not the room, its row gives way to lines instead.
inline void roomForPath(QLineEdit* e)
{
    e->setMinimumWidth(e->sizeHint().width());
}

inline QLineEdit* edit(QWidget* parent, const char* name)
{
    return named(new QLineEdit(parent), name);
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// A small square button with a standard picture and a hint.
inline QToolButton* tool(QWidget* parent, const char* name, const QIcon& icon, const QString& hint)
{
    auto* b = named(new QToolButton(parent), name);
    b->setIcon(icon);
    b->setToolTip(hint);
    // The picture says nothing to assistive technology; the hint names the button.
    b->setAccessibleName(hint);
    return b;
}

inline QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

inline TSpinEdit* spin(QWidget* parent, const char* name, int min, int max, int digits, int step = 1)
{
    auto* s = named(new TSpinEdit(min, max, digits, step, parent), name);
    s->Edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    return s;
}

// A label that names `control` (see SetLabelFor).
inline QLabel* labelFor(QLabel* label, QWidget* control)
{
    return SetLabelFor(label, control);
}

// A name for a control whose meaning its neighbours show (a check box before it, a unit after).
inline void nameControl(QWidget* control, const QString& name)
{
    if (auto* spinEdit = qobject_cast<TSpinEdit*>(control))
        spinEdit->SetAccessibleName(name);
    else
        control->setAccessibleName(name);
    // An editable combo box's edit part is a control of its own to assistive technology.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(name);
}

inline QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    return named(new QGroupBox(title, parent), name);
}

} // namespace OptionsWidgets

#include <QAbstractButton>
#include <QButtonGroup>

namespace OptionsWidgets {

// Checks the button with `id` in an exclusive group; for an id that no button has the group
// stays as it is.
inline void checkOnly(QButtonGroup* group, int id)
{
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}

// A combo set to a value as item index; a value outside the items selects none.
inline void showIndex(QComboBox* combo, int value)
{
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

// Unchecks every button of an exclusive group.
inline void checkNone(QButtonGroup* group)
{
    group->setExclusive(false);
    for (QAbstractButton* each : group->buttons())
        each->setChecked(false);
    group->setExclusive(true);
}

// A group of radio buttons numbered from 0 in the order given.
inline QButtonGroup* radioGroup(QObject* parent, std::initializer_list<QAbstractButton*> buttons)
{
    auto* g = new QButtonGroup(parent);
    int id = 0;
    for (QAbstractButton* b : buttons)
        g->addButton(b, id++);
    return g;
}

} // namespace OptionsWidgets
