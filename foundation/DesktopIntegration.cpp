/*
 * Maps file associations, open commands and shortcuts onto the XDG desktop conventions.
 * RegisterLink writes a shared-mime-info package and a hidden desktop entry under the common data
 * folder, then refreshes the desktop's caches. GetLink, GetOpenCommand and GetApplication find the
 * desktop entry that opens a MIME type through the mimeapps.list files, the MIME caches and the
 * entries' own MimeType keys, and turn its Exec arguments into a command or a program path.
 * CreateShortcut writes a desktop entry where a shortcut file was asked for. Windows-form paths
 * are converted to host paths first.
 */
#include "foundation/DesktopIntegration.h"

#include "foundation/PathServices.h"
#include "platform/DesktopEntry.h"
#include "platform/DriveTable.h"
#include "platform/FileSystem.h"
#include "platform/ProcessLauncher.h"
#include "platform/SpecialFolders.h"
#include "platform/WinError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// How long a cache refresh may take before it is given up.
constexpr int UpdateTimeoutMs = 30000;

QString dataHome()
{
    return SpecialFolders::hostPath(SpecialFolders::Folder::CommonAppData);
}

QString bareExtension(const QString& extension)
{
    // For example, " .TXT" becomes "txt". Only A-Z are lower-cased.
    QString e = extension.trimmed();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return AsciiLower(e);
}

QString mimeTypeName(const QString& fileType)
{
    // A file type "Profile" becomes "application/x-profile". The same type name is written in
    // RegisterLink and looked up in GetOpenCommand, so the two stay in step.
    return QStringLiteral("application/x-") + AsciiLower(fileType);
}

// The names are the program's own, so that registering never touches another program's files.
QString packagePath(const QString& extension)
{
    // The names carry a fixed prefix plus the extension or type, so registering the same extension
    // again overwrites the same file rather than adding another.
    return dataHome() + QStringLiteral("/mime/packages/dorvan7-") + bareExtension(extension) + QStringLiteral(".xml");
}

QString desktopFileName(const QString& fileType)
{
    return QStringLiteral("dorvan7-") + AsciiLower(fileType) + QStringLiteral(".desktop");
}

bool writePackage(const QString& path, const QString& type, const QString& friendlyName, const QString& extension)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeStartElement(QStringLiteral("mime-type"));
    xml.writeAttribute(QStringLiteral("type"), type);
    xml.writeTextElement(QStringLiteral("comment"), friendlyName);
    xml.writeEmptyElement(QStringLiteral("glob"));
    xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + bareExtension(extension));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier package as it was. Any failed step returns false.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The folders that hold desktop entries, the user's first.
