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
// with a file name (a bare name is taken from the program's folder), an absolute host path
// (beginning with "/") of an existing file or one with a folder part, or a host path relative to
// the current folder ("./job.dvp", "jobs/job.dvp").
QString HasFileNameParameter();

// The first parameter that names a file, in the same full form, whether or not it passes the
// path check; empty when no parameter names one. A program started for a file it cannot use
// reports that file rather than open another one.
QString NamedFileParameter();

// Whether `parameter` (resolved) is one of the program's switches.
bool IsSwitch(const QString& parameter);
