#pragma once

#include <QString>
#include <QUrl>

// The manual "Dorvan7.html" in the program's folder, opened at a topic. Each topic is an anchor
// of the manual (an element whose id is the topic); the desktop's browser opens the manual's
// file URL with the topic as its fragment.

// The help routine of every window and message box. A missing manual is reported in an error
// box that names where it belongs; a desktop without a program for it, in the shell's box.
void ShowHelp(const QString& Topic);
// Opens a web page (an address without its scheme) in the default browser.
void ShowWebPage(const QString& Page);

// The manual's host path and the URL that opens it at a topic (no fragment for an empty one).
QString ManualHostPath();
QUrl ManualUrl(const QString& Topic);
