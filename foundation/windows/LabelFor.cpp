#include "foundation/windows/LabelFor.h"

#include <QAbstractItemView>
#include <QLabel>

QLabel* SetLabelFor(QLabel* label, QWidget* control)
{
    if (control->focusProxy())
        control = control->focusProxy();
    label->setBuddy(control);
    // Assistive technology finds a buddy label only among the control's siblings, and an item
    // view not at all; those get the label's text as their name.
    const bool found = label->parentWidget() == control->parentWidget() && !qobject_cast<QAbstractItemView*>(control);
    if (!found && control->accessibleName().isEmpty()) {
        QString name = label->text();
        name.remove(QLatin1Char('&'));
        while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        control->setAccessibleName(name);
    }
    return label;
}
