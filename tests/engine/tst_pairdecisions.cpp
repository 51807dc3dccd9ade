/*
 * Drives the pair-decision functions through table-driven QtTest slots: each row sets the global
 * Parameters, builds the two sides of one file pair as cFileInfo values, and checks the flag word
 * the decision returns, or -1 when the pair is left out. Compare rows first take one time
 * comparison from CompareFileTimeEx, then a history from PairHistory, then the decision from
 * CheckCompare, in that order. The process-wide Parameters, SnapshotLookup and cError are shared
 * by all slots, so init resets them before every test function. Further slots check the time
 * comparison, the size ratio, enforce and delete files and the attribute, age and size filters.
 */
#include "engine/PairDecisions.h"
#include "engine/SnapshotLookup.h"

#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "platform/FileTime.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimeZone>

#include <ctime>

namespace {

// 2024-03-01 10:00, the last successful run of the table.
const quint64 T = FileTime::fromDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC));
// Tick count of one second in FileTime units, so offsets below read as seconds and hours instead
// of raw ticks.
constexpr quint64 Second = FileTime::TicksPerSecond;
// 3600 seconds of ticks; the quint64 type keeps the product from overflowing int.
constexpr quint64 Hour = 3600 * Second;

// Builds one side of a pair. A time of 0 returns a default cFileInfo, which these tests treat as
// the side being absent, so size and attributes are only set for a side that exists.
cFileInfo side(quint64 time, qint64 size = 100, quint32 attributes = 0x20)
{
    // Left default-constructed when time is 0, so an absent side carries no size or attributes.
    cFileInfo info;
    if (time != 0) {
        info.LastWriteTime = time;
        info.Size = size;
        info.Attributes = attributes;
    }
    return info;
}

// Maps the table's words to sides: "old" is a day before T, "new" an hour after it, and any other
// word (the tables use "none") gives an absent side. With LastRun set to T, "old" predates the
// last run and "new" follows it.
cFileInfo sideAt(const QString& when)
{
    if (when == u"old")
        return side(T - 24 * Hour);
    if (when == u"new")
        return side(T + Hour);
    return side(0);
}

// The snapshot's word on whether the folders still hold its files; what it knows of each pair is
// given with the pair (cPairRecord).
class FakeSnapshot : public cSnapshotLookup
{
public:
    // Both overrides below report this one value; decisionTable clears it for snapshot words
    // ending in "gone".
    bool otherSideExists = true;
    bool AnyDestFileRemains() const override { return otherSideExists; }
    bool AnySrcFileRemains() const override { return otherSideExists; }
    // Folders with a known identity on the destination are other ones than described.
    bool FoldersAsDescribed(const cFolderPair& searchFolders, const cFolderPair& folders) const override
    {
        // Returns true only when neither folder pair's destination has a known identity, so giving
        // a destination an identity is enough to make the folders count as different.
        return !searchFolders.Dest.known() && !folders.Dest.known();
    }
};

// A compare-mask pair routed as the scan routes it, with its history worked out from what the
// snapshot knows of it.
bool decideCompare(const cFileInfo& src, const cFileInfo& dest, quint16& flags, const cPairRecord& record = {})
{
    // Fixed names, since only the two cFileInfo values and the record vary between rows.
    const QString srcDirectory = QStringLiteral("\\s\\"), destDirectory = QStringLiteral("\\d\\"),
                  key = QStringLiteral("f.txt");
    // Computed once and handed to both PairHistory and CheckCompare, so the history and the
    // decision see the same comparison under the current TimeDifference and IgnoreDST.
    const qint32 cft = CompareFileTimeEx(src.LastWriteTime, dest.LastWriteTime);
    // The history must exist before CheckCompare, which takes it as its last argument.
    const cPairHistory history = PairHistory(srcDirectory, destDirectory, key, src, dest, cft, record);
    // The return value says whether the pair is listed; the chosen flags are written into flags.
    return CheckCompare(srcDirectory, destDirectory, key, src, dest, cft, flags, false, history);
}

// "sync" lets both sides change, "backup" only the destination, "restore" only the source, and any
// other word (the tables use "neither") neither side.
void setMode(const QString& mode)
{
    Parameters.ThisTouchSrc = mode == u"sync" || mode == u"restore";
    Parameters.ThisTouchDest = mode == u"sync" || mode == u"backup";
}

} // namespace

// QtTest runs initTestCase once, init before each test function, and each _data slot to supply the
// rows of the function with the same name.
class TestPairDecisions : public QObject
{
    Q_OBJECT
private slots:
    // Nine hours east of UTC, ten in summer; set before anything reads the local offset.
    void initTestCase()
    {
        // Set in the environment before any local-time conversion in the process.
        qputenv("TZ", "XST-9XDT,M3.5.0,M10.5.0/3");
        // Makes the C library reread TZ, so later local-time conversions use the zone just set.
        tzset();
    }

    // Runs before every test function, so no setting, snapshot pointer or error count carries over
    // from an earlier test.
    void init()
    {
        // A fresh default cParameters, with attributes at 6 and the size ceiling at the largest
        // qint64 so no size limit applies.
        Parameters = cParameters();
        Parameters.Attributes = 6;
        Parameters.MaxSize = std::numeric_limits<qint64>::max();
        // Tests that point SnapshotLookup at a stack-local fake leave it dangling when they
        // return; clearing it here keeps the next test from reaching that object.
        SnapshotLookup = nullptr;
        // Starts the error count at zero so propertiesOnlyAndUnreadable can expect exactly one.
        cError = 0;
    }

