/*
 * Keeps the global sound player: the file-level host player serves unless a test set another. The
 * host player runs paplay or aplay on the file through the process launcher, and waits only when
 * the call is synchronous.
 */
#include "foundation/SoundPlayer.h"

#include "platform/ProcessLauncher.h"

namespace {
HostSoundPlayer hostPlayer;
SoundPlayer* current = nullptr;
} // namespace

SoundPlayer& SoundPlayer::instance()
{
    return current ? *current : hostPlayer;
}

void SoundPlayer::setInstance(SoundPlayer* player)
{
    current = player;
}

void HostSoundPlayer::play(const QString& hostPath, bool synchronous)
{
    // Looked up once for the program's life, so a player installed later goes unnoticed; empty
    // when neither exists, and then play does nothing.
    static const QString program = [] {
        const QString paplay = ProcessLauncher::findExecutable(QStringLiteral("paplay"));
        return paplay.isEmpty() ? ProcessLauncher::findExecutable(QStringLiteral("aplay")) : paplay;
    }();
    if (program.isEmpty())
        return;
    // The path is absolute, so it can never be taken for an option.
    const QStringList arguments{hostPath};
    ProcessLauncher& launcher = ProcessLauncher::instance();
    if (synchronous) {
        int exitCode = 0;
        (void)launcher.run(program, arguments, QString(), SynchronousTimeoutMs, exitCode);
    } else {
        (void)launcher.start(program, arguments);
    }
}

RecordingSoundPlayer::~RecordingSoundPlayer()
{
    // Only a recorder still in use restores the host player; a player set after it stays.
    if (&instance() == this)
        setInstance(nullptr);
}
