#include "foundation/windows/Help.h"

#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramInfo.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

std::function<bool(const QUrl& url)> HelpUrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

namespace {

UserInterface::Button box(const QString& text, unsigned buttons)
{
    UserInterface::MessageRequest request;
    request.caption = ApplicationTitle();
    request.text = text;
    request.kind = UserInterface::MessageKind::Error;
    request.buttons = buttons;
    return UserInterface::instance().messageBox(request);
}

// The manual as the user knows it: in the program's folder, in Windows form.
QString manualShownPath()
{
    const QString folder = ProgramInfo::folderWindowsPath();
    return folder.isEmpty() ? ManualHostPath() : folder + QStringLiteral("Dorvan7.html");
}

} // namespace

QString ManualHostPath()
{
    return ProgramInfo::folderHostPath() + QStringLiteral("/Dorvan7.html");
}

QString ManualUrl(const QString& Topic)
{
    QUrl url = QUrl::fromLocalFile(ManualHostPath());
    if (!Topic.isEmpty())
        url.setFragment(Topic);
    return url.toString(QUrl::FullyEncoded);
}

void ShowHelp(const QString& Topic)
{
    if (!QFileInfo(ManualHostPath()).isFile()) {
        box(QStringLiteral("Cannot find the manual...\r\r  %1\r\r... in the program directory. Please copy the "
                           "manual there.")
                .arg(manualShownPath()),
            UserInterface::Ok);
        return;
    }
    // The topic travels inside the URL's fragment; nothing is ever read by a shell.
    if (HelpUrlOpener && HelpUrlOpener(QUrl(ManualUrl(Topic), QUrl::StrictMode)))
        return;
    box(QStringLiteral("Cannot open file\r\r  \"%1\":\r\rNo program is set up on this desktop to show it.")
            .arg(manualShownPath()),
        UserInterface::Ok);
}

void ShowWebPage(const QString& Page)
{
    if (ProcessLauncher::instance().openDocument(QStringLiteral("http://") + Page) != 0)
        box(QStringLiteral("Cannot start a browser.\r\rPlease make sure that one is set up properly on your system."),
            UserInterface::Ok);
}
