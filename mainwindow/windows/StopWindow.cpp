#include "mainwindow/windows/StopWindow.h"

#include "foundation/RunState.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

// What assistive technology sees of the stop window: a button that cancels the run.
class ClickWndAccessible : public QAccessibleWidget
{
public:
    explicit ClickWndAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            fStop = true;
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Esc")} : QStringList();
    }
};

QAccessibleInterface* clickWndFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TClickWnd") && object && object->isWidgetType())
        return new ClickWndAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TClickWnd::TClickWnd(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_picture(picture)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(clickWndFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAccessibleName(QStringLiteral("Cancel the run"));
    setObjectName(QStringLiteral("ClickWnd"));
    setFixedSize(Size, Size);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128)); // navy, under the picture
    setPalette(pal);
    setAutoFillBackground(true);
    // Only the picture's own shape takes clicks and shows: no square around a rounded button.
    if (!m_picture.isNull() && m_picture.hasAlphaChannel())
        setMask(m_picture.scaled(Size, Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).mask());
}

void TClickWnd::mousePressEvent(QMouseEvent* event)
{
    fStop = true;
    event->accept();
}

void TClickWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        fStop = true;
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TClickWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawPixmap(rect(), m_picture);
    if (!hasFocus())
        return;
    // The focus shows as the picture buttons show it: a dotted frame, light on the dark picture,
    // so that the keyboard user sees where Esc goes.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
}

void TClickWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TClickWnd::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
