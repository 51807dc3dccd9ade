#pragma once

#include "foundation/Collation.h"

#include <QString>

// The preview's re-sort of the pair list. It gives exactly the order of `CandidatesCompare`
// (the run's own sort), but fast enough to follow the sort buttons on a list of hundreds of
// thousands of pairs: the directories are ranked once per sort, and names made of printable
// ASCII characters are compared through a weight table taken from the user locale's collation
// instead of calling the collator for each comparison.

// The user locale's comparison of the concatenations `a1` + `a2` and `b1` + `b2`, ignoring case,
// as `LocaleCompare` gives it: negative, 0 or positive. `asciiA` and `asciiB` say whether the
// two texts consist of printable ASCII characters only (`IsPrintableAscii`).
int CollateConcatenations(const QString& a1, const QString& a2, bool asciiA, const QString& b1, const QString& b2,
                          bool asciiB);
// Whether the weight table serves the current locale (false: every comparison asks the
// collator). Built on first use.
bool CollationTableUsable();

// Sorts `Candidates` by Parameters.ThisSortMode and ThisReverseOrder.
void SortCandidatesForPreview();
