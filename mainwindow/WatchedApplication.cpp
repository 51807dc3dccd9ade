/*
 * Finds a running application by a search text. Window titles come from a single registered
 * callback kept in a function-local static. Process names come from reading a proc directory.
 * isRunning checks the titles and then the process names, using the same case-insensitive contains
 * for both. setWindowTitleSource replaces the callback, and without one windowTitles returns
 * nothing.
 */
#include "mainwindow/WatchedApplication.h"

#include "foundation/PathServices.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace WatchedApplication {

namespace {

WindowTitleSource& titleSource()
{
    // Created on first use and shared by setWindowTitleSource and windowTitles.
    static WindowTitleSource source;
    return source;
}

// Reads at most 4096 bytes; a file that cannot be opened gives an empty array, which callers treat
// like a missing file.
QByteArray readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    return f.read(4096);
}

} // namespace

bool contains(const QString& text, const QString& search)
{
    if (search.isEmpty())
        return false;
    // Window titles are cut at 255 characters, as the desktop's own lists do.
    return AsciiLower(text.left(255)).contains(AsciiLower(search));
}

QStringList processNames(const QString& procRoot)
{
    QStringList names;
    QSet<QString> seen;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    };
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool isNumber = false;
        pid.toUInt(&isNumber);
        // Only numeric entries are processes; entries such as self or sys are skipped.
        if (!isNumber)
            continue;
        const QString dir = procRoot + QLatin1Char('/') + pid;
        // Kernel threads have no command line; they are no applications.
        const QByteArray cmdline = readSmall(dir + QStringLiteral("/cmdline"));
        if (cmdline.isEmpty())
            continue;
        add(QString::fromUtf8(readSmall(dir + QStringLiteral("/comm"))).trimmed());
        // argv[0] ends at the first NUL.
        const QString argv0 = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
        // lastIndexOf gives -1 when there is no slash, so mid(0) keeps the whole argument;
        // /usr/bin/foo gives foo.
        add(argv0.mid(argv0.lastIndexOf(QLatin1Char('/')) + 1));
    }
    return names;
}

void setWindowTitleSource(WindowTitleSource source)
{
    titleSource() = std::move(source);
}

QStringList windowTitles(bool listable)
{
    const WindowTitleSource& source = titleSource();
    return source ? source(listable) : QStringList();
}

bool isRunning(const QString& search)
{
    if (search.isEmpty())
        return false;
    for (const QString& title : windowTitles(false)) {
        if (contains(title, search))
            return true;
    }
    for (const QString& name : processNames()) {
        if (contains(name, search))
            return true;
    }
    return false;
}

} // namespace WatchedApplication
