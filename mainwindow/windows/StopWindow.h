#pragma once

#include <QPixmap>
#include <QWidget>

// The stop window of a run (`TClickWnd`): a borderless window the size of the Go button that
// lies over it while a run goes on and looks like the pressed button. A click on it, or Esc
// while it has the focus, asks the run to stop (`fStop`). The run command creates it, shows it
// without waiting and releases it after the run. Assistive technology sees a button that
// cancels the run.
class TClickWnd : public QWidget
{
    Q_OBJECT
public:
    // `picture`: what it shows (the Go button's pressed picture).
    explicit TClickWnd(const QPixmap& picture, QWidget* parent = nullptr);

    static constexpr int Size = 105;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPixmap m_picture;
};