    // Each row gives a mode, the orphan setting, ListSkip, the two sides, what the snapshot knows,
    // whether a last run is known, and the flag word expected.
    void decisionTable_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("orphan"); // given to all five orphan settings
        QTest::addColumn<bool>("listSkip");
        QTest::addColumn<QString>("src"); // "old", "new" or "none"
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("snapshot"); // "none", "absent", "existed", "gone", "conflict", "conflict gone"
        QTest::addColumn<bool>("lastRun");
        QTest::addColumn<int>("expected"); // the flag word, -1 left out

        // Shorthands for the expected words: forward, backward, delete and skip each carry
        // cfContents, and DM is a skip flagged as a double modification.
        const int F = cfForward | cfContents, B = cfBackward | cfContents, X = cfDelete | cfContents,
                  S = cfSkip | cfContents, DM = cfSkip | cfContents | cfDoubleModification;
        // Turns the C-string literals into QStrings in the order the columns were declared.
        const auto row = [](const char* name, const char* mode, int orphan, bool listSkip, const char* src,
                            const char* dest, const char* snapshot, bool lastRun, int expected) {
            QTest::newRow(name) << QString::fromLatin1(mode) << orphan << listSkip << QString::fromLatin1(src)
                                << QString::fromLatin1(dest) << QString::fromLatin1(snapshot) << lastRun << expected;
        };
        // Backup
        row("backup: source only, D1 forward", "backup", omForward, false, "new", "none", "none", false, F);
        // With ListSkip off, a skipped orphan is not listed at all; row 118 shows the same pair
        // listed as a skip once ListSkip is on.
        row("backup: source only, D1 skip", "backup", omSkip, false, "new", "none", "none", false, -1);
        row("backup: source only, D1 skip, listed", "backup", omSkip, true, "new", "none", "none", false, S);
        row("backup: source only, D1 only", "backup", omOnly, false, "new", "none", "none", false, F);
        row("backup: both, source newer", "backup", omForward, false, "new", "old", "none", false, F);
        // "Only" leaves out a pair present on both sides, even with the source newer, unless
        // ListSkip lists it as a skip.
        row("backup: both, source newer, D1 only", "backup", omOnly, false, "new", "old", "none", false, -1);
        row("backup: both, D1 only, listed", "backup", omOnly, true, "new", "old", "none", false, S);
        // Backup never copies a newer destination back, and equal sides are not listed either.
        row("backup: both, destination newer", "backup", omForward, false, "old", "new", "none", false, -1);
        row("backup: both, equal", "backup", omForward, false, "old", "old", "none", false, -1);
        row("backup: destination only, D2 delete", "backup", omDelete, false, "none", "old", "none", false, X);
        row("backup: destination only, D2 skip", "backup", omSkip, false, "none", "old", "none", false, -1);
        // With a non-delete, non-skip setting, a destination-only file in backup is copied
        // backward.
        row("backup: destination only, D2 other", "backup", omForward, false, "none", "old", "none", false, B);
        // Synchronise
        row("sync: source only, B both ways", "sync", omForwardBackward, false, "new", "none", "none", false, F);
        row("sync: destination only, B both ways", "sync", omForwardBackward, false, "none", "new", "none", false, B);
        row("sync: both, source newer", "sync", omForwardBackward, false, "new", "old", "none", false, F);
        row("sync: both, destination newer", "sync", omForwardBackward, false, "old", "new", "none", false, B);
        row("sync: both, B only", "sync", omOnly, false, "new", "old", "none", false, -1);
        row("sync: both, B only, listed", "sync", omOnly, true, "old", "new", "none", false, S);
        row("sync: source only, B skip", "sync", omSkip, false, "new", "none", "none", false, -1);
        row("sync: source only, B delete", "sync", omDelete, false, "new", "none", "none", false, X);
        row("sync: destination only, B delete", "sync", omDelete, false, "none", "new", "none", false, X);
        // The snapshot word is "none", so SnapshotLookup stays null and lookup falls back to
        // copying the one-sided file.
        row("sync: lookup without snapshot copies", "sync", omLookup, false, "old", "none", "none", true, F);
        row("sync: lookup, not in snapshot, copied", "sync", omLookup, false, "old", "none", "absent", true, F);
        // ListedWhereMissing is set and the source has not changed since the last run T, so the
        // file the destination lost is deleted.
        row("sync: lookup, source only, existed, unchanged: deleted", "sync", omLookup, false, "old", "none", "existed",
            true, X);
        // The source was written an hour after the last run, so it changed while its other side
        // vanished: skipped as a double modification.
        row("sync: lookup, source only, changed since last run: double modification", "sync", omLookup, false, "new",
            "none", "existed", true, DM);
        // With LastRun 0 there is nothing to tell an unchanged source from a changed one, so the
        // pair becomes a double modification.
        row("sync: lookup, source only, no last run known: double modification", "sync", omLookup, false, "old", "none",
            "existed", false, DM);
        // The fake reports no destination file remaining, so the missing side is not read as a
        // deletion and the file is copied.
        row("sync: lookup, destination folders gone: copied", "sync", omLookup, false, "old", "none", "gone", true, F);
        row("sync: lookup, destination only, existed, unchanged: deleted", "sync", omLookup, false, "none", "old",
            "existed", true, X);
        row("sync: lookup, destination only, changed: double modification", "sync", omLookup, false, "none", "new",
            "existed", true, DM);
        row("sync: lookup, source folders gone: copied back", "sync", omLookup, false, "none", "old", "gone", true, B);
        // A kept conflict stays one whatever changed since, also when one of its sides is gone.
        row("sync: kept conflict, both old", "sync", omLookup, false, "old", "old", "conflict", true, -1);
        // The edited side still wins the direction but the pair stays marked as a double
        // modification.
        row("sync: kept conflict, source edited since", "sync", omLookup, false, "new", "old", "conflict", true,
            F | cfDoubleModification);
        row("sync: kept conflict, destination edited since", "sync", omLookup, false, "old", "new", "conflict", true,
            B | cfDoubleModification);
        row("sync: kept conflict, no last run known", "sync", omLookup, false, "new", "old", "conflict", false,
            F | cfDoubleModification);
        // A kept conflict with one side deleted is skipped as a double modification rather than
        // deleted.
        row("sync: kept conflict, destination deleted", "sync", omLookup, false, "old", "none", "conflict", true, DM);
        row("sync: kept conflict, source deleted", "sync", omLookup, false, "none", "old", "conflict", true, DM);
        // "conflict gone" clears otherSideExists, so the one-sided file is copied as in the
        // ordinary lookup case.
        row("sync: kept conflict, destination side gone: copied", "sync", omLookup, false, "old", "none",
            "conflict gone", true, F);
        // Only lookup consults the record; both-ways mode treats the kept conflict as a plain
        // source-only file.
        row("sync: kept conflict, B both ways: ordinary", "sync", omForwardBackward, false, "old", "none", "conflict",
            true, F);
        // Restore
        row("restore: both, source newer", "restore", omBackward, false, "new", "old", "none", false, -1);
        row("restore: both, destination newer", "restore", omBackward, false, "old", "new", "none", false, B);
        // "Only" again leaves out a pair present on both sides.
        row("restore: both, destination newer, S1 only", "restore", omOnly, false, "old", "new", "none", false, -1);
        row("restore: destination only, S1 backward", "restore", omBackward, false, "none", "old", "none", false, B);
        row("restore: destination only, S1 skip", "restore", omSkip, false, "none", "old", "none", false, -1);
        row("restore: destination only, S1 skip, listed", "restore", omSkip, true, "none", "old", "none", false,
            cfSkip | cfContents);
        row("restore: source only, S2 delete", "restore", omDelete, false, "new", "none", "none", false, X);
        row("restore: source only, S2 skip", "restore", omSkip, false, "new", "none", "none", false, -1);
        row("restore: source only, S2 other", "restore", omForward, false, "new", "none", "none", false, F);
        // Neither side may change
        row("neither: source only", "neither", omSkip, false, "new", "none", "none", false, F);
        row("neither: destination only", "neither", omSkip, false, "none", "new", "none", false, B);
        row("neither: both, source newer", "neither", omForward, false, "new", "old", "none", false, -1);
        row("neither: both, destination newer", "neither", omForward, false, "old", "new", "none", false, -1);
    }

    void decisionTable()
    {
        QFETCH(QString, mode);
        QFETCH(int, orphan);
        QFETCH(bool, listSkip);
        QFETCH(QString, src);
        QFETCH(QString, dest);
        QFETCH(QString, snapshot);
        QFETCH(bool, lastRun);
        QFETCH(int, expected);
        setMode(mode);
        // The column holds a plain int, cast back to the enum here.
        const auto om = static_cast<cOrphanMode>(orphan);
        // The same setting goes into all five orphan settings, so the row holds whichever one the
        // code reads for its mode and sides.
        Parameters.OrphanModeD1 = Parameters.OrphanModeD2 = Parameters.OrphanModeB = om;
        Parameters.OrphanModeS1 = Parameters.OrphanModeS2 = om;
        Parameters.ListSkip = listSkip;
        // 0 stands for no known last run.
        Parameters.LastRun = lastRun ? T : 0;
        FakeSnapshot fake;
        // Both "gone" and "conflict gone" make the fake report the other side's files gone.
        fake.otherSideExists = !snapshot.endsWith(u"gone");
        cPairRecord record;
        // True only for "existed" or "gone" with exactly one side absent; the != of the two tests
        // is an exclusive or. For src "old" and dest "none" it is false != true, so true.
        record.ListedWhereMissing =
            (snapshot == u"existed" || snapshot == u"gone") && (src == u"none") != (dest == u"none");
        // Covers both "conflict" and "conflict gone".
        record.KeptConflict = snapshot.startsWith(u"conflict");
        // The fake lives on this stack frame; init clears the pointer before the next test.
        if (snapshot != u"none")
            SnapshotLookup = &fake;
        // Starts with every bit set, so a listed pair matches the expected word only when
        // CheckCompare writes the whole word, not when it just adds bits.
        quint16 flags = 0xFFFF;
        const bool listed = decideCompare(sideAt(src), sideAt(dest), flags, record);
        // Folds the return value and the flags into one int so one column can hold both outcomes.
        QCOMPARE(listed ? int(flags) : -1, expected);
    }

    // Pairs whose two sides are both there, decided by how each changed since the state at which
    // they last agreed (both "0123456789", 10 bytes, stamped T): each side is compared with its own
    // state exactly, whatever the tolerance; a stamp exactly an hour away with the same size has
    // the sides' bytes compared, and so have two sides that both changed or never agreed. The
    // sides' bytes are on disk; their stamps are given.
    void historyTable_data()
    {
        // Each row gives a mode, the kept state, a version name for each side, the tolerance,
        // whether the destination copies are encrypted, and the flag word expected.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("state"); // "agreed", "never agreed", "none kept" (an older snapshot)
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dest");
        // Copied into Parameters.TimeDifference, the same tolerance the compareFileTimeEx rows
        // exercise in seconds.
        QTest::addColumn<int>("timeDifference");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("expected"); // the flag word, -1 left out

        // F and B carry cfContents; DM and cfChangedSide are added to them as single bits.
        const int F = cfForward | cfContents, B = cfBackward | cfContents, DM = cfDoubleModification,
                  changed = cfChangedSide;
        const auto row = [](const char* name, const char* mode, const char* state, const char* src, const char* dest,
                            int timeDifference, bool encrypted, int expected) {
            QTest::newRow(name) << QString::fromLatin1(mode) << QString::fromLatin1(state) << QString::fromLatin1(src)
                                << QString::fromLatin1(dest) << timeDifference << encrypted << expected;
        };
        // Names from the versions table in historyTable; any other name fails the QVERIFY there.
        const char* agreed = "as agreed";
        // 0.6 s stays within every tolerance used here, so only the exact comparison against the
        // kept state shows the change.
        const char* soon = "saved 0.6 s later";
        // Synchronise
        row("sync: neither changed", "sync", "agreed", agreed, agreed, 2, false, -1);
        // Within the 2 s tolerance the sides would compare equal, but the source differs from its
        // own kept state, so it is copied forward.
        row("sync: source saved 0.6 s later", "sync", "agreed", soon, agreed, 2, false, F);
        row("sync: source saved 0.6 s later, no tolerance", "sync", "agreed", soon, agreed, 0, false, F);
        row("sync: source saved 2 s later", "sync", "agreed", "saved 2 s later", agreed, 2, false, F);
        // Sync picks up a destination-side change and copies it back, adding cfChangedSide.
        row("sync: destination saved 0.6 s later", "sync", "agreed", agreed, soon, 2, false, B | changed);
        // A source moved back a day is still a change against its state and goes forward, marked
        // cfChangedSide.
        row("sync: source put back older", "sync", "agreed", "put back older", agreed, 2, false, F | changed);
        // An hour away with the same size gets its bytes compared; these match, so nothing is
        // listed.
        row("sync: source an hour away, same bytes", "sync", "agreed", "an hour later, same bytes", agreed, 2, false,
            -1);
        row("sync: both an hour away, same bytes", "sync", "agreed", "an hour later, same bytes",
            "an hour later, same bytes", 2, false, -1);
        // The same hour-away case with different bytes is copied forward.
        row("sync: source rewritten an hour later", "sync", "agreed", "an hour later, other bytes", agreed, 2, false,
            F);
        // Both sides changed to different bytes: forward, flagged as a double modification.
        row("sync: both saved, other bytes", "sync", "agreed", soon, "saved 0.6 s later, other bytes", 2, false,
            F | DM);
        // Both changed, but to identical bytes, so the pair is left out.
        row("sync: both saved, the same bytes", "sync", "agreed", soon, soon, 2, false, -1);
        row("sync: never agreed, look-alikes", "sync", "never agreed", agreed, "as agreed, other bytes", 2, false,
            F | DM);
        row("sync: never agreed, the same bytes", "sync", "never agreed", agreed, agreed, 2, false, -1);
        // With DirAes set, the look-alike pair is left out instead of flagged, unlike row 253.
        row("sync: never agreed, look-alikes, encrypted copies", "sync", "never agreed", agreed,
            "as agreed, other bytes", 2, true, -1);
        // Without kept states the look-alikes are judged on time and size alone and left out.
        row("sync: no states kept, look-alikes", "sync", "none kept", agreed, "as agreed, other bytes", 2, false, -1);
        // Backup
        row("backup: source saved 0.6 s later", "backup", "agreed", soon, agreed, 2, false, F);
        // Backup ignores a change made only on the destination, whether newer or older.
        row("backup: destination saved 0.6 s later", "backup", "agreed", agreed, soon, 2, false, -1);
        row("backup: source put back older", "backup", "agreed", "put back older", agreed, 2, false, F | changed);
        row("backup: destination put back older", "backup", "agreed", agreed, "put back older", 2, false, -1);
        row("backup: never agreed, look-alikes", "backup", "never agreed", agreed, "as agreed, other bytes", 2, false,
            F | DM);
        // Restore
        row("restore: destination saved 0.6 s later", "restore", "agreed", agreed, soon, 2, false, B | changed);
        // Restore ignores a change made only on the source, whether newer or older.
        row("restore: source saved 0.6 s later", "restore", "agreed", soon, agreed, 2, false, -1);
        row("restore: destination put back older", "restore", "agreed", agreed, "put back older", 2, false,
            B | changed);
        row("restore: source put back older", "restore", "agreed", "put back older", agreed, 2, false, -1);
        // In restore, the never-agreed look-alikes go backward, flagged as a double modification.
        row("restore: never agreed, look-alikes", "restore", "never agreed", agreed, "as agreed, other bytes", 2, false,
            B | DM);
    }

    void historyTable()
    {
        QFETCH(QString, mode);
        QFETCH(QString, state);
        QFETCH(QString, src);
        QFETCH(QString, dest);
        QFETCH(int, timeDifference);
        QFETCH(bool, encrypted);
        QFETCH(int, expected);
        // One version of a side: how far from the agreed stamp T it was saved, and its content.
        struct Version
        {
            qint64 ms; // from the agreed stamp
            QByteArray bytes;
        };
        // Every version is 10 bytes except "put back older", which has 5, so that one also differs
        // in size from the kept state.
        const QHash<QString, Version> versions = {
            {QStringLiteral("as agreed"), {0, "0123456789"}},
            {QStringLiteral("as agreed, other bytes"), {0, "ABCDEFGHIJ"}},
            {QStringLiteral("saved 0.6 s later"), {600, "ABCDEFGHIJ"}},
            {QStringLiteral("saved 0.6 s later, other bytes"), {600, "KLMNOPQRST"}},
            {QStringLiteral("saved 2 s later"), {2000, "ABCDEFGHIJ"}},
            {QStringLiteral("an hour later, same bytes"), {3600000, "0123456789"}},
            {QStringLiteral("an hour later, other bytes"), {3600000, "ABCDEFGHIJ"}},
            {QStringLiteral("put back older"), {-86400000, "older"}},
        };
        // Stops on a misspelt version name instead of reading a default-constructed Version.
        QVERIFY(versions.contains(src) && versions.contains(dest));
        setMode(mode);
        // The kept state is only consulted in lookup mode.
        Parameters.OrphanModeB = omLookup;
        Parameters.TimeDifference = timeDifference;
        // Together with the 2 s tolerance, a stamp exactly one hour away is equal to the time
        // comparison, so those rows rely on the byte comparison.
        Parameters.IgnoreDST = 1;
        // The stamps are built from T, a UTC time, so they are read as UTC.
        Parameters.UseUTC = true;
        Parameters.DirAes = encrypted;
        // The two sides on disk, through the drive "C:" that maps "/".
        const QString folder = TestEnvironment::home() + QStringLiteral("/history");
        // Writes the version's bytes to f.txt in a fresh folder and returns that folder's Windows
        // path with the drive letter dropped by mid(2) and a trailing backslash added, for use
        // with the "C:" drives set below.
        const auto sideOf = [&](const QString& name, const QString& spec, QString& directory) {
            const QString host = folder + QLatin1Char('/') + name;
            QDir().mkpath(host);
            TestEnvironment::writeFile(host + QStringLiteral("/f.txt"), versions[spec].bytes);
            directory = TestEnvironment::win(host).mid(2) + QLatin1Char('\\');
            // Multiplying before dividing keeps sub-second offsets exact, as 600 ms becomes 600 *
            // Second / 1000 ticks. For "put back older" the product is negative; the cast to
            // quint64 wraps it, and the unsigned addition wraps back to T minus one day.
            return side(T + quint64(versions[spec].ms * qint64(Second) / 1000), versions[spec].bytes.size());
        };
        // The drive the folder paths above lack.
        Parameters.SrcDrive0 = Parameters.DestDrive0 = QStringLiteral("C:");
        QString srcDirectory, destDirectory;
        const cFileInfo srcSide = sideOf(QStringLiteral("s"), src, srcDirectory);
        const cFileInfo destSide = sideOf(QStringLiteral("d"), dest, destDirectory);
        cPairRecord record;
        // Only the "none kept" rows stand for a snapshot without kept states.
        record.StatesKept = state != u"none kept";
        // Both sides agreed at 10 bytes stamped T, matching "as agreed"; the other states keep
        // record.State default.
        if (state == u"agreed")
            record.State = {10, T, 10, T};
        record.NeverAgreed = state == u"never agreed";
        const QString key = QStringLiteral("f.txt");
        // The sides are compared on their stamps only; the bytes on disk are left to the decision
        // code.
        const qint32 cft = CompareFileTimeEx(srcSide.LastWriteTime, destSide.LastWriteTime);
        const cPairHistory history = PairHistory(srcDirectory, destDirectory, key, srcSide, destSide, cft, record);
        // Starts at zero; the comparison is exact, so any stray bit fails the row.
        quint16 flags = 0;
        const bool listed =
            CheckCompare(srcDirectory, destDirectory, key, srcSide, destSide, cft, flags, false, history);
        QCOMPARE(listed ? int(flags) : -1, expected);
    }

    // A destination folder that is not the one the snapshot described keeps it from deleting a
    // file the source lost; rotating generations put another folder under that name at every
    // run by design, so there only the source's folders count.
    void destinationFoldersOfGenerations_data()
    {
        // Each row gives a variation mode and the flag word expected for a file the source lost.
        QTest::addColumn<int>("variation");
        QTest::addColumn<int>("expected");
        // With a fixed destination the folder mismatch blocks the deletion and the file is copied
        // back instead.
        QTest::newRow("fixed destination") << int(vmFixed) << int(cfBackward | cfContents);
        // Under rotating generations the same mismatch is ignored and the file is deleted.
        QTest::newRow("rotating generations") << int(vmGenerations) << int(cfDelete | cfContents);
    }
    void destinationFoldersOfGenerations()
    {
        QFETCH(int, variation);
        QFETCH(int, expected);
        setMode(QStringLiteral("sync"));
        Parameters.OrphanModeB = omLookup;
        // The column stores the enum as an int.
        Parameters.VariationMode = static_cast<cVariationMode>(variation);
        Parameters.LastRun = T;
        FakeSnapshot fake;
        SnapshotLookup = &fake;
        cPairRecord listed;
        listed.ListedWhereMissing = true;
        // Both sides are given folder identities, so the fake's FoldersAsDescribed reports the
        // folders as different from the snapshot's.
        const cFolderPair folders{
            QStringLiteral("\\s\\"), QStringLiteral("\\d\\"), {{1, 2}, {}, {}, true}, {{1, 3}, {}, {}, true}, {}, {}};
        // Both the searched and the scanned folders are set, since FoldersAsDescribed takes one of
        // each.
        SetScannedSearchFolders(folders);
        SetScannedFolders(folders);
        quint16 flags = 0;
        // The source is absent and the destination predates the last run T, so only the folder
        // check stands between it and deletion.
        QVERIFY(decideCompare(sideAt(QStringLiteral("none")), sideAt(QStringLiteral("old")), flags, listed));
        // Cleared before the QCOMPARE so a failing comparison does not leave these folders set for
        // later tests.
        SetScannedSearchFolders(cFolderPair());
        SetScannedFolders(cFolderPair());
        QCOMPARE(int(flags), expected);
    }

    void compareFileTimeEx_data()
    {
        // Each row gives the time difference, the tolerance, the IgnoreDST value, and the expected
        // sign: 1, 0 or -1.
        QTest::addColumn<qint64>("difference"); // FileTime1 - FileTime2 in 100 ns
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("dst");
        QTest::addColumn<int>("expected");
        // Second in qint64, so the products below are done in 64 bits.
        const qint64 s = qint64(Second);
        QTest::newRow("1.9 s, no tolerance") << 19 * s / 10 << 0 << 0 << 1;
        QTest::newRow("-1.9 s, no tolerance") << -19 * s / 10 << 0 << 0 << -1;
        // 1.9 s is within a tolerance of 2, so equal, while row 374 with no tolerance gives 1.
        QTest::newRow("1.9 s, tolerance 2") << 19 * s / 10 << 2 << 0 << 0;
        // Differences under a second compare equal even with no tolerance.
        QTest::newRow("under a second, any tolerance") << 9 * s / 10 << 0 << 0 << 0;
        // With one DST hour allowed, 3600 s is a one-hour shift and -3602 s is an hour plus 2 s,
        // within tolerance; 3603 s and -3603 s exceed it.
        QTest::newRow("3600 s, DST 1, tolerance 2") << 3600 * s << 2 << 1 << 0;
        QTest::newRow("-3602 s, DST 1, tolerance 2") << -3602 * s << 2 << 1 << 0;
        QTest::newRow("3603 s, DST 1, tolerance 2") << 3603 * s << 2 << 1 << 1;
        QTest::newRow("-3603 s, DST 1, tolerance 2") << -3603 * s << 2 << 1 << -1;
        // One allowed hour does not cover 7200 s; two do.
        QTest::newRow("7200 s, DST 1") << 7200 * s << 0 << 1 << 1;
        QTest::newRow("7200 s, DST 2") << 7200 * s << 0 << 2 << 0;
        // A tolerance of -5 acts as 0: zero is still equal, 3 s is newer.
        QTest::newRow("negative tolerance counts as none") << 0LL << -5 << 0 << 0;
        QTest::newRow("negative tolerance, 3 s") << 3 * s << -5 << 0 << 1;
        // 50000 whole hours lie within an allowance of INT_MAX hours; adding 7 s leaves a
        // remainder the zero tolerance does not cover.
        QTest::newRow("huge DST allowance, whole hours") << 50000 * 3600 * s << 0 << INT_MAX << 0;
        QTest::newRow("huge DST allowance, not whole hours") << (50000 * 3600 + 7) * s << 0 << INT_MAX << 1;
        // A million seconds lie within a tolerance of INT_MAX seconds.
        QTest::newRow("huge tolerance") << 1000000 * s << INT_MAX << 0 << 0;
    }

    void compareFileTimeEx()
    {
        QFETCH(qint64, difference);
        QFETCH(int, tolerance);
        QFETCH(int, dst);
        QFETCH(int, expected);
        Parameters.TimeDifference = tolerance;
        Parameters.IgnoreDST = dst;
        const quint64 base = T;
        QElapsedTimer timer;
        timer.start();
        // The difference is added to T, so negative rows wrap as unsigned arithmetic and land
        // before T.
        QCOMPARE(CompareFileTimeEx(base + quint64(difference), base), expected);
        // Also requires each comparison to return within 100 ms, which the INT_MAX rows exercise.
        QVERIFY(timer.elapsed() < 100);
    }

    void compareFileTimeExEdges()
    {
        // A stamp of 0 counts as older than any other, and 0 against 0 still returns 1 rather than
        // 0.
        QCOMPARE(CompareFileTimeEx(T, 0), 1);
        QCOMPARE(CompareFileTimeEx(0, 0), 1);
        // Far apart in both directions: no overflow in the difference.
        QCOMPARE(CompareFileTimeEx(std::numeric_limits<quint64>::max(), 1), 1);
        // The reverse of the previous line must give the opposite sign.
        QCOMPARE(CompareFileTimeEx(1, std::numeric_limits<quint64>::max()), -1);
    }

    void sizeRatioAndEqualTimes_data()
    {
        // Each row gives the source time and both sizes with the factor; the destination is always
        // stamped T.
        QTest::addColumn<quint64>("srcTime");
        QTest::addColumn<qint64>("srcSize");
        QTest::addColumn<qint64>("destSize");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("expected");
        const int F = cfForward | cfContents;
        // Equal times and sizes: the pair is left out.
        QTest::newRow("equal times and sizes: left out") << T << 100LL << 100LL << 10 << -1;
        // With equal times a single byte of difference lists the pair forward with
        // cfSizeDifference.
        QTest::newRow("equal times, 100 and 101") << T << 100LL << 101LL << 10 << (F | cfSizeDifference);
        // 1001 exceeds 10 times 100, so the sizes count as different; 1000 in the next row does
        // not, so the ratio must be strictly exceeded.
        QTest::newRow("newer, 1001 against 100, factor 10")
            << T + Hour << 1001LL << 100LL << 10 << (F | cfSizeDifference);
        QTest::newRow("newer, 1000 against 100, factor 10") << T + Hour << 1000LL << 100LL << 10 << F;
        // 2^62 against 2^61 with factor INT_MAX must not overflow into a false size difference.
        QTest::newRow("newer, huge factor does not overflow") << T + Hour << (1LL << 62) << (1LL << 61) << INT_MAX << F;
        // 2^62 is exactly twice 2^61, so one byte more exceeds factor 2.
        QTest::newRow("newer, huge sizes, factor 2")
            << T + Hour << (1LL << 62) + 1 << (1LL << 61) << 2 << (F | cfSizeDifference);
        // Factor 0 acts as 1, so equal sizes are not a difference; a negative factor also acts as
        // 1, so 101 against 100 is.
        QTest::newRow("newer, factor 0 counts as 1: equal sizes") << T + Hour << 100LL << 100LL << 0 << F;
        QTest::newRow("newer, negative factor counts as 1")
            << T + Hour << 100LL << 101LL << -3 << (F | cfSizeDifference);
    }

    void sizeRatioAndEqualTimes()
    {
        QFETCH(quint64, srcTime);
        QFETCH(qint64, srcSize);
        QFETCH(qint64, destSize);
        QFETCH(int, factor);
        QFETCH(int, expected);
        setMode(QStringLiteral("backup"));
        // Switches on the size-ratio check the factor belongs to.
        Parameters.SizeDifferencesCompare = true;
        Parameters.SizeDifferencesFactor = factor;
        quint16 flags = 0;
        const bool listed = decideCompare(side(srcTime, srcSize), side(T, destSize), flags);
        QCOMPARE(listed ? int(flags) : -1, expected);
    }

    void doubleModification_data()
    {
        // Each row gives the last run, the destination's stamp, and whether a double modification
        // is expected.
        QTest::addColumn<quint64>("lastRun");
        QTest::addColumn<quint64>("destTime");
        QTest::addColumn<bool>("expected");
        // The source is always stamped T + 3 h, so it wins; only a destination also written after
        // a known last run adds the double modification.
        QTest::newRow("destination written after the last run") << T << T + 2 * Hour << true;
        QTest::newRow("destination written before the last run") << T << T - 60 * Second << false;
        QTest::newRow("no last run") << quint64(0) << T + 2 * Hour << false;
    }

    void doubleModification()
    {
        QFETCH(quint64, lastRun);
        QFETCH(quint64, destTime);
        QFETCH(bool, expected);
        setMode(QStringLiteral("sync"));
        Parameters.LastRun = lastRun;
        quint16 flags = 0;
        // Backward and forward both possible in sync; the source is newer in every row.
        QVERIFY(decideCompare(side(T + 3 * Hour), side(destTime), flags));
        QCOMPARE(bool(flags & cfDoubleModification), expected);
        // Whatever bits are added, the category part must stay forward.
        QCOMPARE(flags & cfCategory, int(cfForward));
    }

    // The last run is kept as local wall-clock time. Nine hours east of UTC, and ten in summer,
    // a file written half an hour after the last run must count as changed since, whether the
    // profile stamps files in UTC or in local time with today's offset, and whichever season the
    // last run was in: a conflict on a pair, and no deletion of a one-sided file.
    void lastRunOnTheStampsClock_data()
    {
        // Four rows: stamps in UTC or local time, each with the last run in January or July.
        QTest::addColumn<bool>("useUtc");
        QTest::addColumn<int>("month");
        for (const bool utc : {true, false}) {
            for (const int month : {1, 7}) {
                QTest::addRow("stamps in %s, last run in month %d", utc ? "UTC" : "local time", month) << utc << month;
            }
        }
    }

    void lastRunOnTheStampsClock()
    {
        QFETCH(bool, useUtc);
        QFETCH(int, month);
        // A local wall-clock time, so its offset comes from the TZ set in initTestCase.
        const QDateTime wallClock(QDate(2024, month, 15), QTime(10, 0));
        // Confirms that zone is in effect: nine hours in January, ten in July.
        QCOMPARE(wallClock.offsetFromUtc(), month == 1 ? 9 * 3600 : 10 * 3600);
        setMode(QStringLiteral("sync"));
        Parameters.UseUTC = useUtc;
        // LastRun is derived from the local wall-clock time through its Delphi date value, not
        // from its UTC instant.
        Parameters.LastRun = FileTime::fromDelphi(FileTime::dateTimeToDelphi(wallClock));
        // Minutes from the wall clock, returned as UTC ticks or turned into local ticks to match
        // UseUTC.
        const auto stamp = [&](qint64 minutes) {
            const quint64 utc = FileTime::fromDateTime(wallClock.addSecs(minutes * 60));
            return useUtc ? utc : FileTime::toLocal(utc);
        };
        quint16 flags = 0;
        // Both sides were written after the last run, the source later: forward with a double
        // modification.
        QVERIFY(decideCompare(side(stamp(60)), side(stamp(30)), flags));
        QCOMPARE(int(flags), cfForward | cfContents | cfDoubleModification);
        // The destination predates the last run, so this is a plain forward copy; flags is reused
        // since each comparison is exact.
        QVERIFY(decideCompare(side(stamp(60)), side(stamp(-30)), flags));
        QCOMPARE(int(flags), cfForward | cfContents);

        Parameters.OrphanModeB = omLookup;
        FakeSnapshot fake;
        SnapshotLookup = &fake;
        cPairRecord listed;
        listed.ListedWhereMissing = true;
        // A one-sided file written 30 minutes after the last run counts as changed, so it is
        // skipped as a double modification instead of deleted.
        QVERIFY(decideCompare(side(stamp(30)), side(0), flags, listed));
        QCOMPARE(flags & cfCategory, int(cfSkip));
        QVERIFY(flags & cfDoubleModification);
        // Written 30 minutes before the last run, the same file is deleted.
        QVERIFY(decideCompare(side(stamp(-30)), side(0), flags, listed));
        QCOMPARE(flags & cfCategory, int(cfDelete));
    }

    // Compares properties on two sides that differ only in attributes.
    void propertiesOnlyAndUnreadable()
    {
        setMode(QStringLiteral("backup"));
        Parameters.CompareProperties = true;
        Parameters.SrcDrive0 = QStringLiteral("C:");
        Parameters.DestDrive0 = QStringLiteral("C:");
        quint16 flags = 0;
        // Different attributes, equal times and sizes: properties only. The files do not exist,
        // so their security cannot be read: logged per side, one error, still decided.
        QVERIFY(CheckCompare(QStringLiteral("\\nowhere-src\\"), QStringLiteral("\\nowhere-dest\\"),
                             QStringLiteral("f.txt"), side(T, 100, 0x20), side(T, 100, 0x21), 0, flags, false,
                             cPairHistory()));
        QCOMPARE(int(flags), cfForward | cfDifferentProperties);
        // Both sides fail to read, yet the count rises by exactly one.
        QCOMPARE(cError, 1);
    }

    void enforceAndDelete()
    {
        setMode(QStringLiteral("backup"));
        quint16 flags = 0;
        // An enforce file is copied forward even when the destination is newer.
        QVERIFY(CheckEnforceForward({}, {}, QStringLiteral("f.txt"), side(T), side(T + Hour), -1, flags));
        QCOMPARE(int(flags), cfForward | cfContents);
        // Equal sides with cft 0 are not enforced.
        QVERIFY(!CheckEnforceForward({}, {}, QStringLiteral("f.txt"), side(T), side(T), 0, flags));
        // Enforcing backward does nothing until EnforceBackward is set.
        QVERIFY(!CheckEnforceBackward(side(0), side(T), -1, flags));
        Parameters.EnforceBackward = true;
        QVERIFY(CheckEnforceBackward(side(0), side(T), -1, flags));
        // An absent source with backward enforcement makes the existing destination a deletion,
        // with no cfContents.
        QCOMPARE(int(flags), int(cfDelete));
        // A delete file on one side: deleted, no contents.
        QVERIFY(CheckDeleteForward(side(T), side(0), 1, flags));
        QCOMPARE(int(flags), int(cfDelete));
        QVERIFY(CheckDeleteBackward(side(0), side(T), -1, flags));
        QCOMPARE(int(flags), int(cfDelete));
        // With the source absent, deleting forward does not apply.
        QVERIFY(!CheckDeleteForward(side(0), side(T), -1, flags));
    }

    void filters()
    {
        // Hidden or system on either side leaves the pair out unless compared.
        Parameters.Attributes = 0;
        QVERIFY(!CheckAttributes(side(T, 1, 0x22), side(T, 1, 0x20)));
        QVERIFY(!CheckAttributes(side(T, 1, 0x20), side(T, 1, 0x24)));
        QVERIFY(CheckAttributes(side(T, 1, 0x20), side(0)));
        // At 2 the first bit is admitted while the other still excludes.
        Parameters.Attributes = 2;
        QVERIFY(CheckAttributes(side(T, 1, 0x22), side(T, 1, 0x20)));
        QVERIFY(!CheckAttributes(side(T, 1, 0x24), side(0)));

        // Age: a pair passes when one side is at or after the limit; inverted, when both are older.
        Parameters.ThresholdDate = T;
        QVERIFY(CheckAge(side(T), side(0)));
        QVERIFY(!CheckAge(side(T - 1), side(0)));
        // Inverted, an older source with no destination passes, but a destination one tick after T
        // fails the pair.
        Parameters.InvertAge = true;
        QVERIFY(CheckAge(side(T - 1), side(0)));
        QVERIFY(!CheckAge(side(T - 1), side(T + 1)));

        // Size: the sides that exist must be within, both ends included.
        Parameters.MinSize = 10;
        Parameters.MaxSize = 20;
        QVERIFY(CheckSize(side(T, 10), side(0)));
        QVERIFY(CheckSize(side(0), side(T, 20)));
        QVERIFY(!CheckSize(side(T, 10), side(T, 21)));
        QVERIFY(!CheckSize(side(T, 9), side(0)));
    }
};

DORVAN_TEST_MAIN(TestPairDecisions)
#include "tst_pairdecisions.moc"
