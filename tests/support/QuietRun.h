#pragma once

#include <QString>

class cParameters;
class QProcess;

// What the tests of the real program share about its runs.
namespace QuietRun {
// Sets the profile `p` to leave a run nothing to ask: no preview, a summary only after errors,
// no percentage, no label check, no check dialogs, no problem or event boxes; its log is
// appended to the host file `logHost`, without a daily file or a limit.
void setUp(cParameters& p, const QString& logHost);
// Sets the profile `p` as setUp does, to synchronise S:\ with D:\ by the snapshot (one-sided
// files looked up in it), both sides' folders made, double modifications skipped, the newer
// version for size differences, nothing to the recycle bin, run on opening and exit.
void setUpSynchronisation(cParameters& p, const QString& logHost);
// Waits up to a minute for the program to end: its exit status, -1 when it did not end (it is
// killed then), -2 when it crashed.
int waitForEnd(QProcess& program);
// The text of the log file `logHost` (UTF-16LE after its byte-order mark); empty when it is
// missing.
QString readLog(const QString& logHost);
// The record of the last run in that log.
QString lastRecord(const QString& logHost);
} // namespace QuietRun
