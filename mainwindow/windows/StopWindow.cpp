#include "mainwindow/windows/StopWindow.h"

#include "foundation/RunState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TClickWnd::TClickWnd(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture)
{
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
}
