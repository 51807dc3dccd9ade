/*
 * Tests wildcard matching of file and directory masks. MatchesConfig and cFileMasks are checked on
 * file keys, and RegExBuild and RegExBuildDirectory on how wildcards become regular expressions.
 * MatchesDirectory and cDirectoryMasks are checked on directory entries. The rows show that * and
 * ? are the only wildcards, that every other character is literal, and that case is ignored even
 * beyond ASCII. Directory entries take one of five wildcard forms, A to E, or none at all, and an
 * entry fitting no form raises ERegExprError when it is first tested.
 */
#include "engine/Masks.h"

#include "engine/ListingPool.h"
#include "foundation/MyStringList.h"
#include "support/TestEnvironment.h"

namespace {
// Keeps the given order, which matters where the first matching entry decides.
TMyStringList listOf(const QStringList& texts)
{
    TMyStringList list;
    for (const QString& t : texts)
        list.add(t);
    return list;
}
} // namespace

class TestMasks : public QObject
{
    Q_OBJECT
private slots:
    void fileMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("expected");
        // A dotless name's key ends in a dot, so "*.*" matches it, while the bare text without
        // that dot is refused.
        QTest::newRow("*.* against a name without a dot (key README.)") << "*.*"
                                                                        << "README." << true;
        QTest::newRow("*.* against a text without a dot") << "*.*"
                                                          << "README" << false;
        QTest::newRow("*. selects names without a dot") << "*."
                                                        << "README." << true;
        QTest::newRow("*. refuses a name with one") << "*."
                                                    << "a.txt" << false;
        // Brackets are literal characters, not a character class, yet case is still ignored.
        QTest::newRow("[x].txt is no character class") << "[x].txt"
                                                       << "[x].txt" << true;
        QTest::newRow("[x].txt does not match x.txt") << "[x].txt"
                                                      << "x.txt" << false;
        QTest::newRow("[x].txt ignores case") << "[x].txt"
                                              << "[X].TXT" << true;
        QTest::newRow("*.TXT against notes.txt") << "*.TXT"
                                                 << "notes.txt" << true;
        QTest::newRow("plain mask ignores case") << "notes.txt"
                                                 << "NOTES.TXT" << true;
        // '+' is literal here, not a regular expression repetition.
        QTest::newRow("plain mask is no pattern") << "a+b.txt"
                                                  << "aab.txt" << false;
        QTest::newRow("? is one character") << "a?c.*"
                                            << "abc.doc" << true;
        QTest::newRow("? is not none") << "a?c.*"
                                       << "ac.doc" << false;
        QTest::newRow("dot is escaped") << "a.b"
                                        << "axb" << false;
        QTest::newRow("$ and ^ are escaped") << "^a$.*"
                                             << "^a$.txt" << true;
        // The upper and lower forms of the same non-ASCII letter match.
        QTest::newRow("non-ASCII case") << QStringLiteral("*.\u00C4") << QStringLiteral("x.\u00E4") << true;
        QTest::newRow("* alone") << "*"
                                 << "anything." << true;
    }

    void fileMasks()
    {
        QFETCH(QString, mask);
        QFETCH(QString, key);
        QFETCH(bool, expected);
        QCOMPARE(MatchesConfig(key, listOf({mask})), expected);
        // "nothing.here" comes first, so the tested mask is reached as a later entry; any one
        // matching entry is enough.
        QCOMPARE(cFileMasks(listOf({QStringLiteral("nothing.here"), mask})).matches(key), expected);
    }

    // The keys of listed names (each holds a dot, none a line feed) match as any key does.
    void listedKeysMatchAsAnyKey()
    {
        // The names include dotless, leading-dot, multi-dot, spaced and non-ASCII names.
        const QStringList names{QStringLiteral("README"),    QStringLiteral("a.txt"),
                                QStringLiteral("abc.doc"),   QStringLiteral("\u00DCbersicht 1.log"),
                                QStringLiteral(".hidden"),   QStringLiteral("x.y.z"),
                                QStringLiteral("notes.TXT"), QStringLiteral("a b")};
        for (const QString& mask : {QStringLiteral("*.*"), QStringLiteral("*"), QStringLiteral("*.txt"),
                                    QStringLiteral("*."), QStringLiteral("a?c.*"), QStringLiteral("notes.txt")}) {
            const cFileMasks masks(listOf({mask}));
            for (const QString& name : names) {
                const QString key = FileKey(name);
                // The listed-key path must agree with the general one; on failure the message
                // names the mask and the key.
                QVERIFY2(masks.matchesListedKey(key) == masks.matches(key), qPrintable(mask + QLatin1Char(' ') + key));
            }
        }
        // An empty mask list matches nothing.
        QVERIFY(!cFileMasks().matchesListedKey(FileKey(QStringLiteral("a.txt"))));
    }

    void expressions()
    {
        // With true, the expression is anchored, * becomes .*, ? becomes . and the dot is escaped;
        // here it is ^.*\.txt$ once the C++ escapes are removed.
        QCOMPARE(RegExBuild(QStringLiteral("*.txt"), true), QStringLiteral("^.*\\.txt$"));
        QCOMPARE(RegExBuild(QStringLiteral("a?c.*"), true), QStringLiteral("^a.c\\..*$"));
        // With false, characters are only escaped: no anchors and no wildcard translation, so one
        // backslash becomes two.
        QCOMPARE(RegExBuild(QStringLiteral("a\\b"), false), QStringLiteral("a\\\\b"));
        // Form B becomes ^\\dir\\(|.+\\)ab.*\\(|.+\\)$: any depth below \dir\, a name starting
        // with ab, then any subtree.
        QCOMPARE(RegExBuildDirectory(QStringLiteral("\\dir\\ab*")),
                 QStringLiteral("^\\\\dir\\\\(|.+\\\\)ab.*\\\\(|.+\\\\)$"));
        // A star between letters fits none of the forms, so the result is empty.
        QCOMPARE(RegExBuildDirectory(QStringLiteral("\\data\\a*b")), QString());
    }

    void directoryForms_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("expected");
        // A, subtree
        QTest::newRow("A: the base") << "\\dir\\*"
                                     << "\\dir\\" << true;
        // Case is ignored, and any depth below the base matches.
        QTest::newRow("A: below") << "\\dir\\*"
                                  << "\\DIR\\x\\y\\" << true;
        QTest::newRow("A: a sibling") << "\\dir\\*"
                                      << "\\dir2\\" << false;
        // B, prefix
        QTest::newRow("B: name begins") << "\\dir\\ab*"
                                        << "\\dir\\abc\\" << true;
        QTest::newRow("B: deeper, with subtree") << "\\dir\\ab*"
                                                 << "\\dir\\x\\abc\\y\\" << true;
        QTest::newRow("B: not the base") << "\\dir\\ab*"
                                         << "\\dir\\" << false;
        // The prefix must start the folder's name.
        QTest::newRow("B: not inside a name") << "\\dir\\ab*"
                                              << "\\dir\\xab\\" << false;
        // C, suffix
        QTest::newRow("C: name ends") << "\\data\\*cache"
                                      << "\\data\\web\\mycache\\" << true;
        QTest::newRow("C: below it") << "\\data\\*cache"
                                     << "\\data\\web\\mycache\\old\\" << true;
        QTest::newRow("C: not the base") << "\\data\\*cache"
                                         << "\\data\\" << false;
        QTest::newRow("C: not a longer name") << "\\data\\*cache"
                                              << "\\data\\cache2\\" << false;
        // D, contains
        QTest::newRow("D: contains") << "\\dir\\*ab*"
                                     << "\\dir\\x\\zabz\\" << true;
        QTest::newRow("D: missing") << "\\dir\\*ab*"
                                    << "\\dir\\x\\zz\\" << false;
        // E, exact name
        QTest::newRow("E: the name") << "\\data\\?2024?"
                                     << "\\data\\2024\\" << true;
        QTest::newRow("E: deeper") << "\\data\\?2024?"
                                   << "\\data\\x\\2024\\" << true;
        QTest::newRow("E: longer name") << "\\data\\?2024?"
                                        << "\\data\\2024x\\" << false;
        // No wildcard: equal ignoring case
        QTest::newRow("plain entry") << "\\Data\\Temp\\"
                                     << "\\data\\temp\\" << true;
        QTest::newRow("plain entry, not below") << "\\data\\temp\\"
                                                << "\\data\\temp\\old\\" << false;
    }

    void directoryForms()
    {
        QFETCH(QString, entry);
        QFETCH(QString, directory);
        QFETCH(bool, expected);
        QCOMPARE(MatchesDirectory(entry, directory), expected);
    }

    void directoryMaskWithoutForm()
    {
        // Compiling keeps the entry; the first directory tested against it raises the error.
        const cDirectoryMasks masks(listOf({QStringLiteral("\\data\\a*b")}));
        // Construction keeps the bad entry; the exception comes from the first call to matches.
        QVERIFY_THROWS_EXCEPTION(ERegExprError, masks.matches(QStringLiteral("\\data\\")));
        // An entry before it that matches decides first.
        const cDirectoryMasks first(listOf({QStringLiteral("\\data\\"), QStringLiteral("\\data\\a*b")}));
        // Entries are tried in order, and a match returns before the bad entry is reached.
        QVERIFY(first.matches(QStringLiteral("\\data\\")));
    }
};

DORVAN_TEST_MAIN(TestMasks)
#include "tst_masks.moc"
