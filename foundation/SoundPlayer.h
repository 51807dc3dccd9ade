#pragma once

#include <QList>
#include <QString>

// Plays sound files for the event and problem sounds. The instance in use is global; tests put
// a RecordingSoundPlayer in place so that nothing sounds.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // Plays the sound file `hostPath`; with `synchronous` the call returns when it has ended.
    // Failures are ignored: a sound is never worth an error.
    virtual void play(const QString& hostPath, bool synchronous) = 0;

    // The player in use: the one given to `setInstance`, else the host's.
    static SoundPlayer& instance();
    // Not owned; nullptr puts the host's player back.
    static void setInstance(SoundPlayer* player);
};

// The host's player: "paplay" when it is installed, else "aplay", started through the process
// launcher with the file as the one argument.
class HostSoundPlayer final : public SoundPlayer
{
public:
    void play(const QString& hostPath, bool synchronous) override;
    // The longest a synchronous sound may hold the program up.
    static constexpr int SynchronousTimeoutMs = 60000;
};

// A player for tests: plays nothing, records every call. Puts itself in place while it lives.
class RecordingSoundPlayer final : public SoundPlayer
{
public:
    struct Call
    {
        QString hostPath;
        bool synchronous = false;
    };
    RecordingSoundPlayer() { setInstance(this); }
    ~RecordingSoundPlayer() override;
    RecordingSoundPlayer(const RecordingSoundPlayer&) = delete;
    RecordingSoundPlayer& operator=(const RecordingSoundPlayer&) = delete;

    void play(const QString& hostPath, bool synchronous) override { calls.append({hostPath, synchronous}); }

    QList<Call> calls;
};
