/*
 * Checks that every text option whose default names %DORVAN_DIRECTORY% resolves, in a freshly
 * initialised profile, to a file that exists beside the built program.
 */
#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/Variables.h"
#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"

#include "support/TestEnvironment.h"

#include <QTest>

// The sound and message files that a new profile names lie beside the built program.
class TestShippedFiles : public QObject
{
    Q_OBJECT

private slots:
    void defaultsNameFilesThatExist()
    {
        // Resolving %DORVAN_DIRECTORY% against the built executable lets the shipped files be
        // found next to it.
        ProgramInfo::setExecutablePathOverride(QStringLiteral(DORVAN_EXECUTABLE));
        cParameters p;
        p.InitProfile();
        int checked = 0;
        for (const ParameterTable::Spec* spec : ParameterTable::optionsRows()) {
            const QString def = QString::fromUtf8(spec->defText);
            if (spec->kind != ParameterTable::Kind::Text || !def.contains(QStringLiteral("%DORVAN_DIRECTORY%")))
                continue;
            // The cast to QString holds only because the row's kind was checked to be Text above.
            const QString value = *static_cast<QString*>(spec->ref(p));
            const QString resolved = ResolveVariables(value);
            QVERIFY2(FileSystem::fileExists(resolved), qPrintable(QString::fromLatin1(spec->name) + u' ' + resolved));
            ++checked;
        }
        // A fixed count makes a loop that skips every row fail, rather than pass with nothing
        // checked.
        QCOMPARE(checked, 11); // 4 problem sounds, 5 event sounds, 2 message files
        ProgramInfo::setExecutablePathOverride(QString());
    }
};

DORVAN_TEST_MAIN(TestShippedFiles)
#include "tst_shippedfiles.moc"
