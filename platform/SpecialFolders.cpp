/*
 * Finds the host paths of the special folders from the XDG environment variables and the
 * user-dirs.dirs file, with folders below the home folder as fallbacks, and turns them into
 * Windows form through the drive table. The first hostPath call reads all folders at once into a
 * cache under cacheMutex, and later calls return that cache until reload empties it. home is not
 * cached and reads the environment on every call.
 */
#include "platform/SpecialFolders.h"

#include "platform/DriveTable.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace SpecialFolders {

namespace {

// Takes Temp to be the last enumerator, since the cache array is indexed by the enum cast to int.
constexpr int FolderCount = static_cast<int>(Folder::Temp) + 1;

QMutex cacheMutex;
// Empty until the first hostPath call and again after reload; only touched with cacheMutex held.
std::optional<std::array<QString, FolderCount>> cache;

QString clean(const QString& path)
{
    return QDir::cleanPath(path);
}

// An environment variable that holds an absolute path; relative values are invalid for the
// XDG variables and are ignored like unset ones.
QString absoluteEnv(const char* name)
{
    // For example "/a//b/" gives "/a/b", while "a/b" or an unset variable gives an empty string.
    const QString value = QFile::decodeName(qgetenv(name));
    return value.startsWith(QLatin1Char('/')) ? clean(value) : QString();
}

// One value of user-dirs.dirs: a double-quoted text, "$HOME" or "$HOME/..." or an absolute path,
// a backslash taking the next character literally. Anything else is no value.
QString userDirValue(const QString& raw, const QString& homePath)
{
    const QString quoted = raw.trimmed();
    if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')) || !quoted.endsWith(QLatin1Char('"')))
        return {};
    QString value;
    const QString inner = quoted.mid(1, quoted.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A lone backslash at the end is kept as itself. For example the inner text A\"B gives
        // A"B.
        if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        value += inner.at(i);
    }
    const QLatin1String homeVar("$HOME");
    // "$HOME" is replaced only when the text ends there or a '/' follows. With home /home/u,
    // "$HOME/Docs" gives "/home/u/Docs", but "$HOMEX" stays as it is and then fails the absolute
    // test.
    if (value.startsWith(homeVar) && (value.size() == homeVar.size() || value.at(homeVar.size()) == QLatin1Char('/')))
        value = homePath + value.mid(homeVar.size());
    return value.startsWith(QLatin1Char('/')) ? clean(value) : QString();
}

// Reads XDG_PUBLICSHARE_DIR, XDG_DOCUMENTS_DIR and XDG_DESKTOP_DIR from user-dirs.dirs in the
// configuration folder; the last line of a name wins, as when the shell sources the file.
void readUserDirs(const QString& configHome, const QString& homePath, QString& publicShare, QString& documents,
                  QString& desktop)
{
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // -1 (no '=') and 0 (an empty name) both skip the line.
        if (eq <= 0)
            continue;
        const QString name = text.left(eq).trimmed();
        const QString value = userDirValue(text.mid(eq + 1), homePath);
        // An invalid value leaves the earlier line's value, or the default, in place.
        if (value.isEmpty())
            continue;
        if (name == QLatin1String("XDG_PUBLICSHARE_DIR"))
            publicShare = value;
        else if (name == QLatin1String("XDG_DOCUMENTS_DIR"))
            documents = value;
        else if (name == QLatin1String("XDG_DESKTOP_DIR"))
            desktop = value;
    }
}

std::array<QString, FolderCount> readAll()
{
    std::array<QString, FolderCount> f;
    // Called while hostPath holds cacheMutex; home takes no lock, so this cannot deadlock.
    const QString h = home();
    QString config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = h + QStringLiteral("/.config");
    QString data = absoluteEnv("XDG_DATA_HOME");
    if (data.isEmpty())
        data = h + QStringLiteral("/.local/share");
    // Defaults are set first so that readUserDirs only overrides them.
    QString publicShare = h + QStringLiteral("/Public");
    QString documents = h + QStringLiteral("/Documents");
    QString desktop = h + QStringLiteral("/Desktop");
    readUserDirs(config, h, publicShare, documents, desktop);
    QString temp = absoluteEnv("XDG_RUNTIME_DIR");
    if (temp.isEmpty())
        temp = absoluteEnv("TMPDIR");
    if (temp.isEmpty())
        temp = QStringLiteral("/tmp");

    // The joined defaults are cleaned too: a home of "/" makes "//.config", which becomes
    // "/.config".
    f[static_cast<int>(Folder::UserAppData)] = clean(config);
    f[static_cast<int>(Folder::CommonAppData)] = clean(data);
    f[static_cast<int>(Folder::CommonDocuments)] = clean(publicShare);
    f[static_cast<int>(Folder::Documents)] = clean(documents);
    f[static_cast<int>(Folder::Desktop)] = clean(desktop);
    f[static_cast<int>(Folder::Temp)] = clean(temp);
    return f;
}

} // namespace

QString home()
{
    QString h = absoluteEnv("HOME");
    if (h.isEmpty()) {
        // Uses the effective uid, so a process with changed ids gets that user's entry.
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
            h = clean(QFile::decodeName(pw->pw_dir));
    }
    // Falls back to "/" so that callers never build paths on an empty home.
    return h.isEmpty() ? QStringLiteral("/") : h;
}

QString hostPath(Folder folder)
{
    QMutexLocker lock(&cacheMutex);
    // Environment changes after the first read stay unseen until reload.
    if (!cache)
        cache = readAll();
    return (*cache)[static_cast<int>(folder)];
}

QString windowsPath(Folder folder)
{
    return toWindowsFolder(hostPath(folder));
}

void reload()
{
    QMutexLocker lock(&cacheMutex);
    cache.reset();
}

QString toWindowsFolder(const QString& hostPath)
{
    // A path that no drive covers stays empty, and only a non-empty result gets the backslash.
    QString w = DriveTable::instance().toWindows(hostPath);
    if (!w.isEmpty() && !w.endsWith(QLatin1Char('\\')))
        w += QLatin1Char('\\');
    return w;
}

} // namespace SpecialFolders
