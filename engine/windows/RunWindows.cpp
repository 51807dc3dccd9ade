/*
 * Connects the engine's run-time windows to the user-interface seam in two ways. listRunWindows
 * adds named entries to the WindowCatalogue; each one opens a window through the seam with made-up
 * sample data, just as a run would. InstallRunWindows fills the WidgetUserInterface handlers so
 * those seam calls open the real dialogs and drive the global CopyWnd. Because the catalogue
 * entries call the seam, they show the windows only after the handlers are installed. Every
 * copy-window handler except opening does nothing when no copy window exists.
 */
#include "engine/windows/RunWindows.h"

#include "engine/CheckDialogs.h"
#include "engine/windows/CheckDialog.h"
#include "engine/windows/CopyWindow.h"
#include "engine/windows/InterruptionDialog.h"
#include "engine/windows/KeyDlg.h"
#include "engine/windows/PasswordDialog.h"
#include "foundation/Parameters.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowCatalogue.h"

#include <QLabel>
#include <QPointer>

namespace {

// The two sides differ in folder, size, date and time but share the file name, so every label of
// both sides has something distinct to show.
UserInterface::PairTexts samplePair()
{
    UserInterface::PairTexts t;
    t.fromDir = QStringLiteral("S:\\Documents\\Projects\\Annual accounts 2026\\Drafts\\");
    t.fromFile = QStringLiteral("Balance sheet with notes for the auditors.xlsx");
    t.fromSize = QStringLiteral("12,345,678");
    t.fromDate = QStringLiteral("12/14/2026");
    t.fromTime = QStringLiteral("11:42:07");
    t.toDir = QStringLiteral("D:\\Backup\\Documents\\Projects\\Annual accounts 2026\\Drafts\\");
    t.toFile = t.fromFile;
    t.toSize = QStringLiteral("12,301,004");
    t.toDate = QStringLiteral("12/13/2026");
    t.toTime = QStringLiteral("17:03:55");
    return t;
}

// The windows a run shows, each opened through the user-interface seam as the run opens it.
void listRunWindows()
{
    const QStringList lines = {
        QStringLiteral("Projects\\Annual accounts 2026\\Balance sheet with notes for the auditors.xlsx"),
        QStringLiteral("Photos\\Holiday 2026\\IMG_0001.JPG")};
    // One catalogue entry for each check kind, each with its matching explanatory text and the
    // same two sample lines.
    const std::pair<CheckKind, QString> checks[] = {
        {CheckKind::PathTooLong, QStringLiteral("Path Too Long")},
        {CheckKind::DoubleModifications, QStringLiteral("Double Modifications")},
        {CheckKind::SizeDifferences, QStringLiteral("Size Differences")}};
    for (const auto& [kind, name] : checks) {
        WindowCatalogue::add(name, [kind = kind, lines](QWidget*) {
            const QString info = kind == CheckKind::PathTooLong           ? PathTooLongInfo()
                                 : kind == CheckKind::DoubleModifications ? DoubleModificationsInfo(Parameters)
                                                                          : SizeDifferencesInfo(Parameters);
            ShowCheckDialog(Parameters, kind, info, lines);
        });
    }
    for (const cWorkMode mode : {wmCopy, wmVerify}) {
        const QString kind = mode == wmCopy ? QStringLiteral("Copying") : QStringLiteral("Verifying");
        WindowCatalogue::add(QStringLiteral("Interruption while ") + kind, [mode](QWidget*) {
            UserInterface::instance().interruption(
                samplePair(), mode, QStringLiteral("Error 112 - There is not enough space on the disk."));
        });
        // The second closure closes the copy window. It is the only entry here that passes one,
        // because only the copy window stays open after the opening call returns.
        WindowCatalogue::add(
            kind,
            [mode](QWidget*) {
                UserInterface& ui = UserInterface::instance();
                ui.openCopyWindow(mode, true);
                ui.setCopyWindowPair(samplePair());
                ui.setCopyWindowNote(QStringLiteral("Verifying error"));
            },
            [] { UserInterface::instance().closeCopyWindow(); });
    }
    WindowCatalogue::add(QStringLiteral("Login"), [](QWidget*) {
        // The user name is preset and the password left empty, so the prompt opens with the cursor
        // in the password field.
        QString user = QStringLiteral("backup-operator");
        QString password;
        UserInterface::instance().loginPrompt(QStringLiteral("\\\\fileserver.example.org\\Departments"), user,
                                              password);
    });
    WindowCatalogue::add(QStringLiteral("Key"), [](QWidget*) {
        QString key;
        TKeyDlgPrompt().askKey(Parameters, 256, key);
    });
}

} // namespace

void InstallRunWindows(WidgetUserInterface& ui, QWidget* owner)
{
    listRunWindows();
    WidgetUserInterface::Handlers& h = ui.handlers();
    // QPointer turns into null if the owner is destroyed, so a later openCopyWindow creates a
    // window without a parent instead of using a dangling pointer.
    QPointer<QWidget> parent(owner);
    h.checkDialog = [](UserInterface::CheckRequest& request) { return ExecCheckDialog(request); };
    h.interruption = [](const UserInterface::PairTexts& pair, cWorkMode mode, const QString& hint) {
        return ExecInterruptionDialog(pair, mode, hint);
    };
    h.loginPrompt = [](const QString& remote, QString& userName, QString& password) {
        return ExecPasswordDialog(remote, userName, password);
    };
    h.openCopyWindow = [parent](cWorkMode mode, bool visible) {
        // The previous copy window is deleted before a new one is made, so through these handlers
        // at most one exists at a time.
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
    // Reads the rate back from the window's label. It is empty when no copy window exists.
    h.copyWindowRate = []() -> QString { return CopyWnd ? CopyWnd->Rate2Lbl->text() : QString(); };
    // Deleting null is harmless, so closing twice in a row is fine; the reset keeps the other
    // handlers from touching a deleted window.
    h.closeCopyWindow = [] {
        delete CopyWnd;
        CopyWnd = nullptr;
    };
    h.copyTimerBlocked = [](bool blocked) {
        if (CopyWnd)
            CopyWnd->TimerBlocked = blocked;
    };
}
