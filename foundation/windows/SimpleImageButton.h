#pragma once

#include <QLabel>
#include <QPixmap>

// An image that acts as a button: it shows `PicturePressed` while the mouse button is down on
// it and `PictureUnpressed` after; an empty picture leaves the shown one as it is. Owns copies
// of both pictures; the window that holds it owns it. It takes the keyboard focus (Space and
// Enter press it) and shows itself to assistive technology as a button with a press action,
// named by its accessible name, else its tool tip, else its text.
class TSimpleImageButton : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QPixmap PictureUnpressed READ PictureUnpressed WRITE SetPictureUnpressed)
    Q_PROPERTY(QPixmap PicturePressed READ PicturePressed WRITE SetPicturePressed)

public:
    explicit TSimpleImageButton(QWidget* AOwner = nullptr);

    QPixmap PictureUnpressed() const { return FPictureUnpressed; }
    QPixmap PicturePressed() const { return FPicturePressed; }
    void SetPictureUnpressed(const QPixmap& Value) { FPictureUnpressed = Value; }
    void SetPicturePressed(const QPixmap& Value) { FPicturePressed = Value; }

    // The press by keyboard or assistive technology: as a click of the mouse.
    void Press();
    // The name assistive technology reads.
    QString AccessibleText() const;

signals:
    void mouseDown();
    void mouseUp();
    // A press and a release of the left button on the image.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap FPictureUnpressed;
    QPixmap FPicturePressed;
    bool m_pressed = false;
};
