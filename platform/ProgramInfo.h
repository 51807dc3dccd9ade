#pragma once

#include <QString>
#include <QStringList>

// The program's own identity: its executable, its folder, whether it runs as the portable
// program, and the parameters it was started with (numbered from 1 like the program's command
// line; number 0, the program's own path, is never looked at).
namespace ProgramInfo {

// The executable's host path, links resolved (/proc/self/exe).
QString executablePath();
// Its folder as a host path (no trailing slash) and in Windows form (trailing backslash).
QString folderHostPath();
QString folderWindowsPath();

// The program is portable when its own file name is exactly "Dorvan7portable" (case matters).
bool isPortableName(const QString& fileName);
bool isPortable();

// The parameters the program received (argv without argv[0]), less the options that the GUI
// library took for itself when the application object was made ("-style Fusion"); before that
// object exists, all of them, read from /proc/self/cmdline.
QStringList parameters();
int parameterCount();
// Parameter `n` from 1; empty when there is none.
QString parameter(int n);

// Overrides for tests: a null path restores the real executable, `clearParametersOverride` the
// real parameters.
void setExecutablePathOverride(const QString& path);
void setParametersOverride(const QStringList& parameters);
void clearParametersOverride();

} // namespace ProgramInfo
