#include "foundation/windows/LabelFor.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>

namespace {

// A click on the label of a check box toggles the box, while the box can be toggled.
class CaptionClick : public QObject
{
public:
    CaptionClick(QLabel* label, QCheckBox* box) : QObject(label), m_box(box) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_box->isEnabled()) {
            m_box->setFocus(Qt::MouseFocusReason);
            m_box->toggle();
            return true;
        }
        return false;
    }

private:
    QCheckBox* m_box;
};

} // namespace

QLabel* SetLabelFor(QLabel* label, QWidget* control)
{
    if (control->focusProxy())
        control = control->focusProxy();
    label->setBuddy(control);
    // Assistive technology finds a buddy label only among the control's siblings, and an item
    // view not at all; those get the label's text as their name.
    const bool found = label->parentWidget() == control->parentWidget() && !qobject_cast<QAbstractItemView*>(control);
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (!found && control->accessibleName().isEmpty())
        control->setAccessibleName(name);
    // The edit part of an editable combo box is the combo box's child, where no label is found.
    if (const auto* combo = qobject_cast<QComboBox*>(control);
        combo && combo->lineEdit() && combo->lineEdit()->accessibleName().isEmpty())
        combo->lineEdit()->setAccessibleName(name);
    return label;
}

QBoxLayout* WrapCheckBoxCaption(QCheckBox* box)
{
    auto* label = new QLabel(box->text(), box->parentWidget());
    label->setObjectName(box->objectName() + QStringLiteral("Lbl"));
    label->setWordWrap(true);
    box->setText(QString());
    QString name = label->text();
    box->setAccessibleName(name.remove(QLatin1Char('&')));
    SetLabelFor(label, box);
    new CaptionClick(label, box);
    auto* row = new QHBoxLayout;
    row->setSpacing(box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box));
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}
