#pragma once

#include <QString>

// The command line: the switches "/ini1", "/ini2", "/ini3", "/mute", "/sync", "/backup",
// "/restore", and the profile or batch file to open. Both routines read the parameters afresh
// on every call (ProgramInfo::parameters) and keep nothing.

// True when a parameter, its variables resolved and its letters A-Z lower-cased, equals `Switch`
// (given in lower case).
bool HasSwitchParameter(const QString& Switch);

// The full Windows path of the profile or batch file named on the command line, or empty. A
// parameter names the file when it is no switch and, its variables resolved, is a Windows path
// with a file name (a bare name is taken from the program's folder) or an absolute host path
// (beginning with "/") of an existing file or one with a folder part.
QString HasFileNameParameter();

// Whether `parameter` (resolved) is one of the program's switches.
bool IsSwitch(const QString& parameter);
