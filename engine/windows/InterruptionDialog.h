#pragma once

#include "engine/windows/PairLabels.h"
#include "foundation/UserInterface.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// The interruption dialog: what to do after a copy or verification failed. Its eight buttons
// stay disabled for the first second, so that a key pressed for the window before it cannot
// answer it. Created for one question (the global `InterruptionDlg`) and released at once.
class TInterruptionDlg : public QDialog, public PairLabels
{
    Q_OBJECT

public:
    // How long the buttons stay disabled; tests make it long and tick the timer themselves.
    static int ArmDelayMs;

    explicit TInterruptionDlg(QWidget* parent = nullptr);
    ~TInterruptionDlg() override;

    // The pair's texts (directories and name shortened to fit) and the error text.
    void Setup(const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint);
    // The first tick of the timer: the buttons enabled, Retry focused.
    void TimerTimer();
    bool Armed() const { return m_armed; }

    cWorkMode WorkMode = wmCopy;
    QString MyHelpContext = QStringLiteral("Interruption");
    QLabel *Line1Lbl, *Line3Lbl, *Line5Lbl, *HintLbl;
    QPushButton *RetryBtn, *NextFileBtn, *NextFolderBtn, *EndBtn, *DeleteBtn, *ShowDirectoryBtn, *QuitBtn, *HelpBtn;
    QTimer Timer;

    void DeleteBtnClick();
    void ShowDirectoryBtnClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UserInterface::PairTexts m_pair;
    bool m_armed = false;
};

extern TInterruptionDlg* InterruptionDlg;

// Shows the dialog modally for the seam's interruption call and returns its result, 11 to 16.
qint32 ExecInterruptionDialog(const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint);
