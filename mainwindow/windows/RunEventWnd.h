#pragma once

#include "foundation/Parameters.h"
#include "foundation/UserInterface.h"

#include <QPointer>
#include <QWidget>

class QTextEdit;

// A window that shows a run's run-started or run-finished message file, rich text or plain
// text, without waiting (globals `RunStartedWnd` and `RunFinishedWnd`). At most one of each kind
// exists; it lives until the next event of its kind, the next run or the main window's end
// releases it. Closing it (Esc, the title bar) only hides it.
class TRunEventWnd : public QWidget
{
    Q_OBJECT
public:
    // FormCreate.
    explicit TRunEventWnd(QWidget* parent = nullptr);
    // FormDestroy: clears whichever global refers to this window.
    ~TRunEventWnd() override;

    QTextEdit* MessageMmo = nullptr;
    // Centre on the screen with the stored size instead of restoring the stored position.
    bool Centered = false;
    // The message file (Windows path, variables resolved).
    QString FileName;
    QString MyHelpContext;

    // Esc: only closes.
    void CloseBtnClick();

    static constexpr int DefaultClientWidth = 292;
    static constexpr int DefaultClientHeight = 266;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void FormHide();
    // The stored position of this window's kind, by which global holds it; nullptr for neither.
    cWindowPos* storedPos() const;
    void loadMessageFile();
};

extern QPointer<TRunEventWnd> RunStartedWnd;
extern QPointer<TRunEventWnd> RunFinishedWnd;

// The global of a kind.
QPointer<TRunEventWnd>& RunEventWnd(UserInterface::RunEvent which);
// Creates the window of a kind (the previous one of that kind released first), sets `Centered`
// and `FileName` and shows it without waiting. The window is released with the main window.
void ShowRunEventWnd(UserInterface::RunEvent which, bool centered, const QString& fileName);
// Releases the window of a kind when one exists; a visible one stores its position first.
void ReleaseRunEventWnd(UserInterface::RunEvent which);
// Gives the window of a kind the focus when it exists and is visible (after the event's sound).
void FocusRunEventWnd(UserInterface::RunEvent which);
