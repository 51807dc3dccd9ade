/*
 * Checks that Security reads, compares and transfers a file's owner, group, mode bits and POSIX
 * ACLs, all reached through the Windows-style paths that win() builds from host paths. Each test
 * makes files in a fresh temporary folder and sets their permissions with raw system calls. It
 * then asks Security to compare or transfer, and checks the result with stat or Security::read.
 * ACL values come from aclValue in the kernel's extended-attribute layout and are written directly
 * with setxattr. A fault armed with failNth makes one later system call fail, and both init and
 * cleanup clear faults so none outlives its test.
 */
#include "platform/Faults.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using TestEnvironment::win;

namespace {
// A POSIX ACL in the kernel's extended-attribute form: version 2, then (tag, permissions, id)
// entries in tag order.
struct AclEntry
{
    // Must be one of the tag constants below; entries are appended in the order given, so callers
    // list them in ascending tag order.
    quint16 tag;
    quint16 perm;
    quint32 id;
};
constexpr quint16 UserObj = 0x01, User = 0x02, GroupObj = 0x04, Mask = 0x10, Other = 0x20;
// Id written for entries that name no particular user or group, such as UserObj, GroupObj, Mask
// and Other.
constexpr quint32 NoId = 0xFFFFFFFF;

// Builds a 4-byte little-endian version header followed by 8 bytes per entry, so five entries give
// 4 + 5 × 8 = 44 bytes.
QByteArray aclValue(std::initializer_list<AclEntry> entries)
{
    QByteArray v(4, 0);
    qToLittleEndian<quint32>(2, v.data());
    for (const AclEntry& e : entries) {
        // Tag (2 bytes), permissions (2) and id (4), each stored little-endian whatever the host's
        // byte order.
        char raw[8];
        qToLittleEndian<quint16>(e.tag, raw);
        qToLittleEndian<quint16>(e.perm, raw + 2);
        qToLittleEndian<quint32>(e.id, raw + 4);
        v.append(raw, 8);
    }
    return v;
}
} // namespace

