/*
 * Gives a data-driven test one row for each of four filters, and sets the filter a row names in a
 * profile. The values that addRows puts in the column "filter" are the strings that apply
 * compares.
 */
#include "support/ConflictFilter.h"

#include "foundation/Parameters.h"

#include <QTest>

namespace ConflictFilter {

void addRows()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("exclude mask") << QStringLiteral("mask");
    QTest::newRow("excluded folder above it") << QStringLiteral("folder");
    QTest::newRow("size filter") << QStringLiteral("size");
    QTest::newRow("age filter, since the last run") << QStringLiteral("age");
}

void apply(cParameters& p, const QString& filter)
{
    if (filter == QLatin1String("mask")) {
        p.ExcludeFiles.add(QStringLiteral("doc.txt"));
    } else if (filter == QLatin1String("folder")) {
        p.ExcludeDirectories.add(QStringLiteral("\\sub\\"));
    } else if (filter == QLatin1String("size")) {
        p.SizeMode = true;
        p.Size1Value = 100;
        p.Size2Value = 1000;
        p.Size1Unit = p.Size2Unit = 0; // bytes
    } else {
        // Any other value, "age" among them, sets the age filter.
        p.AgeMode = amLastRun;
    }
}

} // namespace ConflictFilter
