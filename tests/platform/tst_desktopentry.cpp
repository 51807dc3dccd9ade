/*
 * Tests DesktopEntry's conversion between argument lists and Exec lines, its escaping of key
 * values, and writing and reading a desktop file. Each execRoundTrip row checks both directions,
 * so every quoting rule must be undone exactly by the parser. writeAndRead works in the test home
 * folder. It expects an executable file and a PathNotFound result when the parent folder does not
 * exist.
 */
#include "platform/DesktopEntry.h"
#include "platform/WinError.h"
#include "support/TestEnvironment.h"

#include <QFile>

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private slots:
    void execRoundTrip_data();
    void execRoundTrip();
    void fileFieldOnlyForWholeArgument();
    void valueEscapes();
    void writeAndRead();
};

void TestDesktopEntry::execRoundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringList{"/usr/bin/dorvan7", "/mute"} << "/usr/bin/dorvan7 /mute";
    QTest::newRow("blank") << QStringList{"/opt/my app/run", "a b"} << "\"/opt/my app/run\" \"a b\"";
    // Dollar signs and backticks are backslash-escaped inside the double quotes, while ;, | and &
    // need only the quotes.
    QTest::newRow("shell characters stay literal")
        << QStringList{"prog", "$(rm -rf ~);`x`|&"} << "prog \"\\$(rm -rf ~);\\`x\\`|&\"";
    // Every percent sign is doubled, whether or not a field letter follows it.
    QTest::newRow("percent is no field code") << QStringList{"prog", "%f", "100%"} << "prog %%f 100%%";
    QTest::newRow("windows path with backslashes")
        << QStringList{"prog", "C:\\home\\x.dvp"} << "prog \"C:\\\\home\\\\x.dvp\"";
    QTest::newRow("quote inside") << QStringList{"prog", "say \"hi\""} << "prog \"say \\\"hi\\\"\"";
    // An empty argument survives as a quoted empty string instead of vanishing when parsed.
    QTest::newRow("empty argument") << QStringList{"prog", ""} << "prog \"\"";
}

void TestDesktopEntry::execRoundTrip()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, exec);
    QCOMPARE(DesktopEntry::execFromArguments(arguments), exec);
    QCOMPARE(DesktopEntry::argumentsFromExec(exec), arguments);
}

void TestDesktopEntry::fileFieldOnlyForWholeArgument()
{
    // With the second argument true, only an argument that is exactly %1 becomes the %f field. In
    // x%1 the percent sign is doubled like any other.
    QCOMPARE(DesktopEntry::execFromArguments({"/usr/bin/dorvan7", "%1", "x%1"}, true), "/usr/bin/dorvan7 %f x%%1");
    // Parsing leaves the %f field code as an argument of its own.
    QCOMPARE(DesktopEntry::argumentsFromExec("/usr/bin/dorvan7 %f"), QStringList({"/usr/bin/dorvan7", "%f"}));
}

void TestDesktopEntry::valueEscapes()
{
    const QString raw = QStringLiteral(" lead\\back\nline\ttab");
    const QString escaped = DesktopEntry::escapeValue(raw);
    // Only the leading blank becomes \s. Backslash, newline and tab get their two-character
    // escapes anywhere in the value.
    QCOMPARE(escaped, QStringLiteral("\\slead\\\\back\\nline\\ttab"));
    QCOMPARE(DesktopEntry::unescapeValue(escaped), raw);
}

void TestDesktopEntry::writeAndRead()
{
    const QString path = TestEnvironment::home() + QStringLiteral("/x.desktop");
    const QStringList arguments{"/opt/a b/prog", "C:\\dir\\file name.dvp", "/mute"};
    // The true argument goes with the owner-execute check that follows the write.
    QCOMPARE(
        DesktopEntry::write(
            path, {{"Type", "Application"}, {"Name", "x"}, {"Exec", DesktopEntry::execFromArguments(arguments)}}, true),
        WinError::Success);
    QVERIFY(QFile::permissions(path) & QFile::ExeOwner);
    QList<QPair<QString, QString>> entries;
    QVERIFY(DesktopEntry::read(path, entries));
    QCOMPARE(DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, "Exec")), arguments);
    QCOMPARE(DesktopEntry::value(entries, "Name"), QStringLiteral("x"));
    // Writing into a folder that does not exist reports PathNotFound instead of creating the
    // folder.
    QCOMPARE(DesktopEntry::write(TestEnvironment::home() + QStringLiteral("/missing/x.desktop"), {}),
             WinError::PathNotFound);
}

DORVAN_TEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