// Owner, group, mode and ACLs: read, compared and transferred between files.
class TestSecurity : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // A host path inside this test's folder; winOf passes it through win() to get the path form
    // that Security takes.
    QString host(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QString winOf(const QString& name) const { return win(host(name)); }
    QByteArray raw(const QString& name) const { return QFile::encodeName(host(name)); }
    // Creates the file empty and then chmods it, so bits such as setuid arrive exactly as given
    // instead of being clipped by the umask.
    void makeFile(const QString& name, mode_t mode)
    {
        QFile f(host(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::chmod(raw(name).constData(), mode), 0);
    }

private slots:
    void init()
    {
        Faults::clear();
        m_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/sec-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Clears any fault the test armed but never triggered, so it cannot fire in the next test.
        Faults::clear();
        delete m_dir;
    }

    void modeBits()
    {
        // 04750 includes the setuid bit; after the transfer, b must carry all twelve permission
        // bits for compare to report the files as the same.
        makeFile(QStringLiteral("a"), 04750);
        makeFile(QStringLiteral("b"), 0600);
        bool same = true;
        QCOMPARE(Security::compare(winOf(QStringLiteral("a")), winOf(QStringLiteral("b")), same), 0u);
        QVERIFY(!same);
        QCOMPARE(Security::transfer(winOf(QStringLiteral("a")), winOf(QStringLiteral("b"))), 0u);
        struct stat st;
        QCOMPARE(::stat(raw(QStringLiteral("b")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(04750));
        QCOMPARE(Security::compare(winOf(QStringLiteral("a")), winOf(QStringLiteral("b")), same), 0u);
        QVERIFY(same);

        // A missing second file makes compare fail with FileNotFound, rather than report the files
        // as different.
        QCOMPARE(Security::compare(winOf(QStringLiteral("a")), winOf(QStringLiteral("none")), same),
                 WinError::FileNotFound);
        // Without privileges the owner cannot be changed: the code comes back.
        Faults::failNth(Faults::Op::SetAttributes, 1, EPERM);
        // The first SetAttributes call fails with EPERM, and transfer passes this on as
        // AccessDenied instead of ignoring it.
        QCOMPARE(Security::transfer(winOf(QStringLiteral("b")), winOf(QStringLiteral("a"))), WinError::AccessDenied);
    }

    void owner()
    {
        // Skipped without privileges, since chown to arbitrary ids is refused; transfer must then
        // copy both the user id and the group id.
        if (!Security::hasPrivileges())
            QSKIP("changing owners needs CAP_CHOWN and CAP_FOWNER");
        makeFile(QStringLiteral("a"), 0644);
        makeFile(QStringLiteral("b"), 0644);
        QCOMPARE(::chown(raw(QStringLiteral("a")).constData(), 12345, 23456), 0);
        QCOMPARE(Security::transfer(winOf(QStringLiteral("a")), winOf(QStringLiteral("b"))), 0u);
        SecurityDescriptor d;
        QCOMPARE(Security::read(winOf(QStringLiteral("b")), d), 0u);
        QCOMPARE(d.owner, 12345u);
        QCOMPARE(d.group, 23456u);
    }

    void accessAndDefaultAcl()
    {
        makeFile(QStringLiteral("a"), 0640);
        makeFile(QStringLiteral("b"), 0640);
        // A named user 4242 with read and write, and a mask of read and write: an extended ACL
        // that plain mode bits cannot express.
        const QByteArray acl =
            aclValue({{UserObj, 6, NoId}, {User, 6, 4242}, {GroupObj, 4, NoId}, {Mask, 6, NoId}, {Other, 0, NoId}});
        // Skips on file systems where setxattr cannot store an access ACL.
        if (::setxattr(raw(QStringLiteral("a")).constData(), "system.posix_acl_access", acl.constData(),
                       size_t(acl.size()), 0) != 0)
            QSKIP("the file system has no POSIX ACLs");
        bool same = true;
        QCOMPARE(Security::compare(winOf(QStringLiteral("a")), winOf(QStringLiteral("b")), same), 0u);
        QVERIFY(!same); // same mode bits apart from the mask, but b has no ACL
        QCOMPARE(Security::transfer(winOf(QStringLiteral("a")), winOf(QStringLiteral("b"))), 0u);
        QCOMPARE(Security::compare(winOf(QStringLiteral("a")), winOf(QStringLiteral("b")), same), 0u);
        QVERIFY(same);
        SecurityDescriptor d;
        QCOMPARE(Security::read(winOf(QStringLiteral("b")), d), 0u);
        QCOMPARE(d.accessAcl, acl);
        // The mask's 6 lands in the group bits, so a's 0640 reads back as 0660.
        QCOMPARE(d.mode, 0660u); // group bits show the mask

        // Transferring from a file without ACL removes b's.
        makeFile(QStringLiteral("plain"), 0600);
        // With no ACL on the source, transfer strips b's access ACL and leaves only the source's
        // mode, 0600.
        QCOMPARE(Security::transfer(winOf(QStringLiteral("plain")), winOf(QStringLiteral("b"))), 0u);
        QCOMPARE(Security::read(winOf(QStringLiteral("b")), d), 0u);
        QVERIFY(d.accessAcl.isEmpty());
        QCOMPARE(d.mode, 0600u);

        // Folders carry their default ACL along.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d1")));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("d2")));
        // A default ACL exists only on folders and decides what new entries inside receive, so
        // compare must count it even when the modes match.
        const QByteArray def = aclValue({{UserObj, 7, NoId}, {GroupObj, 5, NoId}, {Other, 0, NoId}});
        QCOMPARE(::setxattr(raw(QStringLiteral("d1")).constData(), "system.posix_acl_default", def.constData(),
                            size_t(def.size()), 0),
                 0);
        QCOMPARE(Security::compare(winOf(QStringLiteral("d1")), winOf(QStringLiteral("d2")), same), 0u);
        QVERIFY(!same);
        QCOMPARE(Security::transfer(winOf(QStringLiteral("d1")), winOf(QStringLiteral("d2"))), 0u);
        QCOMPARE(Security::read(winOf(QStringLiteral("d2")), d), 0u);
        QCOMPARE(d.defaultAcl, def);
        QVERIFY(d.isDirectory);
    }
};

DORVAN_TEST_MAIN(TestSecurity)
#include "tst_security.moc"
