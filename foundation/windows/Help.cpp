#include "foundation/windows/Help.h"

#include "foundation/Problems.h"
#include "foundation/UserInterface.h"
#include "platform/ProcessLauncher.h"
#include "platform/ProgramInfo.h"

#include <QFileInfo>
#include <QUrl>

QString PdfViewer;

namespace {

const QString NoViewer = QStringLiteral("Cannot find a PDF viewer");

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
    return folder.isEmpty() ? ManualHostPath() : folder + QStringLiteral("Dorvan7.pdf");
}

} // namespace

QString ManualHostPath()
{
    return ProgramInfo::folderHostPath() + QStringLiteral("/Dorvan7.pdf");
}

QString ManualUrl(const QString& Topic)
{
    QUrl url = QUrl::fromLocalFile(ManualHostPath());
    url.setFragment(QStringLiteral("nameddest=") + Topic);
    return url.toString(QUrl::FullyEncoded);
}

void InitHelp()
{
    PdfViewer = ProcessLauncher::findExecutable(QStringLiteral("xdg-open"));
    if (!PdfViewer.isEmpty())
        return;
    const QString text = QStringLiteral("%1.\r\rThe manual will now open. Please search for \"%1\". You'll find this "
                                        "text in the clipboard straightaway.")
                             .arg(NoViewer);
    if (box(text, UserInterface::Ok | UserInterface::Cancel) == UserInterface::Ok) {
        UserInterface::instance().setClipboardText(NoViewer);
        (void)ProcessLauncher::instance().openDocument(ManualHostPath());
    }
}

void ShowHelp(const QString& Topic)
{
    if (PdfViewer.isEmpty())
        InitHelp();
    if (PdfViewer.isEmpty())
        return;
    if (!QFileInfo(ManualHostPath()).isFile()) {
        box(QStringLiteral("Cannot find the manual...\r\r  %1\r\r... in the program directory. Please copy the "
                           "manual there.")
                .arg(manualShownPath()),
            UserInterface::Ok);
        return;
    }
    // The topic travels inside the one URL argument; nothing is ever read by a shell.
    const quint32 rc = ProcessLauncher::instance().start(PdfViewer, {ManualUrl(Topic)});
    if (rc == 0)
        return;
    const QString text = QStringLiteral("Cannot start the PDF viewer...\r\r  %1\r\r... for this reason:\r\r  %2\r\r\r"
                                        "Please open the manual...\r\r  %3\r\r... by hand and search for \"%4\". "
                                        "You'll find this text in the clipboard straightaway.")
                             .arg(PdfViewer, GetErrorMessage(rc), manualShownPath(), NoViewer);
    if (box(text, UserInterface::Ok | UserInterface::Cancel) == UserInterface::Ok)
        UserInterface::instance().setClipboardText(NoViewer);
}

void ShowWebPage(const QString& Page)
{
    if (ProcessLauncher::instance().openDocument(QStringLiteral("http://") + Page) != 0)
        box(QStringLiteral("Cannot start a browser.\r\rPlease make sure that one is set up properly on your system."),
            UserInterface::Ok);
}
