/*
 * Keeps the process-wide table of Windows drives and their host folders, and translates paths both
 * ways. load reads the drives file, adds C: for "/" when it is absent, gives each mounted disk
 * below the volume parents a remembered or new letter by its UUID, adds network mounts and desktop
 * shares as share drives, and writes the file back when a letter's folder changed. toHost,
 * toWindows and matchCase read the table; matchCase also uses a NameCache that load and setEntries
 * clear, while generation counts each replacement of the table. isReady and answers ask the host
 * on a detached thread, so a hung mount costs only the timeout.
 */
#include "platform/DriveTable.h"

#include "platform/DrivesFile.h"
#include "platform/MountInfo.h"
#include "platform/NameCache.h"
#include "platform/TextFile.h"
#include "platform/TextFileHost.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace {

// The drive C: at the host root "/", put in whenever a table has no C:.
DriveEntry rootDrive()
{
    DriveEntry e;
    e.drive = QStringLiteral("C:");
    e.hostRoot = QStringLiteral("/");
    return e;
}

// Drive names compare without case, so "c:" finds "C:" and share names match in any case.
bool sameDrive(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The pointer points into `entries` and lasts only while that list is unchanged.
const DriveEntry* findIn(const QList<DriveEntry>& entries, QStringView drive)
{
    for (const DriveEntry& e : entries)
        if (sameDrive(e.drive, drive))
            return &e;
    return nullptr;
}

// The entry whose host root covers `cleanPath` most closely; the first of equals wins.
const DriveEntry* coveringEntry(const QList<DriveEntry>& entries, QStringView cleanPath)
{
    const DriveEntry* best = nullptr;
    for (const DriveEntry& e : entries)
        if (WinPath::isUnder(cleanPath, e.hostRoot) && (!best || e.hostRoot.size() > best->hostRoot.size()))
            best = &e;
    return best;
}

bool isBelowVolumeParent(const QString& mountPoint, const QStringList& parents)
{
    // The parent folder itself never counts: the mount point must be longer than the parent plus a
    // separator.
    for (const QString& parent : parents)
        if (mountPoint.size() > parent.size() + 1 && WinPath::isUnder(mountPoint, parent))
            return true;
    return false;
}

// The share drive "\\server\share" of a network mount; empty for other mounts. CIFS gives
// its own "//server/share"; NFS ("server:/export/music") and sshfs ("user@host:/home/ann")
// name the server and a path, whose last folder names the share.
QString shareOfMount(const MountPoint& m)
{
    const QString& fs = m.fsType;
    QString drive;
    if (fs == QLatin1StringView("cifs") || fs == QLatin1StringView("smb3") || fs == QLatin1StringView("smbfs")) {
        if (!m.source.startsWith(QLatin1StringView("//")))
            return {};
        // "//nas/music" becomes "\\nas\music".
        drive = m.source;
        drive.replace(u'/', u'\\');
    } else if (fs == QLatin1StringView("nfs") || fs == QLatin1StringView("nfs4") ||
               fs == QLatin1StringView("fuse.sshfs")) {
        const qsizetype colon = m.source.indexOf(u':');
        if (colon <= 0)
            return {};
        QString server = m.source.left(colon);
        // Drops a "user@" prefix: "ann@host:/home/ann" gives server "host" and share "ann";
        // without "@" the whole part before the colon is the server.
        server = server.mid(server.lastIndexOf(u'@') + 1);
        const QStringList folders = m.source.mid(colon + 1).split(u'/', Qt::SkipEmptyParts);
        if (server.isEmpty() || folders.isEmpty())
            return {};
        drive = QStringLiteral("\\\\") + server + u'\\' + folders.last();
    } else {
        return {};
    }
    // A name that WinPath::isDrive does not accept is dropped, and the mount gets no share drive.
    return WinPath::isDrive(drive) ? drive : QString();
}

// The shares the desktop's virtual file system has mounted below `gvfsFolder`: a folder named
// "smb-share:server=nas,share=music[,user=...]" is the share "\\nas\music".
QList<DriveEntry> gvfsShares(const QString& gvfsFolder)
{
    QList<DriveEntry> shares;
    if (gvfsFolder.isEmpty())
        return shares;
    // Sorted by name, so of two folders naming the same share the first in name order is kept, as
    // load skips later drives of a name already present.
    const QStringList names = QDir(gvfsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1StringView("smb-share:")))
            continue;
        QString server;
        QString share;
        // mid(10) skips "smb-share:"; other keys such as "user" are ignored, and a repeated key
        // keeps its last value.
        for (const QString& pair : name.mid(10).split(u',')) {
            if (pair.startsWith(QLatin1StringView("server=")))
                server = pair.mid(7);
            else if (pair.startsWith(QLatin1StringView("share=")))
                share = pair.mid(6);
        }
        const QString drive = QStringLiteral("\\\\") + server + u'\\' + share;
        if (server.isEmpty() || share.isEmpty() || !WinPath::isDrive(drive))
            continue;
        DriveEntry e;
        e.drive = drive;
        e.hostRoot = WinPath::cleanHostPath(gvfsFolder + u'/' + name);
        // Automatic but not a volume, so isReady asks only that the folder exists, not that it is
        // a mount point.
        e.automatic = true;
        shares.append(e);
    }
    return shares;
}