QStringList applicationFolders()
{
    QStringList folders{dataHome() + QStringLiteral("/applications")};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // When the variable is unset or empty, the XDG default folders are used.
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

// The association lists of the XDG MIME applications rules, most important first: in the user's
// configuration, the system's configuration and the application folders, each time the lists of
// the current desktops before the common one.
QStringList mimeAppsLists()
{
    QStringList desktops;
    // Each desktop name is lower-cased, so "GNOME:Unity" gives "gnome-mimeapps.list" and
    // "unity-mimeapps.list" before "mimeapps.list" in every folder.
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << AsciiLower(d.trimmed());
    QStringList folders{SpecialFolders::hostPath(SpecialFolders::Folder::UserAppData)};
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    folders << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << applicationFolders();
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

// The desktop-entry ids listed for `type` in the group `group` of an ini-like file.
QStringList listedIds(const QString& path, const QString& group, const QString& type)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    bool inGroup = false;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView l = line.trimmed();
        if (l.startsWith(QLatin1Char('['))) {
            // A header such as "[Default Applications]" loses its brackets before the group name
            // is compared. Any other group turns matching off until the next header.
            inGroup = l.mid(1, l.size() - 2) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = l.indexOf(QLatin1Char('='));
        // Only the first line for `type` in the group counts; a later line for the same type is
        // ignored. The key is compared exactly, with case. Blank ids between semicolons are
        // dropped.
        if (equals > 0 && l.left(equals).trimmed() == type) {
            QStringList ids;
            for (const QString& id : l.mid(equals + 1).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!id.trimmed().isEmpty())
                    ids << id.trimmed();
            return ids;
        }
    }
    return {};
}

QString desktopFileById(const QString& id)
{
    // The first folder that has the file wins, so an entry in the common data folder hides one of
    // the same id in the system folders.
    for (const QString& folder : applicationFolders()) {
        const QString path = folder + QLatin1Char('/') + id.trimmed();
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// The desktop entry that opens `type` by the XDG MIME applications rules: the first installed
// default of the lists that no list of equal or greater importance removes; else the first added
// association, then the first entry of the desktop database's caches, then the first entry (the
// user's first) that names the type, each unless a list removes it. Empty when none.
QString desktopFileForType(const QString& type)
{
    const QStringList lists = mimeAppsLists();
    const QString removedGroup = QStringLiteral("Removed Associations");
    QStringList removed;
    // The removals of a list are gathered before its defaults are read, and they build up from
    // list to list. So a removal applies to the defaults of its own list and of every less
    // important one. The later steps use every removal gathered.
    for (const QString& list : lists) {
        removed << listedIds(list, removedGroup, type);
        for (const QString& id : listedIds(list, QStringLiteral("Default Applications"), type)) {
            if (removed.contains(id))
                continue;
            const QString path = desktopFileById(id);
            if (!path.isEmpty())
                return path;
        }
    }
    const auto firstInstalled = [&removed](const QStringList& ids) {
        for (const QString& id : ids) {
            if (removed.contains(id))
                continue;
            const QString path = desktopFileById(id);
            if (!path.isEmpty())
                return path;
        }
        return QString();
    };
    for (const QString& list : lists)
        if (const QString path = firstInstalled(listedIds(list, QStringLiteral("Added Associations"), type));
            !path.isEmpty())
            return path;
    const QStringList folders = applicationFolders();
    for (const QString& folder : folders)
        if (const QString path = firstInstalled(
                listedIds(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), type));
            !path.isEmpty())
            return path;
    for (const QString& folder : folders) {
        // The entries are sorted by name, so within a folder the alphabetically first entry that
        // names the type wins.
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : files) {
            if (removed.contains(info.fileName()))
                continue;
            QList<QPair<QString, QString>> entries;
            if (DesktopEntry::read(info.filePath(), entries) && DesktopEntry::value(entries, QStringLiteral("MimeType"))
                                                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                                                    .contains(type))
                return info.filePath();
        }
    }
    return QString();
}

// The desktop entry for `type`, or for the nearest of the types it is a kind of (a C source is
// a plain text), as the rules ask when the type itself has no program.
QString desktopFileFor(const QString& type)
{
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(type);
    QStringList types{type};
    if (mime.isValid())
        types << mime.allAncestors();
    for (const QString& t : types)
        if (const QString path = desktopFileForType(t); !path.isEmpty())
            return path;
    return QString();
}

// The Exec arguments of a desktop entry, empty when it has none.
QStringList execArguments(const QString& desktopFile)
{
    QList<QPair<QString, QString>> entries;
    if (desktopFile.isEmpty() || !DesktopEntry::read(desktopFile, entries))
        return {};
    return DesktopEntry::argumentsFromExec(DesktopEntry::value(entries, QStringLiteral("Exec")));
}

// Any two-character argument starting with "%", such as "%f" or "%U", counts as a field code.
bool isFieldCode(const QString& argument)
{
    return argument.size() == 2 && argument.at(0) == QLatin1Char('%');
}

// A desktop entry's command as the registry shows one: the program in double quotes, then its
// other arguments (quoted where they hold a blank), without the entry's field codes. Empty when
// there is no program.
QString commandOf(QStringList arguments)
{
    // For example, ["/usr/bin/viewer", "--open", "%f"] loses "%f", and the program gets
    // EnsureQuotes applied before "--open" is appended.
    arguments.removeIf(isFieldCode);
    if (arguments.isEmpty())
        return QString();
    QString program = arguments.takeFirst();
    EnsureQuotes(program);
    QStringList parts{program};
    for (QString argument : arguments) {
        if (argument.isEmpty() || argument.contains(QLatin1Char(' ')))
            EnsureQuotes(argument);
        parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}

quint32 hostPathOf(const QString& path, QString& hostPath, bool forCreate)
{
    // A path that already starts with "/" is taken as a host path as it stands; anything else goes
    // through the file system's Windows-to-host conversion.
    if (path.startsWith(QLatin1Char('/'))) {
        hostPath = path;
        return WinError::Success;
    }
    return FileSystem::toHostPath(path, hostPath, forCreate);
}

} // namespace

void RegisterLink(const QString& Extension, const QString& FileType, const QString& FriendlyName, bool Always,
                  const QString& Command)
{
    const QString package = packagePath(Extension);
    // Unless Always is set, an existing package means the extension is already registered, and
    // nothing is rewritten.
    if (!Always && QFileInfo::exists(package))
        return;
    const QString type = mimeTypeName(FileType);
    const QString mimeFolder = dataHome() + QStringLiteral("/mime");
    const QString appFolder = dataHome() + QStringLiteral("/applications");
    // Each failure from here on returns silently; the caller gets no result either way.
    if (!QDir().mkpath(mimeFolder + QStringLiteral("/packages")) || !QDir().mkpath(appFolder))
        return;
    if (!writePackage(package, type, FriendlyName, Extension))
        return;
    const QList<QPair<QString, QString>> entries{
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QStringLiteral("Dorvan 7")},
        {QStringLiteral("Comment"), FriendlyName},
        {QStringLiteral("Exec"), DesktopEntry::execFromArguments(ProcessLauncher::splitCommandTemplate(Command), true)},
        {QStringLiteral("MimeType"), type + QLatin1Char(';')},
        {QStringLiteral("NoDisplay"), QStringLiteral("true")},
        {QStringLiteral("Terminal"), QStringLiteral("false")},
    };
    // The MimeType value ends with ";", as desktop-entry lists do, and NoDisplay keeps the entry
    // out of menus while it still serves as the type's handler.
    if (DesktopEntry::write(appFolder + QLatin1Char('/') + desktopFileName(FileType), entries) != WinError::Success)
        return;
    ProcessLauncher& launcher = ProcessLauncher::instance();
    // The exit codes of the two cache tools are not checked, so the function behaves the same
    // whether or not the caches were rebuilt.
    int exitCode = 0;
    (void)launcher.run(QStringLiteral("update-mime-database"), {mimeFolder}, QString(), UpdateTimeoutMs, exitCode);
    (void)launcher.run(QStringLiteral("update-desktop-database"), {appFolder}, QString(), UpdateTimeoutMs, exitCode);
}

