/*
 * Tests the command list helpers and the option value parsers: captions of commands and pauses,
 * adding at the current place, moving and dropping a selection with wrap-around, then numbers,
 * slow-down, stored paths, key bits, size pairs and page codes. Each list test builds an
 * ExecListState from one-letter commands with listOf and reads it back as strings with lettersOf
 * and selectionOf, which print an entry without text as "*".
 */
#include "config/ExecList.h"
#include "config/OptionsValues.h"

#include "support/TestEnvironment.h"

#include <QTest>

namespace {

// A list of one-letter commands; the letters in `selected` are selected, `current` is current.
ExecListState listOf(const QString& letters, const QString& selected = QString(), QChar current = QChar())
{
    // Every entry gets object 0; current is set only when its letter matches, so without a current
    // letter s.current keeps its default.
    ExecListState s;
    for (const QChar c : letters) {
        s.entries.append(ExecListEntry{QString(c), 0, selected.contains(c)});
        if (c == current)
            s.current = static_cast<int>(s.entries.size()) - 1;
    }
    return s;
}

QString lettersOf(const ExecListState& s)
{
    QString r;
    for (const ExecListEntry& e : s.entries)
        r += e.text.isEmpty() ? QStringLiteral("*") : e.text;
    return r;
}

QString selectionOf(const ExecListState& s)
{
    QString r;
    for (const ExecListEntry& e : s.entries)
        if (e.selected)
            r += e.text.isEmpty() ? QStringLiteral("*") : e.text;
    return r;
}

} // namespace

class TestExecList : public QObject
{
    Q_OBJECT

private slots:
    void captions()
    {
        QCOMPARE(ExecEntryCaption(QString(), 5), QStringLiteral("- 5 seconds delay - "));
        QCOMPARE(ExecEntryCaption(QString(), 1), QStringLiteral("- 1 second delay - "));
        QCOMPARE(ExecEntryCaption(QStringLiteral("C:\\bin\\tool?-q"), 0), QStringLiteral("C:\\bin\\tool?-q"));
    }

    void addAtPlace()
    {
        ExecListState s;
        // On an empty list the pause goes first, its seconds held in object.
        QCOMPARE(AddExecEntry(s, QString(), 5), 0);
        QCOMPARE(s.entries.first().object, 5);
        // With B selected and current, X goes in right after B at index 2 and becomes the only
        // selected and the current entry.
        s = listOf(QStringLiteral("ABC"), QStringLiteral("B"), u'B');
        QCOMPARE(AddExecEntry(s, QStringLiteral("X"), 0), 2);
        QCOMPARE(lettersOf(s), QStringLiteral("ABXC"));
        QCOMPARE(selectionOf(s), QStringLiteral("X"));
        QCOMPARE(s.current, 2);
        // With nothing current the new entry is appended.
        s = listOf(QStringLiteral("ABC"));
        AddExecEntry(s, QStringLiteral("X"), 0);
        QCOMPARE(lettersOf(s), QStringLiteral("ABCX"));
    }

