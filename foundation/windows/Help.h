#pragma once

#include <QString>

#include <functional>

class QUrl;

// The manual "Dorvan7.html" in the program's folder, opened at a topic: every help topic the
// program uses is an anchor of the manual. The desktop opens it (its browser, through
// QDesktopServices), so nothing is started through a shell and no viewer is looked for.

// Opens a URL on the desktop; QDesktopServices::openUrl unless a test records the calls.
// False when the desktop has no program for it.
extern std::function<bool(const QUrl& url)> HelpUrlOpener;

// The help routine of every window and message box.
void ShowHelp(const QString& Topic);
// Opens a web page (an address without its scheme) in the default browser.
void ShowWebPage(const QString& Page);

// The manual's host path and the URL that opens it at a topic.
QString ManualHostPath();
QString ManualUrl(const QString& Topic);
