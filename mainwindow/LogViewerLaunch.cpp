/*
 * Builds the program and argument list that show a log in an outside viewer. For the plain-text
 * choices, it reads the text/plain defaults from the mimeapps.list files of the XDG configuration
 * and data folders. It then reads the data folders' mimeinfo.cache, and tries each desktop id in
 * that order until one's desktop file gives an Exec line. That line becomes a program and
 * arguments, with "%f" marking where the file goes. MakeViewerCommand replaces the "%f" with the
 * log file followed by the resolved switches.
 */
#include "mainwindow/LogViewerLaunch.h"

#include "foundation/Parameters.h"
#include "foundation/Variables.h"
#include "platform/DesktopEntry.h"
#include "platform/ProcessLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString PlainText = QStringLiteral("text/plain");

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList dataDirs()
{
    // The user's own data folder comes before the system ones, so its files win. A set but empty
    // variable falls back, as if unset.
    QStringList dirs{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    dirs += envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

// The values of `key` in the group `group` of an ini-like file, split at ";".
QStringList listValue(const QString& path, const QString& group, const QString& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A header switches the group on or off, so a later repeat of the same group is
            // searched as well.
            inGroup = line == header;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that begin with "=". The key must match exactly, and only its first
        // occurrence in the group counts.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// The desktop file of a desktop id, looked up in the applications folders; empty when missing.
QString desktopFile(const QString& id)
{
    // The first data folder that holds the file wins, in the order of dataDirs.
    for (const QString& dir : dataDirs()) {
        const QString path = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile())
            return path;
        // "kde-org.kate.desktop" may live as "kde/org.kate.desktop".
        QString nested = id;
        // Every dash becomes a slash; the nested form is tried only when the id had a dash.
        nested.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (nested != id && QFileInfo(dir + QStringLiteral("/applications/") + nested).isFile())
            return dir + QStringLiteral("/applications/") + nested;
    }
    return QString();
}

bool fromDesktopFile(const QString& path, QString& program, QStringList& arguments)
{
    QList<QPair<QString, QString>> entries;
    if (!DesktopEntry::read(path, entries))
        return false;
    QStringList exec = DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, QStringLiteral("Exec")));
    if (exec.isEmpty())
        return false;
    program = exec.takeFirst();
    arguments.clear();
    bool fileField = false;
    // The first file or URL code becomes a single "%f", and any later ones are dropped, so the
    // file is passed once.
    for (const QString& a : exec) {
        static const QStringList fileCodes = {QStringLiteral("%f"), QStringLiteral("%F"), QStringLiteral("%u"),
                                              QStringLiteral("%U")};
        if (fileCodes.contains(a)) {
            if (!fileField)
                arguments << QStringLiteral("%f");
            fileField = true;
        } else if (a.size() == 2 && a[0] == QLatin1Char('%')) {
            continue; // %i, %c, %k and deprecated codes: nothing to give
        } else {
            arguments << a;
        }
    }
    // An Exec line without a file code gets the file as its last argument.
    if (!fileField)
        arguments << QStringLiteral("%f");
    return true;
}

} // namespace

bool PlainTextApplication(QString& program, QStringList& arguments)
{
    QStringList lists{envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config")) +
                      QStringLiteral("/mimeapps.list")};
    for (const QString& dir :
         envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir : dataDirs())
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    QStringList candidates;
    // Values from every list are concatenated in list order, so when an earlier id has no usable
    // desktop file, the next candidate is tried.
    for (const QString& list : lists)
        candidates += listValue(list, QStringLiteral("Default Applications"), PlainText);
    for (const QString& dir : dataDirs())
        candidates +=
            listValue(dir + QStringLiteral("/applications/mimeinfo.cache"), QStringLiteral("MIME Cache"), PlainText);
    for (const QString& id : candidates) {
        const QString path = desktopFile(id.trimmed());
        if (!path.isEmpty() && fromDesktopFile(path, program, arguments))
            return true;
    }
    return false;
}

bool MakeViewerCommand(const cLogParameters& Log, const QString& hostLogFile, ViewerCommand& command)
{
    QStringList switches = ProcessLauncher::splitCommandTemplate(Log.lSwitches);
    for (QString& s : switches)
        s = ResolveVariables(s);
    QStringList arguments;
    switch (Log.lViewer) {
    // Both choices use the same plain-text application and differ only in the friendly name.
    case 1:
    case 3:
        command.friendlyName = Log.lViewer == 1 ? QStringLiteral("Notepad") : QStringLiteral("WordPad");
        if (!PlainTextApplication(command.program, arguments)) {
            // Without a known application the desktop's opener chooses; it takes no switches.
            command.program = QStringLiteral("xdg-open");
            // The file alone: the switches are dropped on this path.
            command.arguments = {hostLogFile};
            return true;
        }
        break;
    case 4:
        if (Log.lOther.isEmpty())
            return false;
        command.friendlyName = QStringLiteral("Viewer");
        command.program = ResolveVariables(Log.lOther);
        // The other program gets the file first and the switches after it.
        arguments = {QStringLiteral("%f")};
        break;
    default:
        return false;
    }
    // Cleared because `command` may still hold arguments from an earlier call.
    command.arguments.clear();
    for (const QString& a : arguments) {
        // For example, Exec "gedit --new-window %U" with the switch "-x" gives gedit with
        // "--new-window", the file and "-x".
        if (a == QLatin1String("%f")) {
            command.arguments << hostLogFile;
            command.arguments += switches;
        } else {
            command.arguments << a;
        }
    }
    return true;
}
