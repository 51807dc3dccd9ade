/*
 * Tests where the program's special folders, its private temporary folders, and its executable and
 * parameters are found on the host, and how each maps to a Windows-style path. Environment
 * variables and user-dirs.dirs feed SpecialFolders, which keeps its answers until reload.
 * TempFolder keeps a private parent below the temporary folder and makes, checks and removes Dir
 * folders in it, while Faults makes chosen system calls fail. ProgramInfo reads the real
 * executable and arguments unless an override is set. cleanup runs after every slot: it restores
 * the variables saved by initTestCase, removes written configuration, reloads and clears faults
 * and overrides, so each slot starts alike.
 */
#include "platform/Faults.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using SpecialFolders::Folder;

namespace {

// "~" at the start of a row's path stands for the test's home folder; "-" for an unset variable.
QString expand(const QString& text)
{
    // Only a leading ~ is replaced; a ~ anywhere else stays as written.
    return text.startsWith(QLatin1Char('~')) ? TestEnvironment::home() + text.mid(1) : text;
}

void setEnv(const char* name, const QString& value)
{
    // A dash unsets the variable instead of setting it.
    if (value == QLatin1String("-"))
        ::unsetenv(name);
    else
        ::setenv(name, QFile::encodeName(expand(value)).constData(), 1);
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Fails if the open fails or if fewer bytes are written than given.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// lstat does not follow a final symbolic link, so a link is seen as itself. If lstat fails, the
// zeroed struct comes back, whose mode has no type, so a missing path is neither a link nor a
// folder.
struct stat lstatOf(const QString& path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool isLink(const QString& path)
{
    return S_ISLNK(lstatOf(path).st_mode);
}

} // namespace

class TestFolders : public QObject
{
    Q_OBJECT

    QByteArray m_config, m_data, m_runtime, m_tmpdir;

    QString parent() const { return TempFolder::parentHostPath(); }

    // Clears whatever a test left where the parent goes.
    void clearParent()
    {
        const QString p = parent();
        // A link or a file is removed itself, never followed. A folder is first made 0700 again,
        // so a mode left by a test cannot stop removeTree from entering it.
        if (isLink(p) || QFileInfo(p).isFile())
            QFile::remove(p);
        else if (QFileInfo::exists(p)) {
            ::chmod(QFile::encodeName(p).constData(), 0700);
            QVERIFY(TempFolder::removeTree(p) == 0);
        }
    }

private slots:
    void initTestCase()
    {
        // Saved once so cleanup can put each variable back after every slot.
        m_config = qgetenv("XDG_CONFIG_HOME");
        m_data = qgetenv("XDG_DATA_HOME");
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        m_tmpdir = qgetenv("TMPDIR");
    }

    void cleanup()
    {
        // Clears any fault still armed, so it cannot hit a later slot's calls.
        Faults::clear();
        qputenv("XDG_CONFIG_HOME", m_config);
        qputenv("XDG_DATA_HOME", m_data);
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        qputenv("TMPDIR", m_tmpdir);
        // Removes any user-dirs.dirs a row wrote, in either configuration folder, so the next row
        // does not read it.
        QFile::remove(expand(QStringLiteral("~/config/user-dirs.dirs")));
        QDir(expand(QStringLiteral("~/.config"))).removeRecursively();
        // SpecialFolders keeps its answers until reload, so it must read the restored variables
        // again.
        SpecialFolders::reload();
        ProgramInfo::setExecutablePathOverride(QString());
        ProgramInfo::clearParametersOverride();
    }

    // --- special folders ---

    void specialFolders_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QStringList>("expected"); // app data, common app data, common docs, docs, desktop, temp

        const QString dash = QStringLiteral("-");
        // With no variables set, the defaults below home are used and the temporary folder is
        // /tmp.
        QTest::newRow("no XDG variables")
            << dash << dash << dash << dash << QByteArray()
            << QStringList{"~/.config", "~/.local/share", "~/Public", "~/Documents", "~/Desktop", "/tmp"};
        // Temp follows XDG_RUNTIME_DIR before TMPDIR, and the trailing slash of ~/data/ is
        // dropped.
        QTest::newRow("XDG variables") << "~/config"
                                       << "~/data/"
                                       << "~/runtime"
                                       << "~/tmp" << QByteArray()
                                       << QStringList{"~/config",    "~/data",    "~/Public",
                                                      "~/Documents", "~/Desktop", "~/runtime"};
        QTest::newRow("TMPDIR without a runtime folder")
            << "~/config"
            << "~/data" << dash << "~/tmp" << QByteArray()
            << QStringList{"~/config", "~/data", "~/Public", "~/Documents", "~/Desktop", "~/tmp"};
        // A relative path in any variable is treated as if the variable were unset.
        QTest::newRow("relative values are ignored")
            << "config"
            << "data"
            << "runtime"
            << "tmp" << QByteArray()
            << QStringList{"~/.config", "~/.local/share", "~/Public", "~/Documents", "~/Desktop", "/tmp"};
        // user-dirs.dirs sets Desktop, Documents and Public. $HOME is expanded, an escaped quote
        // becomes a quote, leading blanks are allowed and a trailing slash is dropped. Names such
        // as XDG_MUSIC_DIR are ignored.
        QTest::newRow("user-dirs.dirs") << "~/config"
                                        << "~/data"
                                        << "~/runtime"
                                        << "~/tmp"
                                        << QByteArray("# written by xdg-user-dirs-update\n"
                                                      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                      "XDG_DOCUMENTS_DIR=\"/srv/docs/Ann \\\"quoted\\\"\"\n"
                                                      "  XDG_PUBLICSHARE_DIR=\"$HOME/Shared Files/\"\n"
                                                      "XDG_MUSIC_DIR=\"$HOME/Music\"\n")
                                        << QStringList{"~/config",       "~/data",
                                                       "~/Shared Files", "/srv/docs/Ann \"quoted\"",
                                                       "~/Schreibtisch", "~/runtime"};
        // Every line is refused: a relative path, an unquoted value, $HOMEX (which is not $HOME
        // followed by a slash) and an empty name, so the defaults stand.
        QTest::newRow("user-dirs.dirs with unusable lines")
            << "~/config"
            << "~/data"
            << "~/runtime"
            << "~/tmp"
            << QByteArray("XDG_DESKTOP_DIR=\"Desk\"\n"
                          "XDG_DOCUMENTS_DIR=$HOME/Docs\n"
                          "XDG_PUBLICSHARE_DIR=\"$HOMEX/p\"\n"
                          "=\"/x\"\n")
            << QStringList{"~/config", "~/data", "~/Public", "~/Documents", "~/Desktop", "~/runtime"};
        QTest::newRow("user-dirs.dirs: the last line of a name wins, $HOME alone is home")
            << "~/config"
            << "~/data"
            << "~/runtime"
            << "~/tmp" << QByteArray("XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"$HOME\"\n")
            << QStringList{"~/config", "~/data", "~/Public", "~/Documents", "~", "~/runtime"};
        // With XDG_CONFIG_HOME unset, the file is read from ~/.config.
        QTest::newRow("user-dirs.dirs in the default configuration folder")
            << dash << "~/data"
            << "~/runtime"
            << "~/tmp" << QByteArray("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n")
            << QStringList{"~/.config", "~/data", "~/Public", "~/Papers", "~/Desktop", "~/runtime"};
    }
    void specialFolders()
    {
        QFETCH(QString, config);
        QFETCH(QString, data);
        QFETCH(QString, runtime);
        QFETCH(QString, tmpdir);
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, expected);
        setEnv("XDG_CONFIG_HOME", config);
        setEnv("XDG_DATA_HOME", data);
        setEnv("XDG_RUNTIME_DIR", runtime);
        setEnv("TMPDIR", tmpdir);
        if (!userDirs.isEmpty()) {
            const QString folder = expand(config == QLatin1String("-") ? QStringLiteral("~/.config") : config);
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeFile(folder + QStringLiteral("/user-dirs.dirs"), userDirs));
        }
        SpecialFolders::reload();

