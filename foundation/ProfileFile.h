#pragma once

#include <QString>
#include <QStringList>

class cParameters;

// Reading and writing profiles (".dvp") and batch files (".dvb"): UTF-16LE text with a
// byte-order mark, one value a line, CR LF. `cParameters::Read` and `cParameters::Write` are the
// entry points; the functions here do the line work without any box, for them and for tests.
namespace ProfileFile {

// The program's code for a file that is not a valid profile or batch file.
constexpr quint32 InvalidFormat = 2002;

// The lines of the open profile or batch file of `p`, as `Write` stores them. Fails with a
// message when a text that must stand on one line holds a line break, or when no profile or
// batch file is open.
bool composeLines(cParameters& p, QStringList& lines, QString& error);

// Loads `lines` into `p` (which the caller has initialised as a profile or batch file by the
// first line). Returns 0 or InvalidFormat (wrong first line, a count beyond the end of the
// file, the file ends inside a block). `blocks` receives the headings found.
[[nodiscard]] quint32 parseLines(const QStringList& lines, cParameters& p, QStringList* blocks = nullptr);

// Whether the open file holds a veiled secret (then it is written owner-only).
bool holdsSecrets(const cParameters& p);

// The text of the upgrade notice for files older than version 7.
QString upgradeNotice();

} // namespace ProfileFile
