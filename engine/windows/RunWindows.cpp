#include "engine/windows/RunWindows.h"

#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/PasswordDialog.h"
#include "foundation/windows/WidgetUserInterface.h"

#include <QLabel>
#include <QPointer>

void InstallRunWindows(WidgetUserInterface& ui, QWidget* owner)
{
    WidgetUserInterface::Handlers& h = ui.handlers();
    QPointer<QWidget> parent(owner);
    h.checkDialog = [](UserInterface::CheckRequest& request) { return ExecCheckDialog(request); };
    h.interruption = [](const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint) {
        return ExecInterruptionDialog(pair, mode, hint);
    };
    h.loginPrompt = [](const QString& remote, QString& userName, QString& password) {
        return ExecPasswordDialog(remote, userName, password);
    };
    h.openCopyWindow = [parent](cWorkMode mode, bool visible) {
        delete CopyWnd;
        CopyWnd = new TCopyWnd(parent.data());
        CopyWnd->WorkMode = mode;
        if (visible)
            CopyWnd->show();
    };
    h.setCopyWindowPair = [](const UserInterface::PairTexts& pair) {
        if (CopyWnd)
            CopyWnd->SetPair(pair);
    };
    h.enableCopyInterruption = [] {
        if (CopyWnd)
            CopyWnd->EnableInterruption();
    };
    h.setCopyWindowNote = [](const QString& text) {
        if (CopyWnd)
            CopyWnd->RedLbl->setText(text);
    };
    h.copyWindowRate = []() -> QString { return CopyWnd ? CopyWnd->Rate2Lbl->text() : QString(); };
    h.closeCopyWindow = [] {
        delete CopyWnd;
        CopyWnd = nullptr;
    };
    h.copyTimerBlocked = [](bool blocked) {
        if (CopyWnd)
            CopyWnd->TimerBlocked = blocked;
    };
}
