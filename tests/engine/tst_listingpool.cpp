#include "engine/ListingPool.h"
#include "platform/HostFile.h"

#include "foundation/MyStringList.h"
#include "support/SyncTree.h"
#include "support/TestEnvironment.h"

#include <QtTest>

namespace {

QStringList names(const FolderListing& listing)
{
    QStringList result;
    for (const FindRecord& r : listing.records)
        result << r.name;
    result.sort();
    return result;
}

} // namespace

class TestListingPool : public QObject
{
    Q_OBJECT

    SyncTree m_tree;
    static constexpr int FolderCount = 3 * ListingPool::MaxReady;

    QString folder(int i) const { return TestEnvironment::win(m_tree.src() + QStringLiteral("/f%1").arg(i)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tree.isValid());
        const QDateTime t(QDate(2024, 1, 1), QTime(12, 0));
        // Folder i holds i % 7 + 1 files; more folders than may wait to be taken.
        for (int i = 0; i < FolderCount; ++i)
            for (int k = 0; k <= i % 7; ++k)
                SyncTree::makeFile(m_tree.src() + QStringLiteral("/f%1/n%2.txt").arg(i).arg(k), t);
        // A temporary file of the copy pipeline, left by a killed copy: never listed.
        HostFile leftover;
        QString leftoverPath;
        QCOMPARE(leftover.createTemporary(folder(0), leftoverPath), 0u);
        QCOMPARE(leftover.close(), 0u);
    }