// Whether `folder` is a mount point (see DriveTable::isReady). Runs on the probe thread.
bool isMountPoint(const QByteArray& folder, const QString& mountInfoPath)
{
    struct stat self;
    struct stat parent;
    const qsizetype slash = folder.lastIndexOf('/');
    // Expects no trailing slash: "/media/disk" has the parent "/media", and "/disk" has "/".
    const QByteArray parentFolder = slash <= 0 ? QByteArray("/") : folder.left(slash);
    if (::stat(parentFolder.constData(), &parent) != 0 || ::stat(folder.constData(), &self) != 0)
        return false;
    // A device other than the parent's, or the parent's own inode as for "/", means a mount point;
    // a bind mount on the same device is found only through the mount table below.
    if (self.st_dev != parent.st_dev || self.st_ino == parent.st_ino)
        return true;
    const QString name = QFile::decodeName(folder);
    for (const MountPoint& m : MountInfo::read(mountInfoPath))
        if (m.mountPoint == name)
            return true;
    return false;
}

// Shared by probeFolder and its detached thread through a shared_ptr, so whichever finishes last
// frees it; `finished` lets the wait see a notify that came before it began.
struct Probe
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ready = false;
};

// The hook from setProbeHook; each probe thread copies it under this mutex and calls the copy, so
// replacing the hook does not touch a call in progress.
std::mutex probeHookMutex;
std::function<void(const QString&)> probeHook;

} // namespace

// `entries` holds C: after construction, load and setEntries; generation rises by one on each
// replacement, so a caller can tell that results it kept are stale.
struct DriveTable::Private
{
    QList<DriveEntry> entries{rootDrive()};
    std::atomic<quint64> generation{0};
    SystemPaths system;
    mutable NameCache names;
};

DriveTable::DriveTable() : d(new Private) {}

DriveTable& DriveTable::instance()
{
    // A function-local static: built on first use, with thread-safe initialisation, once per
    // process.
    static DriveTable table;
    return table;
}

void DriveTable::setSystemPaths(const SystemPaths& paths)
{
    d->system = paths;
}

QString DriveTable::defaultGvfsFolder()
{
    // Empty when XDG_RUNTIME_DIR is unset, which makes gvfsShares find nothing.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/gvfs");
}

DriveTable::SystemPaths DriveTable::systemPaths() const
{
    return d->system;
}

