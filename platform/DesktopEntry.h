#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Desktop entry files (freedesktop.org .desktop files): the program's shortcuts and the open
// command of its file types. Only the main group "[Desktop Entry]" is read and written.
namespace DesktopEntry {

// The Exec value of an argument list: each argument quoted where the desktop entry rules ask
// for it, "%" doubled so that no argument is read as a field code. With `fileField` an
// argument that is exactly "%1" becomes the field code "%f" (the file to open). Never goes
// through a shell: the launcher splits it back into exactly these arguments.
QString execFromArguments(const QStringList& arguments, bool fileField = false);
// The arguments of an Exec value; field codes stay as they are ("%f"), "%%" becomes "%".
QStringList argumentsFromExec(const QString& exec);

// Escapes of a string value ("\\", "\n", "\t", "\r", and "\s" for a leading blank).
QString escapeValue(const QString& value);
QString unescapeValue(const QString& value);

// The keys of "[Desktop Entry]", values unescaped. False when the file cannot be read or has
// no such group.
bool read(const QString& hostPath, QList<QPair<QString, QString>>& entries);
// One value of `entries`, empty when the key is missing.
QString value(const QList<QPair<QString, QString>>& entries, const QString& key);

// Writes "[Desktop Entry]" with `entries` (escaped here) through a temporary file renamed over
// `hostPath`. `executable` gives the file the owner's execute bit, which desktops ask of
// launchers they trust. Returns 0 or a Windows code.
[[nodiscard]] quint32 write(const QString& hostPath, const QList<QPair<QString, QString>>& entries,
                            bool executable = false);

} // namespace DesktopEntry
