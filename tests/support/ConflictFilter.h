#pragma once

#include <QString>

class cParameters;

// The filters that leave a file "sub\doc.txt" (a few bytes, changed since the last run) out of a
// run, for tests of what such a run does with a conflict it did not look at: an exclude mask
// ("mask"), an excluded folder above it ("folder"), the size filter from 100 to 1000 bytes
// ("size") and the age filter since the last run ("age").
namespace ConflictFilter {
// The column "filter" of a data-driven test and a row for each filter.
void addRows();
// Sets the filter named `filter` in the profile `p`.
void apply(cParameters& p, const QString& filter);
} // namespace ConflictFilter