DriveTable::LoadReport DriveTable::load(const QString& settingsFolder)
{
    LoadReport report;
    const QString fileName = settingsFolder + u'/' + DrivesFile::fileName();
    QByteArray bytes;
    const quint32 readError = TextFile::Host::readBytes(fileName, bytes, nullptr, -1, TextFile::Limit::DrivesFile);
    // Only the two "not found" codes mean the file is absent; any other failure counts as a file
    // that is there but unreadable.
    const bool existed = readError != WinError::FileNotFound && readError != WinError::PathNotFound;
    // A file that is there but cannot be read is never replaced by one made from nothing.
    const bool readable = readError == 0;
    if (existed && !readable)
        report.error = readError;
    QList<DrivesLine> lines = DrivesFile::parse(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView text = QStringView(lines.at(i).text).trimmed();
        // Bad lines are recorded by 1-based number with their text; blank lines and "#" comments
        // are not bad.
        if (!lines.at(i).entry && !text.isEmpty() && !text.startsWith(u'#')) {
            report.badLines.append(static_cast<int>(i + 1));
            report.badTexts.append(lines.at(i).text);
        }
    }

    // The lines: plain drives go to the table, remembered volumes wait for their disk. Every
    // letter named anywhere is taken.
    QList<DriveEntry> table;
    QList<qsizetype> remembered;
    QSet<QChar> taken;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        DrivesLine& line = lines[i];
        if (!line.entry)
            continue;
        // A line that repeats a letter, or the UUID of a remembered volume, already seen loses its
        // entry flag and takes no further part in load.
        bool duplicate = findIn(table, line.value.drive) != nullptr;
        for (qsizetype r : remembered)
            duplicate = duplicate || sameDrive(lines.at(r).value.drive, line.value.drive) ||
                        (!line.value.uuid.isEmpty() && sameDrive(lines.at(r).value.uuid, line.value.uuid));
        if (duplicate) {
            line.entry = false;
            continue;
        }
        // Only two-character names such as "E:" take a letter; share names take none.
        if (line.value.drive.size() == 2)
            taken.insert(line.value.drive.at(0));
        if (line.value.uuid.isEmpty())
            table.append(line.value);
        else
            remembered.append(i);
    }
    if (!findIn(table, u"C:")) {
        // Prepended, so C: at "/" comes first and wins over any later drive also mapped to "/".
        table.prepend(rootDrive());
        taken.insert(u'C');
    }

    // A folder mounted over twice shows the last mount.
    QList<MountPoint> mounts;
    QHash<QString, qsizetype> mountIndex;
    // Each mount point keeps the slot of its first appearance while a later line replaces its
    // content: "/mnt" mounted as a and then as b leaves one entry, b, in the first position.
    for (const MountPoint& m : MountInfo::read(d->system.mountInfo)) {
        const auto known = mountIndex.constFind(m.mountPoint);
        if (known != mountIndex.constEnd()) {
            mounts[*known] = m;
        } else {
            mountIndex.insert(m.mountPoint, mounts.size());
            mounts.append(m);
        }
    }

    QStringList parents;
    for (const QString& p : d->system.volumeParents)
        parents.append(WinPath::cleanHostPath(p));
    const QHash<QString, QString> uuids = MountInfo::diskLinks(d->system.byUuid);
    QSet<QString> placed;
    bool changed = false;
    for (const MountPoint& m : std::as_const(mounts)) {
        // Only device-backed mounts, with a source starting with "/", strictly below a volume
        // parent count; each UUID is placed once, compared in lowercase, so a disk mounted twice
        // gets one drive at its first mount point.
        if (!isBelowVolumeParent(m.mountPoint, parents) || !m.source.startsWith(u'/'))
            continue;
        const QString uuid = uuids.value(MountInfo::canonical(m.source));
        if (uuid.isEmpty() || placed.contains(uuid.toLower()))
            continue;
        bool mappedByUser = false;
        // A folder the user mapped to a drive keeps that drive and gets no volume letter.
        for (const DriveEntry& e : std::as_const(table))
            mappedByUser = mappedByUser || e.hostRoot == m.mountPoint;
        if (mappedByUser)
            continue;
        qsizetype lineIndex = -1;
        // At most one remembered line can match, because lines repeating a UUID lost their entry
        // above.
        for (qsizetype r : std::as_const(remembered))
            if (sameDrive(lines.at(r).value.uuid, uuid))
                lineIndex = r;
        if (lineIndex < 0) {
            // A new volume takes the first free letter from D: to Z:; with C: and E: taken, the
            // first new disk gets D: and the next F:. With all letters taken it gets no drive this
            // run.
            char16_t letter = u'D';
            while (letter <= u'Z' && taken.contains(QChar(letter)))
                ++letter;
            if (letter > u'Z')
                continue;
            taken.insert(QChar(letter));
            DrivesLine line;
            line.entry = true;
            line.value.drive = QString(QChar(letter)) + u':';
            line.value.volume = true;
            line.value.automatic = true;
            line.value.uuid = uuid;
            lines.append(line);
            lineIndex = lines.size() - 1;
            remembered.append(lineIndex);
        }
        DrivesLine& line = lines[lineIndex];
        // Only a changed folder rewrites the line's text and marks the file for saving; a new line
        // starts with no host root, so it is always saved.
        if (line.value.hostRoot != m.mountPoint) {
            line.value.hostRoot = m.mountPoint;
            line.text = DrivesFile::format(line.value);
            changed = true;
        }
        placed.insert(uuid.toLower());
        table.append(line.value);
    }
    // Network mounts become share drives unless a drive of that name is already in the table; as
    // volumes they must also be mount points for isReady.
    for (const MountPoint& m : std::as_const(mounts)) {
        const QString share = shareOfMount(m);
        if (share.isEmpty() || findIn(table, share))
            continue;
        DriveEntry e;
        e.drive = share;
        e.hostRoot = m.mountPoint;
        e.volume = true;
        e.automatic = true;
        table.append(e);
    }
    // The desktop's shares are folders of one mount, not mount points of their own.
    for (const DriveEntry& e : gvfsShares(d->system.gvfs))
        if (!findIn(table, e.drive))
            table.append(e);

    // Saved only when a folder changed and the old file was read whole or did not exist.
    if (changed && (readable || !existed)) {
        // Failing to remember a letter costs only its stability; this run still has it.
        if (const quint32 err = DrivesFile::writeAtomically(fileName, DrivesFile::serialise(lines, !existed)))
            qWarning() << "Drives.ini not written, error" << err;
    }
    // Replaces the table, bumps generation and clears the cached folder names.
    d->entries = table;
    d->generation.fetch_add(1);
    forget();
    return report;
}

