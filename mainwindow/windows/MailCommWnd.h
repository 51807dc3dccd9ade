#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

// The mail dialogue window (global `MailCommWnd`): the SMTP conversation of the last mailing,
// which the user can read and write to a file; it closes itself after five minutes. Created by
// each mailing, released by the next one or at the end of the program.
class TMailCommWnd : public QWidget
{
    Q_OBJECT
public:
    explicit TMailCommWnd(QWidget* parent = nullptr);
    ~TMailCommWnd() override;

    QPlainTextEdit* Mmo = nullptr;
    QFrame* BottomPnl = nullptr;
    QPushButton *WriteBtn = nullptr, *CloseBtn = nullptr;
    QLabel* CountLbl = nullptr;
    QTimer Timer;
    qint32 Count = 300;
    QString MyHelpContext;
    // How the file to write is chosen (host folder and name; a host path, empty when cancelled).
    std::function<QString(const QString& directory, const QString& fileName)> ChooseFile;

    // Appends one line of the conversation and keeps it in view.
    void Log(const QString& line);
    // One second of the count-down; at 0 the window closes.
    void TimerTimer();
    void WriteBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern QPointer<TMailCommWnd> MailCommWnd;
