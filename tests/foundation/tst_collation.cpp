#include "foundation/Collation.h"
#include "foundation/MyStringList.h"

#include <QCollator>
#include <QLocale>
#include <QTest>

// The weight table must give exactly the collator's order (ties included) wherever it is used,
// and refuse to stand for a collator it cannot follow.
class TestCollation : public QObject
{
    Q_OBJECT

    static int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

    // Names where a careless key goes wrong: case, punctuation against letters and digits, a
    // shorter text that is a prefix of a longer one, names alike in their first 8 or 16
    // characters, the dot that the scan adds to names without one, and characters beyond ASCII.
    static QStringList trickyNames()
    {
        return {QString(),
                QStringLiteral(" "),
                QStringLiteral("a"),
                QStringLiteral("A"),
                QStringLiteral("a."),
                QStringLiteral("a b"),
                QStringLiteral("a-b"),
                QStringLiteral("a_b"),
                QStringLiteral("a~b"),
                QStringLiteral("a!b"),
                QStringLiteral("a.b"),
                QStringLiteral("ab"),
                QStringLiteral("AB"),
                QStringLiteral("aa"),
                QStringLiteral("Aa"),
                QStringLiteral("a1"),
                QStringLiteral("a10"),
                QStringLiteral("a2"),
                QStringLiteral("Z"),
                QStringLiteral("_"),
                QStringLiteral("~x"),
                QStringLiteral("@home"),
                QStringLiteral("[x]"),
                QStringLiteral("{x}"),
                QStringLiteral("`x"),
                QStringLiteral("^x"),
                QStringLiteral("file.TXT"),
                QStringLiteral("file.txt"),
                QStringLiteral("File"),
                QStringLiteral("file."),
                QStringLiteral("Budget 2"),
                QStringLiteral("Budget 21.dat"),
                QStringLiteral("budget 210.dat"),
                QStringLiteral("Budget 2100.dat"),
                QStringLiteral("IMG_2023123456.jpg"),
                QStringLiteral("IMG_2023123456.JPG"),
                QStringLiteral("IMG_2023123456"),
                QStringLiteral("IMG_2023123456.jpeg"),
                QStringLiteral("IMG_20231234567.jpg"),
                QStringLiteral("img_2023123456-1.jpg"),
                QStringLiteral("0123456789abcdef"),
                QStringLiteral("0123456789ABCDEF."),
                QStringLiteral("0123456789abcdefg"),
                QStringLiteral("0123456789abcdef0123456789"),
                QStringLiteral("0123456789abcdef0123456789."),
                QStringLiteral("résumé 71.jpg"),
                QStringLiteral("resume 71.jpg"),
                QStringLiteral("Résumé 71.jpg"),
                QStringLiteral("Übersicht"),
                QStringLiteral("uebersicht"),
                QStringLiteral("Ubersicht"),
                QStringLiteral("straße"),
                QStringLiteral("strasse"),
                QStringLiteral("tab\x7f"),
                QStringLiteral("日本")};
    }

private slots:
    void agreesWithTheCollator_data()
    {
        QTest::addColumn<QString>("locale"); // empty: the user locale's LocaleCompare
        QTest::addColumn<int>("usable");     // 1 yes, 0 no, -1 either
        QTest::newRow("user locale") << QString() << -1;
        QTest::newRow("C") << QStringLiteral("C") << 1;
        QTest::newRow("English") << QStringLiteral("en_US") << 1;
        QTest::newRow("German") << QStringLiteral("de_DE") << -1;
        QTest::newRow("French") << QStringLiteral("fr_FR") << -1;
        QTest::newRow("Swedish") << QStringLiteral("sv_SE") << -1;
        // "aa" is one letter after "z": no table of single characters can stand for that.
        QTest::newRow("Danish") << QStringLiteral("da_DK") << 0;
    }

    void agreesWithTheCollator()
    {
        QFETCH(QString, locale);
        QFETCH(int, usable);
        CollationTable::Compare compare = [](const QString& a, const QString& b) { return LocaleCompare(a, b); };
        if (!locale.isEmpty()) {
            auto collator = std::make_shared<QCollator>(QLocale(locale));
            collator->setCaseSensitivity(Qt::CaseInsensitive);
            compare = [collator](const QString& a, const QString& b) { return collator->compare(a, b); };
        }
        const CollationTable table(compare);
        if (usable >= 0)
            QCOMPARE(table.usable(), usable == 1);

        const QStringList names = trickyNames();
        for (const QString& a : names) {
            for (const QString& b : names) {
                const QString label = a + QLatin1Char('|') + b;
                const int expected = sign(compare(a, b));
                const bool asciiA = IsPrintableAscii(a), asciiB = IsPrintableAscii(b);
                QVERIFY2(table.compare(a, asciiA, b, asciiB) == expected, qPrintable(label));
                QVERIFY2(table.compareConcatenations(a.left(3), a.mid(3), asciiA, b.left(5), b.mid(5), asciiB) ==
                             expected,
                         qPrintable(label));
                // Weight sequences, where both texts have one, compare as the texts do.
                std::vector<quint8> weightsA(size_t(a.size())), weightsB(size_t(b.size()));
                const bool hasA = table.weights(a, weightsA.data()), hasB = table.weights(b, weightsB.data());
                QCOMPARE(hasA, table.usable() && asciiA);
                if (hasA && hasB)
                    QVERIFY2(sign(weightsA < weightsB ? -1 : (weightsB < weightsA ? 1 : 0)) == expected,
                             qPrintable(label));
                // The packed forms: where both stand for their texts, differing words decide, and
                // equal words of texts packed whole mean equal texts.
                quint64 wa[2], wb[2];
                const quint32 fa = table.pack(a, QString(), wa, 2), fb = table.pack(b, QString(), wb, 2);
                QCOMPARE(bool(fa & CollationTable::Fast), table.usable() && asciiA);
                if (!(fa & fb & CollationTable::Fast))
                    continue;
                const int packed = wa[0] != wb[0]   ? (wa[0] < wb[0] ? -1 : 1)
                                   : wa[1] != wb[1] ? (wa[1] < wb[1] ? -1 : 1)
                                                    : 0;
                if (packed != 0 || !((fa | fb) & CollationTable::Long))
                    QVERIFY2(packed == expected, qPrintable(label));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "tst_collation.moc"
