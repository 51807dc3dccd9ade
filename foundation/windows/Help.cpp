#include "foundation/windows/Help.h"

#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramInfo.h"
#include "platform/WinError.h"

#include <QFileInfo>

namespace {

const QString ManualName = QStringLiteral("Dorvan7.html");

void errorBox(const QString& text)
{
    UserInterface::MessageRequest request;
    request.caption = ApplicationTitle();
    request.text = text;
    request.kind = UserInterface::MessageKind::Error;
    request.buttons = UserInterface::Ok;
    UserInterface::instance().messageBox(request);
}

// The manual as the user knows it: in the program's folder, in Windows form.
QString manualShownPath()
{
    const QString folder = ProgramInfo::folderWindowsPath();
    return folder.isEmpty() ? ManualHostPath() : folder + ManualName;
}

} // namespace

QString ManualHostPath()
{
    return ProgramInfo::folderHostPath() + u'/' + ManualName;
}

QUrl ManualUrl(const QString& Topic)
{
    QUrl url = QUrl::fromLocalFile(ManualHostPath());
    if (!Topic.isEmpty())
        url.setFragment(Topic);
    return url;
}

void ShowHelp(const QString& Topic)
{
    if (!QFileInfo(ManualHostPath()).isFile()) {
        // Where it was looked for and what to do about it, not only that it failed.
        errorBox(QStringLiteral("Cannot find the manual...\r\r  %1\r\r... in the program directory. Please copy the "
                                "manual there.")
                     .arg(manualShownPath()));
        return;
    }
    // The topic is only the URL's fragment: the opener gets the URL as its one argument.
    quint32 code = ProcessLauncher::instance().openDocument(ManualUrl(Topic).toString(QUrl::FullyEncoded));
    if (code == WinError::Success)
        return;
    // The opener ran but nothing took the manual.
    if (code == ProcessLauncher::NoAssociation)
        code = WinError::NoAssociation;
    // The shell's box without a Help button: help is what failed.
    errorBox(CannotOpenFileText(manualShownPath(), code));
}

void ShowWebPage(const QString& Page)
{
    if (ProcessLauncher::instance().openDocument(QStringLiteral("http://") + Page) != 0)
        errorBox(
            QStringLiteral("Cannot start a browser.\r\rPlease make sure that one is set up properly on your system."));
}
