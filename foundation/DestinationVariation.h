#pragma once

#include <QDate>
#include <QString>

class cParameters;

// The destination directory of a run and the list of recent files: operations of the settings
// object that the run driver and the main window call on `Parameters`.

// Sets `ActualDestDirectory` from `VariationMode`, `DestDrive0` and `DestDirectory0`: the fixed
// directory, or `DestDirectory0` followed by one sub-directory name and a backslash (today's
// long date, weekday, "Odd"/"Even", the user name, "WeekNN", or "Grandson" after rotating the
// generations on disk). "Today" is the clock's date minus `Midnight` days. Reports nothing: a
// generation that cannot be renamed is passed over, and the run's own checks find a destination
// that cannot be created.
void MakeDestination(cParameters& p);

// The sub-directory name of a variation mode for the date `today` (no rotation, no trailing
// backslash); empty for `vmFixed` and unknown modes.
QString VariationName(int VariationMode, const QDate& today);

// Renames the generations below `Base` (drive and directory with trailing backslash): Father to
// Grandfather, Son to Father, Grandson to Son, Grandfather to Grandson. Each rename is tried on
// its own and never replaces an existing directory; a failure is passed over.
void RotateGenerations(const QString& Base);

// The directory that all searched directories (variables resolved) have in common, relative to
// the drive and without a trailing backslash; empty when there is none or no search directory.
void FindCommonDirectory(const cParameters& p, QString& Result);

// Puts `FileName` first in the recent files `OldFile` (positions 1 to 9), moving the entries
// above its former place down by one; the ninth falls out when the file was not in the list.
void ShuffleOldFiles(cParameters& p);
