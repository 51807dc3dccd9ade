#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The watched application of the automation: a search text found in the title of a top-level
// window or in the name of a running process. Window titles come from the desktop (registered
// by the windows library; none without one), process names from /proc, so the test also works
// for programs without a window.
namespace WatchedApplication {

// Whether `text` contains `search`, ASCII letters compared without regard to case. An empty
// search text is never found.
bool contains(const QString& text, const QString& search);

// The names of the running processes: each process's short name (/proc/<pid>/comm) and the
// file name of its argv[0], without duplicates; kernel threads are left out. `procRoot` is for
// tests.
QStringList processNames(const QString& procRoot = QStringLiteral("/proc"));

// The titles of the desktop's top-level windows: all of them, visible or not, or with
// `listable` only the visible ones without an owner window that have a title. Empty without a
// registered source.
using WindowTitleSource = std::function<QStringList(bool listable)>;
void setWindowTitleSource(WindowTitleSource source);
QStringList windowTitles(bool listable);

// Whether a window title or a process name contains `search` (its variables resolved by the
// caller). Windows are looked at first.
bool isRunning(const QString& search);

} // namespace WatchedApplication
