#pragma once

#include "engine/CopyPipeline.h"
#include "engine/CopyTiming.h"
#include "engine/windows/PairLabels.h"
#include "foundation/UserInterface.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// The copy window of the copy and verification steps: the pair being handled, a colour bar
// that uncovers itself with the progress, the working time, the rate and the time remaining,
// and the Interruption button. Not modal; created for one step and released at its end (the
// global `CopyWnd`). Receives the copy pipeline's progress while it lives.
class TCopyWnd : public QWidget, public CopyProgress, public PairLabels
{
    Q_OBJECT

public:
    explicit TCopyWnd(QWidget* owner = nullptr);
    ~TCopyWnd() override;

    // The clock of the figures, in milliseconds; tests put in their own.
    static std::function<qint64()> Clock;

    cWorkMode WorkMode = wmCopy;
    // While set the timer counts no time and changes no text (dialogs and error handling).
    bool TimerBlocked = false;
    CopyTiming Timing;
    int w = 0, h = 0;
    QImage Bitmap;

    QLabel *CopyingLbl, *ToLbl;
    QLabel *Elapsed1Lbl, *Elapsed2Lbl, *Left1Lbl, *Left2Lbl, *Rate1Lbl, *Rate2Lbl;
    QLabel* RedLbl;
    QFrame* GrayPnl;
    QLabel* Image;
    QPushButton* InterruptBtn;
    QTimer CopyTmr;

    void ShowProgress(qint64 TotalWritten, qint64 LastWritten) override;
    // The texts of the pair; the directories and the name shortened to fit, the To label
    // showing the From name. A window that is not shown (mute mode) only keeps the pair and
    // puts it on its labels when it is shown.
    void SetPair(const UserInterface::PairTexts& pair);
    // The Interruption button enabled again and focused (the run, at every pair).
    void EnableInterruption();
    void CopyTmrTimer();
    void InterruptBtnClick();
    // The bar's colour at column x.
    static QRgb BarColor(cWorkMode mode, int x, int w);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Draws the bar's colours across the width its frame has now.
    void drawBar();
    // A larger font leaves the file name less room beside its figures: the window widens until
    // the name has the room of 28 average characters, as far as the screen allows (it never
    // narrows again). True when it widened.
    bool makeNameRoom();

    UserInterface::PairTexts m_pair; // the pair given while the window was not shown
    bool m_pairPending = false;
};

// The copy window of the current step; null between steps.
extern TCopyWnd* CopyWnd;
