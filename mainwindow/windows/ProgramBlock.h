#pragma once

#include <QApplication>

#include <functional>
#include <vector>

class TMainFrm;
class WidgetUserInterface;

// The application object of the program: an exception that escapes an event handler is
// reported and the message loop goes on.
class TDorvanApplication : public QApplication
{
public:
    TDorvanApplication(int& argc, char** argv);
    ~TDorvanApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the windows of a later subsystem (the preview, the configuration dialogs) into the
// main window and the user-interface seam once both exist.
using WindowInstaller = std::function<void(TMainFrm&, WidgetUserInterface&)>;

// Installs every window of the program into the main window and the user-interface seam: the
// run's windows, the reporting windows and those of `installers`; and the keyboard's rule for
// the groups of radio buttons in all of them (KeepRadioTabStopsOnChecked).
void InstallProgramWindows(TMainFrm& frm, WidgetUserInterface& ui, const std::vector<WindowInstaller>& installers);

// The program block: start-up, the message loop and shutdown, in their order. Returns the
// process's exit status: 0, or the status a run or a failed mute start asked for; 2 when the
// block itself failed (after its error box).
int RunProgramBlock(QApplication& app, const std::vector<WindowInstaller>& installers = {});
