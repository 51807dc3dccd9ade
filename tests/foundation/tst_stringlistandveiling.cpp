/*
 * Tests the sorted string list's handling of locale case and duplicates, and the veiling and
 * check-value text helpers. TMyStringList is built sorted or unsorted, with a duplicate policy,
 * and then filled with add. VeilString, UnveilString and CipherString map text to and from runs of
 * digits under the keys that Veiling holds; those keys are process-wide, so the test puts them
 * back.
 */
#include "foundation/MyStringList.h"
#include "foundation/Veiling.h"

#include "support/TestEnvironment.h"

class TestStringListAndVeiling : public QObject
{
    Q_OBJECT

private slots:
    void sortedListKeepsDistinctTextsAndDropsCaseDuplicates()
    {
        TMyStringList list(true);
        // The locale's case-insensitive comparison calls these equal; they differ beyond
        // ASCII case, so both stay, in the same order whatever order they came in.
        for (const QStringList& order : {QStringList{"\\data\\", "\\É\\", "\\é\\", "\\Data\\"},
                                         QStringList{"\\é\\", "\\Data\\", "\\É\\", "\\data\\"}}) {
            list.clear();
            for (const QString& s : order)
                list.add(s);
            // "\\data\\" and "\\Data\\" collapse into one entry, so four adds leave three.
            QCOMPARE(list.count(), 3);
            // Lookup ignores case as well, so "\\DATA\\" finds the surviving "data" entry at the
            // front.
            QCOMPARE(list.indexOf(QStringLiteral("\\DATA\\")), 0);
            QCOMPARE(list.strings(1), QStringLiteral("\\É\\"));
            QCOMPARE(list.strings(2), QStringLiteral("\\é\\"));
        }
        // This runs on the list from the second order and checks that every neighbour pair is
        // strictly ascending by the list's own comparison.
        for (qsizetype i = 1; i < list.count(); ++i)
            QVERIFY(list.CompareStrings(list[i - 1], list[i]) < 0);
    }

    void unsortedOrDuplicateListsCompareAsTheLocale()
    {
        TMyStringList unsorted;
        // An unsorted list compares É and é as equal, yet it never drops duplicates, as the three
        // adds below show.
        QCOMPARE(unsorted.CompareStrings(QStringLiteral("É"), QStringLiteral("é")), 0);
        unsorted.add(QStringLiteral("b"));
        unsorted.add(QStringLiteral("a"));
        unsorted.add(QStringLiteral("b"));
        QCOMPARE(unsorted.texts(), QStringList({"b", "a", "b"}));
        // A sorted list with dupAccept also keeps equal texts.
        TMyStringList accepting(true, TMyStringList::dupAccept);
        QCOMPARE(accepting.CompareStrings(QStringLiteral("É"), QStringLiteral("é")), 0);
        accepting.add(QStringLiteral("x"));
        accepting.add(QStringLiteral("x"));
        QCOMPARE(accepting.count(), 2);
    }

    void veilingRoundTripsEveryCodeUnitAndPosition()
    {
        QString all;
        // Stepping by 7 up to 0xFFFF includes lone surrogate values, so the veil must work on
        // single UTF-16 code units rather than on characters.
        for (int c = 0; c < 0xFFFF; c += 7)
            all += QChar(static_cast<char16_t>(c));
        const QString stored = VeilString(all);
        // Each code unit becomes exactly five decimal digits.
        QCOMPARE(stored.size(), all.size() * 5);
        QVERIFY(std::all_of(stored.begin(), stored.end(), [](QChar c) { return c.isDigit(); }));
        QCOMPARE(UnveilString(stored), all);
        QCOMPARE(CipherString(QStringLiteral("ab"), false), QStringLiteral("0009700098"));
        // A trailing digit that does not fill a group of five is ignored.
        QCOMPARE(CipherString(QStringLiteral("00097000981"), true), QStringLiteral("ab"));
        // A group with a non-digit decodes to a zero code unit.
        QCOMPARE(CipherString(QStringLiteral("0009x"), true), QString(QChar(u'\0')));
        QCOMPARE(CodeString(QString(), false), QString());
        // Other constants veil differently.
        const Veiling::Keys saved = Veiling::keys();
        Veiling::setKeys({1, 2, 3});
        QVERIFY(VeilString(QStringLiteral("pw")) != stored.left(10));
        QCOMPARE(UnveilString(VeilString(QStringLiteral("pw"))), QStringLiteral("pw"));
        Veiling::setKeys(saved);
    }

    void keyCheckValueText()
    {
        QCOMPARE(HashToString(0), QStringLiteral("0000 0000 0000 0000"));
        // The 64-bit value is written as four space-separated groups of four uppercase hex digits.
        QCOMPARE(HashToString(0x0123456789ABCDEFLL), QStringLiteral("0123 4567 89AB CDEF"));
        // -1 prints as all F in two's complement.
        QCOMPARE(HashToString(-1), QStringLiteral("FFFF FFFF FFFF FFFF"));
        QCOMPARE(StringToHash(QStringLiteral("FFFF FFFF FFFF FFFF")), -1);
        QCOMPARE(StringToHash(QStringLiteral("0123 4567 89AB CDEF")), 0x0123456789ABCDEFLL);
        // Without the spaces the layout is not recognised and the result is 0.
        QCOMPARE(StringToHash(QStringLiteral("0123456789ABCDEF")), 0);
        // Each half of eight digits is read on its own: a bad character zeroes only its own half,
        // here the low one.
        QCOMPARE(StringToHash(QStringLiteral("0123 4567 XXXX CDEF")), 0x0123456700000000LL);
        QCOMPARE(StringToHash(QStringLiteral("0x12 4567 89AB CDEF")), 0x0000000089ABCDEFLL);
        QCOMPARE(StringToHash(QStringLiteral("+123 4567 89AB CDEF")), 0x0000000089ABCDEFLL);
    }
};

DORVAN_TEST_MAIN(TestStringListAndVeiling)
#include "tst_stringlistandveiling.moc"
