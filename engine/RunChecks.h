#pragma once

#include <QString>
#include <QtGlobal>

class cParameters;

// The checks of a run around its scan: before it, the drives, labels and directories of the
// profile; after it, the pairs themselves (too-long paths, double modifications, size
// differences, the share of deletions, the free space) with their dialogs and defaults. A check
// that fails is logged, shown, counted when it is an error, and sets fStop; every check is
// skipped once fStop is set.

// The checks before the scan, in their fixed order, on the resolved values of `p` (SrcDrive0,
// DestDrive0, DestDirectory0 and the lists ending in "0"). Sets SourceEqualsDestination,
// SrcFree, DestFree, Midnight (when the user lets the run act as if it were still yesterday) and
// ActualDestDirectory.
void CheckBeforeScan(cParameters& p);

// The checks after the scan and sort, over `Candidates`. `fNothingFound` is set when the scan
// found no pair; the remaining checks, the defaults and the free-space test are then skipped.
void CheckAfterScan(cParameters& p, bool& fNothingFound);

// Whether a folder searched in the source and the destination folder of this run are nested,
// compared as host folders (drive table, then links resolved), so that two drives mapped into
// one another are caught. An entry with a wildcard covers its base folder and everything below
// it and clashes when either that base or the destination lies within the other, unless the
// search leaves the inner folder out with its whole tree; an entry without one clashes only
// with the same folder. Drives whose folders cannot be resolved fall back to comparing the
// directory texts on one drive (letters A-Z without regard to case).
bool DestinationOverlaps(const cParameters& p);

// The host folder of a Windows folder path with the drive table and links resolved; folders
// below the deepest existing one are added as they are. Empty when the drive has no folder.
QString ResolvedHostFolder(const QString& winFolder);

// The share of deletions as the run tests it: deletions × 100 div pairs, in whole percent;
// 0 without pairs.
qint32 DeletionPercentage(qint32 deletions, qint32 pairs);

// A shortfall of bytes as the log and the box show it: megabytes of 1024 × 1024 bytes with
// three decimals and the locale's thousands separators.
QString ShortfallText(qint64 missingBytes);
