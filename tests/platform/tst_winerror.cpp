/*
 * Tests WinError::fromErrno, which maps an errno value plus a hint of what is missing to a numeric
 * code. Also tests Faults, which makes one chosen call of an operation report a given errno.
 */
#include "platform/Faults.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <cerrno>

class TestWinError : public QObject
{
    Q_OBJECT
private slots:
    void errnoTable_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("pathMissing");
        QTest::addColumn<uint>("code");
        QTest::newRow("missing file") << ENOENT << false << 2u;
        // ENOENT is the only row whose code follows the hint: Missing::File gives 2, and
        // Missing::Path gives 3, the code ENOTDIR also gets.
        QTest::newRow("missing folder on the way") << ENOENT << true << 3u;
        QTest::newRow("not a folder") << ENOTDIR << false << 3u;
        QTest::newRow("access") << EACCES << false << 5u;
        QTest::newRow("permission") << EPERM << false << 5u;
        QTest::newRow("busy") << EBUSY << false << 32u;
        QTest::newRow("exists") << EEXIST << false << 80u;
        QTest::newRow("disk full") << ENOSPC << false << 112u;
        QTest::newRow("invalid") << EINVAL << false << 87u;
        QTest::newRow("name too long") << ENAMETOOLONG << false << 206u;
        QTest::newRow("not empty") << ENOTEMPTY << false << 145u;
        QTest::newRow("other device") << EXDEV << false << 17u;
        QTest::newRow("read-only file system") << EROFS << false << 19u;
        QTest::newRow("input/output") << EIO << false << 31u;
        // Zero, no error, maps to zero.
        QTest::newRow("success") << 0 << false << 0u;
    }
    void errnoTable()
    {
        QFETCH(int, err);
        QFETCH(bool, pathMissing);
        QFETCH(uint, code);
        QCOMPARE(WinError::fromErrno(err, pathMissing ? WinError::Missing::Path : WinError::Missing::File), code);
    }

    void faultsFailTheNthCallOnly()
    {
        Faults::failNth(Faults::Op::Write, 2, ENOSPC);
        QCOMPARE(Faults::check(Faults::Op::Write), 0);
        // Calls to other operations leave the Write count alone, so the second Write call is still
        // the one that fails, and the third passes again.
        QCOMPARE(Faults::check(Faults::Op::Rename), 0);
        QCOMPARE(Faults::check(Faults::Op::Write), ENOSPC);
        QCOMPARE(Faults::check(Faults::Op::Write), 0);
        // With the fourth argument true, the failure stays on after the first Close until clear().
        Faults::failNth(Faults::Op::Close, 1, EIO, true);
        QCOMPARE(Faults::check(Faults::Op::Close), EIO);
        QCOMPARE(Faults::check(Faults::Op::Close), EIO);
        Faults::clear();
        QCOMPARE(Faults::check(Faults::Op::Close), 0);
    }
};

DORVAN_TEST_MAIN(TestWinError)
#include "tst_winerror.moc"
