/*
 * Makes a QLabel act as a push button. A press and a release of the left button inside it emit
 * clicked; Space, Return or Enter and the accessible press action all go through Press, which
 * emits clicked directly. The pressed and unpressed pictures are swapped on any mouse press and
 * release. The accessibility factory is installed on first construction, and it gives these
 * objects a Button interface named by AccessibleText. paintEvent draws a dotted frame over the
 * label while it has the focus.
 */
#include "foundation/windows/SimpleImageButton.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

// What assistive technology sees of an image button: a button that can be pressed.
class ImageButtonAccessible : public QAccessibleWidget
{
public:
    explicit ImageButtonAccessible(TSimpleImageButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* b = static_cast<const TSimpleImageButton*>(widget());
        if (t == QAccessible::Name)
            return b->AccessibleText();
        // An empty description falls back to the widget's default.
        if (t == QAccessible::Description && !b->accessibleDescription().isEmpty())
            return b->accessibleDescription();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled button ignores the accessible press action.
        if (name == pressAction() && widget()->isEnabled())
            static_cast<TSimpleImageButton*>(widget())->Press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* imageButtonFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TSimpleImageButton") && object && object->isWidgetType())
        return new ImageButtonAccessible(static_cast<TSimpleImageButton*>(object));
    return nullptr;
}

} // namespace

TSimpleImageButton::TSimpleImageButton(QWidget* AOwner) : QLabel(AOwner)
{
    // A function-local static: the factory is installed only once per process, on the first
    // construction.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(imageButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
}

QString TSimpleImageButton::AccessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    if (!toolTip().isEmpty())
        return toolTip();
    return text();
}

void TSimpleImageButton::Press()
{
    emit clicked();
}

void TSimpleImageButton::mousePressEvent(QMouseEvent* event)
{
    if (!FPicturePressed.isNull())
        setPixmap(FPicturePressed);
    // The pressed picture shows for any button, but only a left press can end in a click; a right
    // press clears an earlier left one.
    m_pressed = event->button() == Qt::LeftButton;
    emit mouseDown();
    QLabel::mousePressEvent(event);
}

void TSimpleImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FPictureUnpressed.isNull())
        setPixmap(FPictureUnpressed);
    // A left press that is dragged off the image and released outside rect() gives mouseUp but no
    // click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    emit mouseUp();
    QLabel::mouseReleaseEvent(event);
    // Emitted last, after mouseUp and the base handling, with the unpressed picture already back.
    if (click)
        emit clicked();
}

void TSimpleImageButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier, so it is accepted; Shift+Space and other
    // modified keys go to the label.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            Press();
            return;
        }
    }
    // Every other key goes on to the window (its own keys, Tab between controls).
    QLabel::keyPressEvent(event);
}

void TSimpleImageButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus shows as a dotted frame in the text's colour, which the window chose to stand
    // out on its own background (the style's focus frame is lost on the dark pictures).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // Inset by a pixel so the 2-pixel pen stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}