    void listingsMadeAheadEqualListingsMadeNow_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("no worker") << 0;
        QTest::newRow("one worker") << 1;
        QTest::newRow("four workers") << 4;
    }

    void listingsMadeAheadEqualListingsMadeNow()
    {
        QFETCH(int, workers);
        ListingPool pool(workers);
        for (int i = 0; i < FolderCount; ++i)
            pool.request(folder(i));
        // Asked again: no second job.
        pool.request(folder(5));
        QCOMPARE(pool.outstanding(), qsizetype(FolderCount));
        // Taken in another order than asked, some twice, one never asked for.
        for (int i = FolderCount; i-- > 0;) {
            const FolderListing made = pool.take(folder(i));
            FolderListing now;
            ReadFolder(folder(i), now);
            QCOMPARE(names(made), names(now));
            QCOMPARE(made.records.size(), qsizetype(i % 7 + 1));
        }
        QCOMPARE(pool.outstanding(), qsizetype(0));
        QCOMPARE(names(pool.take(folder(3))).size(), qsizetype(4));
        QVERIFY(pool.take(TestEnvironment::win(m_tree.src() + QStringLiteral("/missing"))).records.isEmpty());

        // A folder pair taken at once: both sides asked for ahead, one of them, or neither (the
        // source listed here, the destination asked for by the call); each side is its own
        // folder's listing, and nothing stays asked for.
        for (int asked = 0; asked < 3; ++asked) {
            const QString source = folder(10 + asked), destination = folder(20 + asked);
            if (asked >= 1)
                pool.request(destination);
            if (asked >= 2)
                pool.request(source);
            FolderListing src, dest;
            pool.takePair(source, destination, false, {0}, src, dest);
            FolderListing srcNow, destNow;
            ReadFolder(source, srcNow);
            ReadFolder(destination, destNow);
            QCOMPARE(names(src), names(srcNow));
            QCOMPARE(names(dest), names(destNow));
            QCOMPARE(pool.outstanding(), qsizetype(0));
        }
    }

    void forgottenAndClearedRequestsAreGone()
    {
        ListingPool pool(2);
        for (int i = 0; i < 10; ++i)
            pool.request(folder(i));
        pool.forget({folder(0)});
        pool.forget({folder(0)});
        QCOMPARE(pool.outstanding(), qsizetype(9));
        pool.clear();
        QCOMPARE(pool.outstanding(), qsizetype(0));

        // Asked for together, as the subfolders of one folder are, and forgotten together.
        std::vector<QString> paths;
        std::vector<quint32> places;
        for (int i = 0; i < 6; ++i) {
            paths.push_back(folder(i));
            places.push_back(static_cast<quint32>(i));
        }
        pool.request(paths, places, {0});
        QCOMPARE(pool.outstanding(), qsizetype(6));
        pool.forget(std::vector<QString>(paths.begin(), paths.begin() + 4));
        QCOMPARE(pool.outstanding(), qsizetype(2));
        QCOMPARE(pool.take(folder(5)).records.size(), qsizetype(6));
        QCOMPARE(pool.take(folder(4)).records.size(), qsizetype(5));
        QCOMPARE(pool.outstanding(), qsizetype(0));
    }

    // A folder asked for with its subfolders gets them listed unasked, at their places in the
    // walk; taken in the walk's order they equal listings made now, and a clear drops them.
    void subfoldersAreListedAhead()
    {
        ListingPool pool(2);
        const QString root = TestEnvironment::win(m_tree.src()); // the drive's root, with its backslash
        pool.request(root, true, {0});
        // Listed by the workers without a further request: each folder once.
        QTRY_COMPARE(pool.outstanding(), qsizetype(1 + FolderCount));
        QCOMPARE(pool.take(root).records.size(), qsizetype(FolderCount));
        for (int i = 0; i < FolderCount; ++i) {
            const QString path = folder(i) + QLatin1Char('\\');
            FolderListing now;
            ReadFolder(path, now);
            QCOMPARE(names(pool.take(path)), names(now));
        }
        QCOMPARE(pool.outstanding(), qsizetype(0));

        pool.request(root, true, {0});
        QTRY_VERIFY(pool.outstanding() > 1);
        pool.clear();
        QCOMPARE(pool.outstanding(), qsizetype(0));
    }

    // A listing's files come in the order of a stable sort of their keys by the collator (the
    // user locale, ignoring case), whichever way each comparison is made: names alike in their
    // first 8 characters or more, prefixes of each other, case twins (in the order listed),
    // names without a dot, and names beyond ASCII among ASCII ones.
    void filesAreSortedAsTheCollatorSorts()
    {
        const QString dir = m_tree.dest() + QStringLiteral("/names");
        const QDateTime t(QDate(2024, 1, 1), QTime(12, 0));
        const QStringList tricky = {QStringLiteral("a"),
                                    QStringLiteral("A"),
                                    QStringLiteral("a b"),
                                    QStringLiteral("a-b"),
                                    QStringLiteral("a_b.txt"),
                                    QStringLiteral("a~b"),
                                    QStringLiteral("a.b"),
                                    QStringLiteral("ab"),
                                    QStringLiteral("AB.x"),
                                    QStringLiteral("a10"),
                                    QStringLiteral("a2"),
                                    QStringLiteral("_"),
                                    QStringLiteral("~x"),
                                    QStringLiteral("file.TXT"),
                                    QStringLiteral("file.txt"),
                                    QStringLiteral("File"),
                                    QStringLiteral("photo 1234"),
                                    QStringLiteral("photo 12345.jpg"),
                                    QStringLiteral("Photo 1234.jpg"),
                                    QStringLiteral("photo 1234.jpg"),
                                    QStringLiteral("photo 1234.jpeg"),
                                    QStringLiteral("photo 12.jpg"),
                                    QStringLiteral("photo 1234-1.jpg"),
                                    QStringLiteral("0123456789abcdef0123456789"),
                                    QStringLiteral("0123456789ABCDEF0123456789.txt"),
                                    QStringLiteral("résumé 71.jpg"),
                                    QStringLiteral("resume 71.jpg"),
                                    QStringLiteral("Résumé 71.jpg"),
                                    QStringLiteral("Übersicht"),
                                    QStringLiteral("uebersicht"),
                                    QStringLiteral("Ubersicht"),
                                    QStringLiteral("straße.doc"),
                                    QStringLiteral("strasse.doc"),
                                    QStringLiteral("photo 1234é.jpg"),
                                    QStringLiteral("日本"),
                                    QStringLiteral("日本.txt")};
        for (const QString& name : tricky)
            SyncTree::makeFile(dir + QLatin1Char('/') + name, t);
        QVERIFY(QDir(dir).mkdir(QStringLiteral("a folder")));

        FolderListing listing;
        ReadFolder(TestEnvironment::win(dir), listing);
        QStringList expected, got;
        for (const FindRecord& r : std::as_const(listing.records)) {
            if (!r.isDirectory())
                expected << FileKey(r.name);
        }
        QCOMPARE(expected.size(), tricky.size());
        std::stable_sort(expected.begin(), expected.end(),
                         [](const QString& a, const QString& b) { return LocaleCompare(a, b, false) < 0; });
        for (const quint32 position : listing.files)
            got << FileKey(listing.records.at(position).name);
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestListingPool)
#include "tst_listingpool.moc"