        const Folder folders[] = {Folder::UserAppData, Folder::CommonAppData, Folder::CommonDocuments,
                                  Folder::Documents,   Folder::Desktop,       Folder::Temp};
        for (int i = 0; i < 6; ++i) {
            const QString want = expand(expected.at(i));
            QCOMPARE(SpecialFolders::hostPath(folders[i]), want);
            // The Windows form is the host path's drive form with exactly one trailing backslash.
            QCOMPARE(SpecialFolders::windowsPath(folders[i]), TestEnvironment::win(want) + QLatin1Char('\\'));
        }
    }

    void windowsFolderFormEndsWithOneBackslash()
    {
        // The root maps to C: with one backslash, not two.
        QCOMPARE(SpecialFolders::toWindowsFolder(QStringLiteral("/")), QStringLiteral("C:\\"));
        QCOMPARE(SpecialFolders::toWindowsFolder(QStringLiteral("/home/ann")), QStringLiteral("C:\\home\\ann\\"));
    }

    // --- the temporary parent and its folders ---

    void parentIsPrivateAndOwned()
    {
        // Starts with no parent, so ensureParent must create it.
        clearParent();
        // 0700 masked by 0277 is 0400, a folder its owner can neither write nor enter, so the 0700
        // check below shows ensureParent sets the mode itself.
        const mode_t oldMask = ::umask(0277); // a umask that would leave the folder unusable
        const quint32 code = TempFolder::ensureParent();
        ::umask(oldMask);
        // The umask is already restored, so a failing check cannot leave it changed for later
        // slots.
        QCOMPARE(code, 0u);
        const struct stat st = lstatOf(parent());
        QVERIFY(S_ISDIR(st.st_mode));
        // Masking with 07777 takes in the setuid, setgid and sticky bits, so none of them may be
        // set.
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, ::geteuid());
        // The parent is DorvanTemp in the runtime folder, which the tests' starting environment
        // places at ~/runtime.
        QCOMPARE(parent(), expand(QStringLiteral("~/runtime/DorvanTemp")));
        QCOMPARE(TempFolder::parentWindowsPath(), TestEnvironment::win(parent()) + QStringLiteral("\\"));
        QVERIFY(TempFolder::parentWindowsPath().endsWith(QLatin1String("\\DorvanTemp\\")));
        // A second call accepts the folder it made.
        QCOMPARE(TempFolder::ensureParent(), 0u);
    }

    void missingTemporaryFolderIsCreated()
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        // With no runtime folder TMPDIR decides, and the folder it names does not exist yet, so
        // createUnique must make every missing folder on the way.
        setEnv("TMPDIR", QStringLiteral("~/tmp/not/yet"));
        SpecialFolders::reload();
        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), 0u);
        QVERIFY(folder.startsWith(expand(QStringLiteral("~/tmp/not/yet/DorvanTemp/Dir"))));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void unsafeParentIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a private folder of ours") << "link";
        QTest::newRow("mode 0777") << "0777";
        QTest::newRow("mode 0750") << "0750";
        QTest::newRow("a file") << "file";
        QTest::newRow("another user's folder") << "other";
    }
    void unsafeParentIsRefused()
    {
        QFETCH(QString, kind);
        clearParent();
        const QString p = parent();
        // A private folder of ours that the planted link points at; nothing may appear in it.
        const QString target = expand(QStringLiteral("~/planted"));
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        const QByteArray pName = QFile::encodeName(p);
        if (kind == QLatin1String("link")) {
            // The parent is a symbolic link, even though the folder it points to would otherwise
            // pass.
            QVERIFY(QFile::link(target, p));
        } else if (kind == QLatin1String("file")) {
            QVERIFY(writeFile(p, "x"));
        } else {
            QVERIFY(QDir().mkdir(p));
            // The other-user case uses 0700, so only its owner differs from a folder that is
            // accepted.
            const mode_t mode = kind == QLatin1String("0777") ? 0777 : kind == QLatin1String("0750") ? 0750 : 0700;
            QVERIFY(::chmod(pName.constData(), mode) == 0);
            // Changing the owner needs privilege; without it the row is skipped.
            if (kind == QLatin1String("other") && ::chown(pName.constData(), 65534, 65534) != 0)
                QSKIP("changing a folder's owner needs root");
        }
        // Taken with lstat, so a link's own mode and owner are compared, not its target's.
        const struct stat before = lstatOf(p);

        // Both entry points refuse the same parent with AccessDenied, and folder stays empty.
        QCOMPARE(TempFolder::ensureParent(), WinError::AccessDenied);
        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), WinError::AccessDenied);
        QVERIFY(folder.isEmpty());

        // Left exactly as found, and nothing was made through it.
        const struct stat after = lstatOf(p);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QVERIFY(QDir(target).isEmpty());
        // Nothing may have been made inside the world-writable folder either.
        QVERIFY(kind != QLatin1String("0777") || QDir(p).isEmpty());
        // Ownership is taken back so clearParent's chmod and removal act on a folder of ours.
        if (kind == QLatin1String("other"))
            QVERIFY(::chown(pName.constData(), ::geteuid(), ::getegid()) == 0);
        clearParent();
    }

    void uniqueFoldersAreDistinctAndPrivate()
    {
        QSet<QString> seen;
        // Forty calls in a row must each give a new name.
        for (int i = 0; i < 40; ++i) {
            QString folder;
            QCOMPARE(TempFolder::createUnique(folder), 0u);
            QVERIFY2(!seen.contains(folder), qPrintable(folder));
            seen.insert(folder);
            // Each folder is made directly in the parent, under a name beginning with Dir.
            QCOMPARE(QFileInfo(folder).absolutePath(), parent());
            QVERIFY(QFileInfo(folder).fileName().startsWith(QLatin1String("Dir")));
            const struct stat st = lstatOf(folder);
            QVERIFY(S_ISDIR(st.st_mode));
            // Only the permission bits are checked here.
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
            // windowsForm keeps the folder's own name last, followed by one backslash.
            QVERIFY(TempFolder::windowsForm(folder).endsWith(QFileInfo(folder).fileName() + QLatin1Char('\\')));
        }
        // Removes every folder made; each removal must return 0.
        for (const QString& folder : seen)
            QCOMPARE(TempFolder::removeTree(folder), 0u);
    }

    void removedFolderIsMadeAgain()
    {
        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), 0u);
        QCOMPARE(TempFolder::removeTree(folder), 0u);
        QVERIFY(!QFileInfo::exists(folder));
        // ensureFolder recreates a Dir folder removed since, and returns 0 when the folder is
        // already there.
        QCOMPARE(TempFolder::ensureFolder(folder), 0u);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(TempFolder::ensureFolder(folder), 0u); // already there
        // Only a direct child of the parent is accepted: a path elsewhere, a nested path and a
        // path with .. all give InvalidParameter.
        QCOMPARE(TempFolder::ensureFolder(expand(QStringLiteral("~/elsewhere"))), WinError::InvalidParameter);
        QCOMPARE(TempFolder::ensureFolder(parent() + QStringLiteral("/a/b")), WinError::InvalidParameter);
        QCOMPARE(TempFolder::ensureFolder(parent() + QStringLiteral("/..")), WinError::InvalidParameter);
        // The refused path was not created.
        QVERIFY(!QFileInfo::exists(expand(QStringLiteral("~/elsewhere"))));
        QCOMPARE(TempFolder::removeTree(folder), 0u);
    }

    void removalNeverFollowsLinks()
    {
        // These files outside the temporary parent are the targets of links inside the tree, and
        // they must survive.
        const QString outside = expand(QStringLiteral("~/outside"));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/inner")));
        QVERIFY(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
        QVERIFY(writeFile(outside + QStringLiteral("/inner/keep2.txt"), "keep"));

        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), 0u);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub/deep/deeper")));
        QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "a"));
        QVERIFY(writeFile(folder + QStringLiteral("/sub/deep/deeper/b.txt"), "b"));
        QVERIFY(writeFile(folder + QStringLiteral("/sub/.hidden"), "h"));
        // Links to a folder, to a file and to nowhere must each be removed as a link, never
        // entered or followed.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/link to folder")));
        QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("/sub/link to file")));
        QVERIFY(QFile::link(QStringLiteral("/nowhere/at/all"), folder + QStringLiteral("/dangling")));
        // A read-only file inside the tree must still be removed.
        QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/a.txt")).constData(), 0400) == 0);

        QCOMPARE(TempFolder::removeTree(folder), 0u);
        // Neither a folder nor a leftover link remains at the path.
        QVERIFY(!QFileInfo::exists(folder) && !isLink(folder));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/inner/keep2.txt")));
    }

    void removalRefusesWhatIsNoFolder()
    {
        const QString outside = expand(QStringLiteral("~/outside2"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeFile(outside + QStringLiteral("/keep.txt"), "keep"));
        const QString link = parent() + QStringLiteral("/link");
        // The parent must exist before the link can be made in it.
        QCOMPARE(TempFolder::ensureParent(), 0u);
        QVERIFY(QFile::link(outside, link));

        // A link to a folder is refused with WinError::Directory, and the link itself stays.
        QCOMPARE(TempFolder::removeTree(link), WinError::Directory);
        QVERIFY(isLink(link));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
        // A plain file is refused the same way.
        QCOMPARE(TempFolder::removeTree(outside + QStringLiteral("/keep.txt")), WinError::Directory);
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
        // A missing path gives PathNotFound; the root and a relative path give InvalidParameter.
        QCOMPARE(TempFolder::removeTree(parent() + QStringLiteral("/missing")), WinError::PathNotFound);
        QCOMPARE(TempFolder::removeTree(QStringLiteral("/")), WinError::InvalidParameter);
        QCOMPARE(TempFolder::removeTree(QStringLiteral("relative/folder")), WinError::InvalidParameter);
        QVERIFY(QFile::remove(link));
    }

    void removalGoesOnAfterAFailure()
    {
        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), 0u);
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/x")));
        QVERIFY(writeFile(folder + QStringLiteral("/x/only.txt"), "1"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/y")));
        QVERIFY(writeFile(folder + QStringLiteral("/y/other.txt"), "2"));
        QVERIFY(writeFile(folder + QStringLiteral("/top.txt"), "3"));
        // The first removal in the tree fails with EACCES.
        Faults::failNth(Faults::Op::Remove, 1, EACCES);

        // EACCES is reported as AccessDenied, but removal carries on through the rest of the tree.
        QCOMPARE(TempFolder::removeTree(folder), WinError::AccessDenied);
        // Exactly one file stayed, with the folders above it; everything else is gone.
        int files = 0;
        // Which file survives depends on the order the tree is walked, so only the count is
        // checked.
        for (const QString& name :
             {QStringLiteral("/x/only.txt"), QStringLiteral("/y/other.txt"), QStringLiteral("/top.txt")})
            files += QFileInfo::exists(folder + name) ? 1 : 0;
        QCOMPARE(files, 1);
        QVERIFY(QFileInfo::exists(folder));
        // The fault fired once, so a second removeTree clears what is left.
        QCOMPARE(TempFolder::removeTree(folder), 0u);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void makeDirFailureIsReported()
    {
        // The first folder creation fails with ENOSPC, which createUnique reports as DiskFull,
        // leaving folder empty.
        Faults::failNth(Faults::Op::MakeDir, 1, ENOSPC);
        QString folder;
        QCOMPARE(TempFolder::createUnique(folder), WinError::DiskFull);
        QVERIFY(folder.isEmpty());
    }

    // --- the program ---

    void portableRule_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("portable");
        // Portable only when the executable's own file name is exactly Dorvan7portable. Letter
        // case, an extension or a trailing blank all break it, and a folder of that name on the
        // path does not count.
        QTest::newRow("exact name") << "/opt/tools/Dorvan7portable" << true;
        QTest::newRow("installed name") << "/usr/bin/dorvan7" << false;
        QTest::newRow("other letter case") << "/opt/tools/dorvan7Portable" << false;
        QTest::newRow("with extension") << "/opt/tools/Dorvan7portable.exe" << false;
        QTest::newRow("trailing blank") << "/opt/tools/Dorvan7portable " << false;
        QTest::newRow("name in the folder only") << "/opt/Dorvan7portable/dorvan7" << false;
        // At the root the folder is /, whose Windows form must still end in one backslash, not
        // two.
        QTest::newRow("at the root") << "/Dorvan7portable" << true;
    }
    void portableRule()
    {
        QFETCH(QString, executable);
        QFETCH(bool, portable);
        // The override replaces the real path for isPortable and for both folder paths; cleanup
        // clears it.
        ProgramInfo::setExecutablePathOverride(executable);
        QCOMPARE(ProgramInfo::isPortable(), portable);
        const QString folder = QFileInfo(executable).absolutePath();
        QCOMPARE(ProgramInfo::folderHostPath(), folder);
        QCOMPARE(ProgramInfo::folderWindowsPath(), SpecialFolders::toWindowsFolder(folder));
        QVERIFY(ProgramInfo::folderWindowsPath().endsWith(QLatin1Char('\\')));
        QVERIFY(!ProgramInfo::folderWindowsPath().endsWith(QLatin1String("\\\\")));
    }

    void realExecutableAndParameters()
    {
        // Without an override, the real application's path and folder are used, and the test
        // binary is not portable.
        QCOMPARE(ProgramInfo::executablePath(), QCoreApplication::applicationFilePath());
        QCOMPARE(ProgramInfo::folderHostPath(), QCoreApplication::applicationDirPath());
        QVERIFY(!ProgramInfo::isPortable());
        // parameters leaves out the first argument, the program itself.
        QCOMPARE(ProgramInfo::parameters(), QCoreApplication::arguments().mid(1));

        // Three parameters, the last an empty string that still counts; parameter numbers them
        // from 1.
        ProgramInfo::setParametersOverride({QStringLiteral("/MUTE"), QStringLiteral("my profile.dvp"), QString()});
        QCOMPARE(ProgramInfo::parameterCount(), 3);
        QCOMPARE(ProgramInfo::parameter(1), QStringLiteral("/MUTE"));
        QCOMPARE(ProgramInfo::parameter(2), QStringLiteral("my profile.dvp"));
        QCOMPARE(ProgramInfo::parameter(3), QString());
        // Index 0 and indexes past the count give empty text, not the program name.
        QCOMPARE(ProgramInfo::parameter(0), QString());
        QCOMPARE(ProgramInfo::parameter(4), QString());
        ProgramInfo::clearParametersOverride();
        // Clearing the override goes back to the real arguments.
        QCOMPARE(ProgramInfo::parameters(), QCoreApplication::arguments().mid(1));
    }
};

DORVAN_TEST_MAIN(TestFolders)
#include "tst_folders.moc"
