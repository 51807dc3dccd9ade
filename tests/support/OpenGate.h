#pragma once

#include <QString>

#include <functional>

// Holds an opening of a file by any process until the test lets it go on (a permission event of
// fanotify, which needs the administrator's rights): a program that opens the file waits there,
// at a known point, while the test changes the trees or ends the program. Watching reads instead,
// it holds a read of a file, which the test may refuse: the reader's read then fails.
class OpenGate
{
public:
    enum class Watch
    {
        Openings,
        Reads
    };
    // Watches the file `hostPath`, or every file directly in it where it is a folder (a file made
    // there is opened too).
    explicit OpenGate(const QString& hostPath, Watch watch = Watch::Openings);
    ~OpenGate() { release(); }
    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    bool armed() const { return m_fd >= 0; }
    // Waits up to a minute for an opening of a file whose name `held` accepts (any, without it);
    // the openings of other files go on at once. The opener then waits for release.
    bool waitForOpening(const std::function<bool(const QString& name)>& held = {});
    // Lets the opening waited for go on, and every later one.
    void release();
    // Refuses the opening or read waited for (it fails with EPERM), and lets every later one go on.
    void deny();

private:
    void answer(unsigned response);

    int m_fd = -1;
    int m_opening = -1;
};