int GetLink(const QString& Extension, QString& FriendlyName, QString& Application)
{
    const QMimeDatabase db;
    // The file name "x." plus the extension lets the database match by glob without any real file;
    // ".pdf" becomes "x.pdf".
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("x.") + bareExtension(Extension));
    // Results: 1 when no type matches the name, 0 for the database's default type, 2 for a known
    // type with no program, and 3 when Application holds a command.
    if (types.isEmpty())
        return 1;
    const QMimeType& type = types.constFirst();
    if (!type.isValid() || type.isDefault())
        return 0;
    FriendlyName = type.comment();
    Application = commandOf(execArguments(desktopFileFor(type.name())));
    return Application.isEmpty() ? 2 : 3;
}

QString GetOpenCommand(const QString& FileType)
{
    // Unlike GetLink, this looks up only the registered type itself, without its ancestors.
    return commandOf(execArguments(desktopFileForType(mimeTypeName(FileType))));
}

QString GetFriendlyName(const QString& FileName)
{
    QString host;
    if (hostPathOf(FileName, host, false) != WinError::Success || !QFileInfo::exists(host))
        return QString();
    // The type is taken from the existing host file, so an unconvertible or missing path gives an
    // empty name rather than a guess.
    return QMimeDatabase().mimeTypeForFile(host).comment();
}

QString GetApplication(const QString& FileName)
{
    QString host;
    if (hostPathOf(FileName, host, false) != WinError::Success || !QFileInfo::exists(host))
        return QString();
    const QStringList arguments = execArguments(desktopFileFor(QMimeDatabase().mimeTypeForFile(host).name()));
    if (arguments.isEmpty())
        return QString();
    QString program;
    // The first Exec argument is resolved to a program path; failure gives an empty result, as
    // does a missing file or an entry without Exec.
    if (ProcessLauncher::resolveProgram(arguments.constFirst(), program) != WinError::Success)
        return QString();
    return program;
}

quint32 CreateShortcut(const QString& ExeFile, const QString& WorkingDirectory, const QString& Arguments,
                       const QString& Link, const QString& Description, int IconIndex)
{
    Q_UNUSED(IconIndex);
    QString link;
    if (const quint32 code = hostPathOf(Link, link, true))
        return code;
    // A ".lnk" name is turned into a desktop entry: "...\App.lnk" becomes ".../App.desktop", and a
    // name without either ending gets ".desktop" appended.
    if (link.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        link.chop(4);
    if (!link.endsWith(QLatin1String(".desktop")))
        link += QStringLiteral(".desktop");

    // A Windows path names a file through the drive table; a host path or a name stays.
    QString program = ExeFile.trimmed();
    // A drive letter followed by ":" or a leading "\\" marks the Windows form. Any conversion
    // failure returns its error code before anything is written.
    const bool windowsForm =
        (program.size() >= 2 && program.at(1) == QLatin1Char(':')) || program.startsWith(QLatin1String("\\\\"));
    if (windowsForm) {
        QString host;
        if (const quint32 code = DriveTable::instance().toHost(program, host))
            return code;
        program = host;
    }
    QList<QPair<QString, QString>> entries{
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), QFileInfo(link).completeBaseName()},
    };
    if (!Description.isEmpty())
        entries.append({QStringLiteral("Comment"), Description});
    entries.append(
        {QStringLiteral("Exec"),
         DesktopEntry::execFromArguments(QStringList{program} + ProcessLauncher::splitCommandTemplate(Arguments))});
    // The Path key is written only for a non-empty working folder, and that folder is converted
    // without creating anything.
    if (!WorkingDirectory.isEmpty()) {
        QString folder;
        if (const quint32 code = hostPathOf(WorkingDirectory, folder, false))
            return code;
        entries.append({QStringLiteral("Path"), folder});
    }
    entries.append({QStringLiteral("Icon"), QStringLiteral("dorvan7")});
    entries.append({QStringLiteral("Terminal"), QStringLiteral("false")});
    return DesktopEntry::write(link, entries, true);
}
