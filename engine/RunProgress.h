#pragma once

// The main window's progress bar during a run (InfoProgressBar), as the engine drives it. The
// main window implements it and registers it at start-up; until then nothing is shown. The
// detail and cancel labels go through the user-interface seam (UserInterface).
class RunProgress
{
public:
    virtual ~RunProgress() = default;

    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void setProgressVisible(bool visible) = 0;

    static RunProgress& instance();
    // Registers an implementation (not owned); nullptr restores the silent default.
    static void setInstance(RunProgress* progress);
};
