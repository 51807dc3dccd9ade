#pragma once

#include <QString>

class cParameters;

// What the tests of the real program share about its runs.
namespace QuietRun {
// Sets the profile `p` to leave a run nothing to ask: no preview, a summary only after errors,
// no percentage, no label check, no check dialogs, no problem or event boxes; its log is
// appended to the host file `logHost`, without a daily file or a limit.
void setUp(cParameters& p, const QString& logHost);
// The text of the log file `logHost` (UTF-16LE after its byte-order mark); empty when it is
// missing.
QString readLog(const QString& logHost);
} // namespace QuietRun