void DriveTable::setEntries(const QList<DriveEntry>& entries)
{
    // Same C: rule as load; the given entries are not checked for repeated names.
    d->entries = entries;
    if (!findIn(d->entries, u"C:"))
        d->entries.prepend(rootDrive());
    d->generation.fetch_add(1);
    forget();
}

QList<DriveEntry> DriveTable::entries() const
{
    return d->entries;
}

quint64 DriveTable::generation() const
{
    return d->generation.load();
}

const DriveEntry* DriveTable::find(const QString& drive) const
{
    return findIn(d->entries, drive);
}

// The drive must be followed by nothing or a separator, so a drive-relative "D:foo" is
// InvalidName.
quint32 DriveTable::toHost(const QString& winPath, QString& hostPath) const
{
    hostPath.clear();
    const qsizetype driveLength = WinPath::driveLength(winPath);
    if (driveLength == 0)
        return WinError::InvalidName;
    const QStringView rest = QStringView(winPath).sliced(driveLength);
    if (!rest.isEmpty() && !WinPath::isSeparator(rest.front()))
        return WinError::InvalidName;
    const QStringView drive = QStringView(winPath).first(driveLength);
    const DriveEntry* e = nullptr;
    // A share written with forward slashes, as "//nas/music", is looked up after turning them into
    // backslashes; letter drives are looked up as given.
    if (driveLength > 2 && drive.contains(u'/')) {
        QString backslashed = drive.toString();
        backslashed.replace(u'/', u'\\');
        e = findIn(d->entries, backslashed);
    } else {
        e = findIn(d->entries, drive);
    }
    if (!e)
        return WinError::InvalidDrive;

    QString out;
    out.reserve(e->hostRoot.size() + rest.size() + 1);
    // A root of "/" adds nothing, so paths on C: are built from their components alone, and an
    // empty result becomes "/".
    if (e->hostRoot.size() > 1)
        out += e->hostRoot;
    if (!WinPath::appendComponents(out, out.size(), rest))
        return WinError::InvalidName;
    if (out.isEmpty())
        out += u'/';
    hostPath = std::move(out);
    return WinError::Success;
}

// With D: at "/media/u/disk", "/media/u/disk/Music" gives "D:\Music" and "/media/u/disk" itself
// gives "D:\". A relative path, a path holding a backslash or one no drive covers gives an empty
// string.
QString DriveTable::toWindows(const QString& hostPath) const
{
    if (!hostPath.startsWith(u'/') || hostPath.contains(u'\\'))
        return {};
    const QString path = WinPath::isCleanHostPath(hostPath) ? hostPath : WinPath::cleanHostPath(hostPath);
    const DriveEntry* e = coveringEntry(d->entries, path);
    if (!e)
        return {};
    const qsizetype rootLength = e->hostRoot.size() > 1 ? e->hostRoot.size() : 0;
    QString out;
    out.reserve(e->drive.size() + path.size() - rootLength + 1);
    out += e->drive;
    // The size 1 case is "/" itself under a drive rooted at "/", whose root length counts as 0.
    if (path.size() == rootLength || path.size() == 1) {
        out += u'\\';
        return out;
    }
    const qsizetype start = out.size();
    out += QStringView(path).sliced(rootLength);
    for (qsizetype i = start; i < out.size(); ++i)
        if (out.at(i) == u'/')
            out[i] = u'\\';
    return out;
}

