/*
 * Gives chosen labels an accessible interface that reads their text as a value. NameValueLabel
 * tags the label with a dynamic property and installs the factory once. The factory returns a
 * StaticText interface only for QLabel objects that carry the property; others get nullptr and
 * keep their usual interface. That interface reads the set name as the Name, the plain shown text
 * as the Value, and the description, or the shown text when none is set, as the Description.
 */
#include "foundation/windows/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocument>

namespace {

const char* const ValueLabelProperty = "dorvanValueLabel";

// The label's text as it reads, without markup or mnemonic ampersands.
QString shownText(const QLabel* label)
{
    QString text = label->text();
    // Auto-format text is parsed as HTML only when Qt::mightBeRichText says so; plain text comes
    // back as it was set.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    return text;
}

class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const QLabel*>(widget());
        switch (t) {
        case QAccessible::Name:
            return label->accessibleName();
        case QAccessible::Value:
            return shownText(label);
        case QAccessible::Description:
            return label->accessibleDescription().isEmpty() ? shownText(label) : label->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* valueLabelFactory(const QString& className, QObject* object)
{
    // A label without the property, or with it false, is left to the other factories.
    if (className != QLatin1String("QLabel") || !object || !object->property(ValueLabelProperty).toBool())
        return nullptr;
    return new ValueLabelAccessible(static_cast<QLabel*>(object));
}

} // namespace

void NameValueLabel(QLabel* label, const QString& name)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(valueLabelFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    label->setProperty(ValueLabelProperty, true);
    // A label made with its text may already have the plain interface of a label; it is dropped
    // so that the next query makes the value label's.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    // Only an interface of another kind is deleted; one this factory already made is kept.
    if (made && !dynamic_cast<ValueLabelAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    label->setAccessibleName(name);
}
