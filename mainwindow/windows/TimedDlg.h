#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPushButton;

// The error box that counts down 30 seconds and closes itself, so that an unattended run never
// waits for the user (global `TimedDlg`). Three lines: what failed, the object concerned (bold)
// and the error message. One instance per message; its caller shows it modally and releases it.
// While it exists the main window is disabled.
class TTimedDlg : public QDialog
{
    Q_OBJECT
public:
    // FormCreate: the count starts at 30, the main window's enabled state is remembered in `mfe`
    // and the main window disabled.
    explicit TTimedDlg(QWidget* parent = nullptr);
    // FormDestroy: the main window's enabled state is set back to `mfe`.
    ~TTimedDlg() override;

    QLabel* Line1Lbl = nullptr;
    QLabel* Line2Lbl = nullptr;
    QLabel* Line3Lbl = nullptr;
    QLabel* CountLbl = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer Timer;
    qint32 Count = 30;
    bool mfe = false;

    // One second of the count-down (the timer's handler); at 0 the box closes.
    void TimerTimer();

    static constexpr int ClientWidth = 768;
    static constexpr int ClientHeight = 124;

protected:
    // Centred again at the height its lines take once they are filled in.
    void showEvent(QShowEvent* event) override;
};

// The box while it is shown; nullptr otherwise.
extern QPointer<TTimedDlg> TimedDlg;

// The one pattern of every caller: the box is created into `TimedDlg`, given up to three lines
// (the second fitted to its label), the caption (an empty one keeps "Dorvan 7"), shown modally
// and released; pending events are processed afterwards.
void ShowTimedError(const QString& caption, const QStringList& lines);