    void moves_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        QTest::newRow("up: first wraps to the end") << "ABCD"
                                                    << "A" << true << "BCDA";
        QTest::newRow("down: last wraps to the top") << "ABCD"
                                                     << "D" << false << "DABC";
        QTest::newRow("up: middle") << "ABCD"
                                    << "C" << true << "ACBD";
        // A selected block at the top wraps as a whole: moving AB up in ABCD gives CDAB.
        QTest::newRow("up: block at the top") << "ABCD"
                                              << "AB" << true << "CDAB";
        QTest::newRow("up: all keep their order") << "ABCD"
                                                  << "ABCD" << true << "ABCD";
        QTest::newRow("down: all keep their order") << "ABCD"
                                                    << "ABCD" << false << "ABCD";
        // Each selected entry swaps with the one below it: A with B and C with D, so ABCDE becomes
        // BADCE.
        QTest::newRow("down: two apart") << "ABCDE"
                                         << "AC" << false << "BADCE";
    }
    void moves()
    {
        QFETCH(QString, letters);
        QFETCH(QString, selected);
        QFETCH(bool, up);
        QFETCH(QString, order);
        // The first selected letter is made current, so the check below proves the current entry
        // moves along with the selection.
        ExecListState s = listOf(letters, selected, selected.front());
        if (up)
            MoveExecEntriesUp(s);
        else
            MoveExecEntriesDown(s);
        QCOMPARE(lettersOf(s), order);
        QCOMPARE(selectionOf(s).size(), selected.size()); // the selection moves along
        QCOMPARE(s.entries[s.current].text, QString(selected.front()));
    }

    void drops_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("order");
        // From above, A and C land after D at index 3 in their own order, giving BDACE; from
        // below, D and E land before B.
        QTest::newRow("from above land after the target") << "AC" << 3 << "BDACE";
        QTest::newRow("from below land before the target") << "DE" << 1 << "ADEBC";
        // A target past the end puts the selection last.
        QTest::newRow("below the last entry") << "A" << 99 << "BCDEA";
        QTest::newRow("a selected target stays") << "BD" << 1 << "ABDCE";
    }
    void drops()
    {
        QFETCH(QString, selected);
        QFETCH(int, target);
        QFETCH(QString, order);
        ExecListState s = listOf(QStringLiteral("ABCDE"), selected, selected.front());
        DropExecEntries(s, target);
        QCOMPARE(lettersOf(s), order);
        QCOMPARE(selectionOf(s).size(), selected.size());
    }

    // The seconds of a pause survive any number of moves: the transient flags are cleared.
    void delaysSurviveMoves()
    {
        ExecListState s = listOf(QStringLiteral("AB"));
        // A pause of 999 seconds, selected and current, sits between A and B.
        s.entries.insert(1, ExecListEntry{QString(), 999, true});
        s.current = 1;
        for (int i = 0; i < 5; ++i) {
            MoveExecEntriesUp(s);
            MoveExecEntriesDown(s);
            MoveExecEntriesDown(s);
            DropExecEntries(s, 0);
        }
        for (const ExecListEntry& e : s.entries)
            QCOMPARE(e.object, e.text.isEmpty() ? 999 : 0);
        // Only the pause is still selected after all the moves, so removing the selection leaves
        // AB.
        RemoveSelectedExecEntries(s);
        QCOMPARE(lettersOf(s), QStringLiteral("AB"));
    }

    void values()
    {
        QCOMPARE(NumberOf(QStringLiteral("42")), 42);
        // Trailing characters make the whole number 0, just like an empty string.
        QCOMPARE(NumberOf(QStringLiteral("4x")), 0);
        QCOMPARE(NumberOf(QString()), 0);
        QCOMPARE(SlowDownOf(QStringLiteral("1.000")), 1000);
        QCOMPARE(SlowDownOf(QStringLiteral("1.000.000")), 0);
        // A leading backslash is added and the trailing one dropped.
        QCOMPARE(StoredPathOffset(QStringLiteral("Data\\Photos\\")), QStringLiteral("\\Data\\Photos"));
        QCOMPARE(StoredPathOffset(QString()), QString());
        // 31 ASCII characters give 31 × 8 = 248 bits; one non-Latin character in a shorter key
        // gives 256.
        QCOMPARE(KeyBits(QString(31, u'a')), 248);
        QCOMPARE(KeyBits(QString(15, u'a') + QChar(0x263A)), 256);
    }

    void sizes_data()
    {
        QTest::addColumn<QList<qint32>>("in");
        QTest::addColumn<QList<qint32>>("out");
        // Each pair is a number followed by its unit code; the pairs swap when the first is the
        // larger size, as 5 of unit 3 before 10 of unit 2, while 1024 kB and 1 MB count as equal
        // and stay.
        QTest::newRow("5 GB to 10 MB swaps") << QList<qint32>{5, 3, 10, 2} << QList<qint32>{10, 2, 5, 3};
        QTest::newRow("1024 kB and 1 MB stay") << QList<qint32>{1024, 1, 1, 2} << QList<qint32>{1024, 1, 1, 2};
        QTest::newRow("in order") << QList<qint32>{0, 2, 999, 2} << QList<qint32>{0, 2, 999, 2};
    }
    void sizes()
    {
        QFETCH(QList<qint32>, in);
        QFETCH(QList<qint32>, out);
        OrderSizes(in[0], in[1], in[2], in[3]);
        QCOMPARE(in, out);
    }

    void pageCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tab");
        QTest::newRow("automation") << 8 << 0 << 8;
        QTest::newRow("destination: directory") << 16 << 1 << 0;
        QTest::newRow("tab 12 opens tab 0") << 12 << 0 << 0;
        QTest::newRow("row 2 opens row 0") << 2 * 16 + 3 << 0 << 3;
        QTest::newRow("row 3") << 3 * 16 << 0 << 0;
    }
    void pageCodes()
    {
        QFETCH(int, code);
        QFETCH(int, row);
        QFETCH(int, tab);
        int r = -1;
        int t = -1;
        // The code is row × 16 + tab; a row at or above 2 or a tab at or above 12 falls back to 0,
        // so 2 × 16 + 3 gives row 0, tab 3 and 16 gives row 1, tab 0.
        SplitPageCode(code, 2, 12, r, t);
        QCOMPARE(r, row);
        QCOMPARE(t, tab);
    }
};

DORVAN_TEST_MAIN(TestExecList)
#include "tst_execlist.moc"