// Rewrites each component to its spelling on disk through NameCache lookups, and returns false,
// leaving hostPath unchanged, when one is not found; with keepLast the last name is kept as given.
bool DriveTable::matchCase(QString& hostPath, bool keepLast) const
{
    if (!hostPath.startsWith(u'/'))
        return false;
    const QString path = WinPath::isCleanHostPath(hostPath) ? hostPath : WinPath::cleanHostPath(hostPath);
    const DriveEntry* e = coveringEntry(d->entries, path);
    const qsizetype rootLength = e && e->hostRoot.size() > 1 ? e->hostRoot.size() : 0;
    // The folders that exist as they are need no listing (a listing of a large parent such as
    // /tmp costs far more than a stat): matching starts below the deepest one.
    qsizetype start = rootLength;
    // Walks from the deepest parent upward, stopping above the drive root, which is taken as
    // spelled: for "/tmp/A/b" with "/tmp/A" present, only "b" is looked up.
    for (qsizetype cut = path.lastIndexOf(u'/'); cut > rootLength; cut = path.lastIndexOf(u'/', cut - 1)) {
        struct stat st;
        if (::stat(QFile::encodeName(path.left(cut)).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            start = cut;
            break;
        }
    }
    QString out = path.left(start);
    out.reserve(path.size());
    NameCache::Pass pass(d->names);
    qsizetype i = start + 1;
    while (i < path.size()) {
        qsizetype next = path.indexOf(u'/', i);
        if (next < 0)
            next = path.size();
        const QString name = path.sliced(i, next - i);
        if (next == path.size() && keepLast) {
            out += u'/';
            out += name;
            break;
        }
        QString actual;
        // At the top of the tree `out` is empty, so the root folder is asked for as "/".
        if (pass.lookup(out.isEmpty() ? QStringLiteral("/") : out, name, actual) != NameCache::Result::Found)
            return false;
        out += u'/';
        out += actual;
        i = next + 1;
    }
    if (out.isEmpty())
        out += u'/';
    hostPath = out;
    return true;
}

void DriveTable::forget()
{
    d->names.clear();
}

namespace {

// Whether `folder` is a folder (and, with `volume`, a mount point), asked on a thread of its
// own: false when the answer takes longer than `timeoutMs`.
bool probeFolder(const QByteArray& folder, bool volume, const QString& mountInfo, int timeoutMs)
{
    auto probe = std::make_shared<Probe>();
    try {
        // The thread holds copies of the folder and mount table path and its own share of the
        // probe state, so it stays valid after probeFolder has returned.
        std::thread([probe, folder, volume, mountInfo] {
            std::function<void(const QString&)> hook;
            {
                std::lock_guard lock(probeHookMutex);
                hook = probeHook;
            }
            if (hook)
                hook(QFile::decodeName(folder));
            struct stat st;
            bool ready = ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            if (ready && volume)
                ready = isMountPoint(folder, mountInfo);
            std::lock_guard lock(probe->mutex);
            probe->ready = ready;
            probe->finished = true;
            probe->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // A thread that cannot be started counts as not ready.
        return false;
    }
    // A negative timeout waits zero milliseconds, so only a probe already finished answers true.
    std::unique_lock lock(probe->mutex);
    // A probe still hanging in a dead mount is abandoned; it owns its share of the state.
    if (!probe->done.wait_for(lock, std::chrono::milliseconds(qMax(timeoutMs, 0)), [&] { return probe->finished; }))
        return false;
    return probe->ready;
}

} // namespace

bool DriveTable::isReady(const QString& drive, int timeoutMs) const
{
    // An unknown drive is not ready, and no thread is started for it.
    const DriveEntry* e = find(drive);
    if (!e)
        return false;
    // A volume must also be a mount point, so the empty folder of an unmounted disk is not ready.
    return probeFolder(QFile::encodeName(e->hostRoot), e->volume, d->system.mountInfo, timeoutMs);
}

bool DriveTable::answers(const QString& hostFolder, int timeoutMs)
{
    // Asks only whether the folder exists as a folder, never whether it is a mount point.
    return probeFolder(QFile::encodeName(hostFolder), false, QString(), timeoutMs);
}

void DriveTable::setProbeHook(std::function<void(const QString& hostFolder)> hook)
{
    std::lock_guard lock(probeHookMutex);
    probeHook = std::move(hook);
}

// A label stored in the entry wins; otherwise the label link of the device mounted exactly at the
// host root is used, the last such mount line winning. Sources that are not device paths, such as
// shares or tmpfs, have no label.
QString DriveTable::label(const QString& drive) const
{
    const DriveEntry* e = find(drive);
    if (!e)
        return {};
    if (!e->label.isEmpty())
        return e->label;
    QString source;
    for (const MountPoint& m : MountInfo::read(d->system.mountInfo))
        if (m.mountPoint == e->hostRoot)
            source = m.source;
    if (!source.startsWith(u'/'))
        return {};
    const QString device = MountInfo::canonical(source);
    if (device.isEmpty())
        return {};
    return MountInfo::diskLinks(d->system.byLabel).value(device);
}
