#include "engine/windows/RunWindows.h"

#include "engine/Candidates.h"
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/PasswordDialog.h"
#include "foundation/Problems.h"
#include "foundation/windows/WidgetUserInterface.h"

#include <QLabel>
#include <QPointer>

namespace {

// Until the preview list is part of the program, a run that asks for its preview shows what
// it is about to do and goes on only when the user confirms it: the actions are never carried
// out unseen.
bool ConfirmWithoutPreview(UserInterface& ui)
{
    qint32 forward = 0, backward = 0, remove = 0, skip = 0;
    for (int i = 0; i < Candidates.Count(); ++i) {
        const quint16 flags = Candidates[i]->Flags;
        forward += (flags & cfForward) ? 1 : 0;
        backward += (flags & cfBackward) ? 1 : 0;
        remove += (flags & cfDelete) ? 1 : 0;
        skip += (flags & cfSkip) ? 1 : 0;
    }
    UserInterface::MessageRequest request;
    request.caption = RunCaption();
    request.kind = UserInterface::MessageKind::Confirmation;
    request.buttons = UserInterface::Yes | UserInterface::No;
    request.defaultButton = UserInterface::Yes;
    request.text = QStringLiteral("This version shows no preview list.\r\r"
                                  "Files to copy forward: %1\rFiles to copy backward: %2\r"
                                  "Files to delete: %3\rFiles to skip: %4\r\rCarry out the run?")
                       .arg(forward)
                       .arg(backward)
                       .arg(remove)
                       .arg(skip);
    return ui.messageBox(request) == UserInterface::Yes;
}

} // namespace

void InstallRunWindows(WidgetUserInterface& ui, QWidget* owner)
{
    WidgetUserInterface::Handlers& h = ui.handlers();
    QPointer<QWidget> parent(owner);
    h.showPreview = [&ui] { return ConfirmWithoutPreview(ui); };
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
