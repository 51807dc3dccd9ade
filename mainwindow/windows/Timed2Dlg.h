#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// The box that reports an error of the program block: two lines and a count-down from ten
// minutes, after which it closes itself. Its creator fills Line1Lbl and Line2Lbl.
class TTimed2Dlg : public QDialog
{
    Q_OBJECT
public:
    explicit TTimed2Dlg(QWidget* parent = nullptr);

    QLabel* Line1Lbl = nullptr;
    QLabel* Line2Lbl = nullptr;
    QLabel* CountLbl = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer Timer;
    qint32 Count = 600;

    // One tick of the count-down (the timer's handler).
    void TimerTimer();
    // "mm:ss" of a number of seconds.
    static QString FormatCount(qint32 seconds);

protected:
    // Centred again at the height its lines take once they are filled in.
    void showEvent(QShowEvent* event) override;
};
