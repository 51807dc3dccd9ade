#include "mainwindow/TerminationSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction oldActions[std::size(Signals)];

extern "C" void onSignal(int)
{
    // Only async-signal-safe calls here: one byte into the pipe; a full pipe already says it.
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::readPipe);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigset_t set;
    sigemptyset(&set);
    for (size_t i = 0; i < std::size(Signals); ++i) {
        ::sigaction(Signals[i], nullptr, &oldActions[i]);
        // A hang-up or an interrupt ignored from the start stays ignored: the program was
        // started to outlive its terminal (nohup) or as a shell's job in the background.
        if (Signals[i] != SIGTERM && oldActions[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(Signals[i], &sa, nullptr);
        sigaddset(&set, Signals[i]);
    }
    // A signal that came while it was blocked is handled right here.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TerminationSignal::listen()
{
    if (m_notifier)
        m_notifier->setEnabled(true);
}

TerminationSignal::~TerminationSignal()
{
    if (pipeFds[0] < 0)
        return;
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &oldActions[i], nullptr);
    delete m_notifier;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignal::readPipe()
{
    char buffer[16];
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
    emit requested();
}
