#pragma once

#include <QString>

// The manual "Dorvan7.pdf" in the program's folder, opened at a named destination. The viewer
// is the desktop's: the manual's file URL with the fragment "nameddest=<topic>" is handed to
// xdg-open, which passes it to the PDF viewer the desktop associates with it (viewers that take
// PDF open parameters in the URL jump to the destination; others open the first page).

// The program that opens the manual: empty until InitHelp has found one.
extern QString PdfViewer;

// Finds the viewer; reports when there is none and opens the manual directly.
void InitHelp();
// The help routine of every window and message box.
void ShowHelp(const QString& Topic);
// Opens a web page (an address without its scheme) in the default browser.
void ShowWebPage(const QString& Page);

// The manual's host path and the URL that opens it at a topic.
QString ManualHostPath();
QString ManualUrl(const QString& Topic);
