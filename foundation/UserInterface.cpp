/*
 * Keeps the process-wide UserInterface. If no implementation is registered, a built-in one answers
 * each message box with its default button and prints the caption and text to stderr. The static
 * helpers all go through instance(), so they follow whatever implementation is registered at the
 * moment they are called.
 */
#include "foundation/UserInterface.h"

#include "foundation/Problems.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Without a registered interface: answer with the default button and leave a trace.
class StderrUserInterface final : public UserInterface
{
public:
    Button messageBox(const MessageRequest& request) override
    {
        const Button answer = defaultAnswer(request);
        // The copy turns "\r" line breaks into "\n" for the terminal; the request itself is not
        // changed.
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(request.caption),
                     qUtf8Printable(QString(request.text).replace(u'\r', u'\n')));
        return answer;
    }
    void timedError(const QString& caption, const QStringList& lines) override
    {
        std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(lines.join(u'\n')));
    }
};

StderrUserInterface defaultUi;
UserInterface* current = nullptr;

} // namespace

UserInterface& UserInterface::instance()
{
    return current ? *current : defaultUi;
}

void UserInterface::setInstance(UserInterface* ui)
{
    current = ui;
}

UserInterface::Button UserInterface::defaultAnswer(const MessageRequest& request)
{
    if (request.defaultButton != NoButton)
        return request.defaultButton;
    // Without a default button, the first button of the set in this order of preference answers.
    // An empty set answers Ok.
    for (Button b : {Yes, Ok, Retry, Ignore, All, YesToAll, No, Cancel, Abort, NoToAll}) {
        if (request.buttons & b)
            return b;
    }
    return Ok;
}

qint32 UserInterface::askProblem(const QString& key, const cValues& values, quint32 code)
{
    UserInterface& ui = instance();
    ui.setCancelHintVisible(false);
    const qint32 answer = ShowProblem(key, values, code);
    ui.setCancelHintVisible(true);
    return answer;
}

void UserInterface::pumpEvents(bool force)
{
    static QElapsedTimer since;
    // The first call always runs, since the timer has not started yet. Later calls wait 30 ms
    // unless forced.
    if (!force && since.isValid() && since.elapsed() < 30)
        return;
    instance().processEvents();
    since.start();
}
