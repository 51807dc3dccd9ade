/*
 * Turns the copy window's per-tick clock readings into the elapsed, rate and remaining-time texts,
 * skipping the time spent blocked.
 */
#include "engine/CopyTiming.h"

#include <QLocale>

QString CopyTiming::formatSpan(qint64 ms)
{
    // Example: 3725000 ms gives 3725 s, shown as "01:02:05".
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CopyTiming::tick(qint64 nowMs, bool blocked, qint64 transferSize, qint64 doneSize)
{
    if (!blocked) {
        ElapsedMs += qMax<qint64>(0, nowMs - Ticks);
        elapsedText = formatSpan(ElapsedMs);
        if (ElapsedMs >= RateAfterMs) {
            // The average over the whole working time, not just the last tick.
            const double bytesPerMs = static_cast<double>(RunWritten) / static_cast<double>(ElapsedMs);
            rateText = QLocale().toString(bytesPerMs * 1000.0 / 1024.0, 'f', 1) + QStringLiteral(" kB/sec");
            if (bytesPerMs > 0.0) {
                const double leftBytes = static_cast<double>(transferSize - doneSize - FileWritten);
                // The 500 ms added makes the truncation to whole seconds round to the nearest one.
                leftText = formatSpan(static_cast<qint64>(leftBytes / bytesPerMs + 500.0));
            } else {
                leftText.clear();
            }
        }
    }
    // Taken even while blocked, so a blocked period never reaches ElapsedMs.
    Ticks = nowMs;
}
