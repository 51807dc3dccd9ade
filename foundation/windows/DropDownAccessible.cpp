#include "foundation/windows/DropDownAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace {

// A drop-down of the program: its name is its own, and the text it shows is its value and its
// text. The bus carries no value that is not a number, but a screen reader reads a combo box's
// text interface for what the box shows.
class DropDownAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DropDownAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The shown text, read only, with no selection and the cursor at its start.
    QString text(int startOffset, int endOffset) const override
    {
        return shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

    // The list that drops down, and the edit of an editable box.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QLineEdit* edit = combo()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // An editable box hands its focus to its edit.
        if (combo()->isEditable())
            return child(1);
        return QAccessibleWidget::focusChild();
    }

    // Opening and closing the list.
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
        } else if (combo()->view()->isVisible()) {
            combo()->hidePopup();
        } else {
            combo()->showPopup();
        }
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
    QString shown() const { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
};

// Whether `w` lies in a dialog that Qt makes and fills itself (its file, font, colour and print
// dialogs): a dialog whose own class is one of Qt's, named with a Q and a capital letter. The
// program's windows are classes of its own, or plain QDialogs it fills.
bool inQtDialog(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QMetaObject* meta = w->metaObject();
        const char* name = meta->className();
        if (meta != &QDialog::staticMetaObject && name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z' &&
            w->inherits("QDialog"))
            return true;
    }
    return false;
}

QAccessibleInterface* dropDownFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType() &&
        !inQtDialog(static_cast<QWidget*>(object)))
        return new DropDownAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void ReadDropDownsByName()
{
    static const bool installed = [] {
        QAccessible::installFactory(dropDownFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
