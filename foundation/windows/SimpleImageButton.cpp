#include "foundation/windows/SimpleImageButton.h"

#include <QMouseEvent>

TSimpleImageButton::TSimpleImageButton(QWidget* AOwner) : QLabel(AOwner) {}

void TSimpleImageButton::mousePressEvent(QMouseEvent* event)
{
    if (!FPicturePressed.isNull())
        setPixmap(FPicturePressed);
    m_pressed = event->button() == Qt::LeftButton;
    emit mouseDown();
    QLabel::mousePressEvent(event);
}

void TSimpleImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FPictureUnpressed.isNull())
        setPixmap(FPictureUnpressed);
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    emit mouseUp();
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
