#include "mainwindow/windows/ProgramBlock.h"

#include "engine/KeyAcquisition.h"
#include "engine/windows/KeyDlg.h"
#include "engine/windows/RunWindows.h"
#include "foundation/CommandLine.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/windows/DropDownAccessible.h"
#include "foundation/windows/RadioTabStop.h"
#include "foundation/windows/WidgetUserInterface.h"
#include "foundation/windows/WindowPlacement.h"
#include "mainwindow/ProgramLife.h"
#include "mainwindow/TerminationSignal.h"
#include "mainwindow/windows/MainFrm.h"
#include "mainwindow/windows/Pictures.h"
#include "mainwindow/windows/ReportWindows.h"
#include "mainwindow/windows/Timed2Dlg.h"

#include <QFile>
#include <QLabel>

#include <memory>

#include <dlfcn.h>

namespace {

// For the program's end-to-end test: once the first-show actions are done, the window's
// caption, whether it is visible and whether it has the program's icon are written to the file
// this variable names.
void reportStartup(const TMainFrm& frm)
{
    const QString path = qEnvironmentVariable("DORVAN_TEST_STATUS_FILE");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((frm.windowTitle() + QStringLiteral("\nvisible=%1\nicon=%2\n")
                                         .arg(frm.isVisible() ? 1 : 0)
                                         .arg(frm.windowIcon().availableSizes().contains(QSize(256, 256)) ? 1 : 0))
                    .toUtf8());
}

// For the program's end-to-end tests, which hold the program at a known state: every modal
// window that opens adds a line "shown=" and its object name to the same file.
class ModalWindowReporter : public QObject
{
public:
    ModalWindowReporter() : m_path(qEnvironmentVariable("DORVAN_TEST_STATUS_FILE"))
    {
        if (!m_path.isEmpty())
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            QFile f(m_path);
            if (widget->isWindow() && widget->isModal() && f.open(QIODevice::WriteOnly | QIODevice::Append))
                f.write(QStringLiteral("shown=%1\n").arg(widget->objectName()).toUtf8());
        }
        return false;
    }

private:
    QString m_path;
};

// At its end Qt's font database destroys fontconfig's current configuration, and asking for
// that configuration loads it whole (a hundred files read and parsed) when nothing had loaded
// it: a mute run draws no text and would pay for it at exit. An empty configuration made current
// in its place is all there is to destroy then; where fonts were loaded, making it current
// releases theirs.
void releaseFontConfiguration()
{
    using Create = void* (*)();
    using SetCurrent = int (*)(void*);
    using Destroy = void (*)(void*);
    const auto create = reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "FcConfigCreate"));
    const auto setCurrent = reinterpret_cast<SetCurrent>(dlsym(RTLD_DEFAULT, "FcConfigSetCurrent"));
    const auto destroy = reinterpret_cast<Destroy>(dlsym(RTLD_DEFAULT, "FcConfigDestroy"));
    if (!create || !setCurrent || !destroy)
        return;
    if (void* empty = create()) {
        // The current configuration holds its own reference.
        (void)setCurrent(empty);
        destroy(empty);
    }
}

// The program's icon is drawn once the main window has opened its file and armed the file's
// run: a run after opening starts 500 ms after the opening, and the drawing takes its share of
// that wait instead of adding to it. A window that shows before (a box about the file) gets it
// first.
class ApplicationIconSetter : public QObject
{
public:
    ApplicationIconSetter() { qApp->installEventFilter(this); }
    void set()
    {
        if (m_done)
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        QApplication::setWindowIcon(Pictures::ApplicationIcon());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window's show event comes before the window is mapped, so it shows with the icon.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            set();
        return false;
    }

private:
    bool m_done = false;
};

void showBlockError(const QString& message)
{
    TTimed2Dlg dlg;
    dlg.Line1Lbl->setText(QStringLiteral("Error in main block:"));
    dlg.Line2Lbl->setText(message);
    dlg.exec();
    QCoreApplication::processEvents();
}

} // namespace

TDorvanApplication::TDorvanApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TDorvanApplication::~TDorvanApplication()
{
    releaseFontConfiguration();
}

bool TDorvanApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MakeMessage(e, QString::fromLatin1(receiver ? receiver->metaObject()->className() : "QObject"));
    }
    return false;
}

void InstallProgramWindows(TMainFrm& frm, WidgetUserInterface& ui, const std::vector<WindowInstaller>& installers)
{
    KeepRadioTabStopsOnChecked();
    ReadDropDownsByName();
    InstallRunWindows(ui, &frm);
    InstallReportWindows(ui);
    for (const WindowInstaller& install : installers)
        install(frm, ui);
}

int RunProgramBlock(QApplication& app, const std::vector<WindowInstaller>& installers)
{
    WidgetUserInterface ui;
    ApplicationIconSetter applicationIcon;
    ModalWindowReporter modalWindows;
    int exitCode = 0;
    try {
        MuteMode = HasSwitchParameter(QStringLiteral("/mute"));
        SetApplicationTitle(QStringLiteral("Dorvan 7"));
        // No application display name: Qt would append it with " — " to every title that
        // lacks it (file dialogs, "New File"), while the program writes its own captions with
        // " - " and the titles the windows are meant to have.
        // The loop ends when the main window has closed, not when the last visible window goes:
        // the window may be hidden in the tray, or never shown at all in mute mode.
        app.setQuitOnLastWindowClosed(false);
        // From here on a request to end the program (SIGTERM, SIGINT, SIGHUP) no longer kills it:
        // one that comes during start-up is taken once the main window listens.
        TerminationSignal termination;

        StartProgramSettings();

        // The windows a run asks through the seam: the key prompt, the engine's run-time windows
        // (check dialogs, interruption, login, copy window) and the reporting windows.
        TKeyDlgPrompt keyPrompt;
        SetKeyPrompt(&keyPrompt);
        struct KeyPromptRelease
        {
            ~KeyPromptRelease() { SetKeyPrompt(nullptr); }
        } keyPromptRelease;

        auto frm = std::make_unique<TMainFrm>(&ui);
        MainFrm = frm.get();
        InstallProgramWindows(*frm, ui, installers);
        // The path-too-long dialog belongs to the run's check dialogs, which create it.
        QObject::connect(frm.get(), &TMainFrm::closed, &app, [](int code) { QCoreApplication::exit(code); });
        QObject::connect(frm.get(), &TMainFrm::exitRequested, &app, [](int code) { QCoreApplication::exit(code); });
        QObject::connect(frm.get(), &TMainFrm::startedUp, frm.get(), [f = frm.get()] { reportStartup(*f); });
        QObject::connect(&termination, &TerminationSignal::requested, frm.get(), &TMainFrm::TerminationRequested);
        termination.listen();

        applicationIcon.set();

        ReadWindowSections();
        if (!MuteMode) {
            PlaceWindow(frm.get(), Parameters.MainPos, false);
            frm->show();
        } else if (frm->MuteWithoutTray()) {
            // Without a tray a mute program could be neither seen nor ended: it shows itself
            // minimised instead.
            frm->showMinimized();
        }

        exitCode = app.exec();

        if (!MuteMode)
            UnplaceWindow(frm.get(), Parameters.MainPos, false);
        WriteWindowSections();
        frm.reset();
        EndProgramSettings();
    } catch (const std::exception& e) {
        // The remaining steps are skipped: nothing is written that might be wrong.
        showBlockError(QString::fromLocal8Bit(e.what()));
        return 2;
    }
    return exitCode;
}
