#pragma once

#include <QString>
#include <QtGlobal>

// The figures of the copy window: bytes handled, working time without the blocked periods,
// and from them the rate and the time remaining. Driven by the window's one-second timer with
// the current time in milliseconds, so that it runs on any clock.
class CopyTiming
{
public:
    // Rates and remaining time are shown only after this much working time.
    static constexpr qint64 RateAfterMs = 10000;

    explicit CopyTiming(qint64 nowMs) : Ticks(nowMs) {}

    // A block of the current file is done: `TotalWritten` bytes of the file so far,
    // `LastWritten` in the block.
    void addProgress(qint64 TotalWritten, qint64 LastWritten)
    {
        RunWritten += LastWritten;
        FileWritten = TotalWritten;
    }

    // The timer's tick. While `blocked` only the time of the tick is taken; otherwise the time
    // since the last tick is added to the working time and the texts are made again, the rate
    // and remaining time from 10 seconds of working time on (`transferSize` and `doneSize` of
    // the run).
    void tick(qint64 nowMs, bool blocked, qint64 transferSize, qint64 doneSize);

    // "hh:nn:ss"; hours beyond 99 take more digits, negative spans show as 0.
    static QString formatSpan(qint64 ms);

    qint64 Ticks;
    qint64 ElapsedMs = 0;
    qint64 RunWritten = 0;
    qint64 FileWritten = 0;
    QString elapsedText, rateText, leftText;
};
