/*
 * Converts between argument lists and desktop-entry Exec values, escapes and unescapes string
 * values, and reads and writes the "[Desktop Entry]" group of a .desktop file. execFromArguments
 * quotes each argument through quoteArgument and needsQuotes, and argumentsFromExec splits such a
 * value back, undoing quotes, backslashes inside quotes and doubled percent signs. read keeps key
 * and value pairs in file order with values unescaped, and value looks one up. write escapes the
 * values and replaces the file through QSaveFile, so a failed write leaves the old file as it was.
 */
#include "platform/DesktopEntry.h"

#include "platform/WinError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DesktopEntry {

namespace {

// Characters that make the desktop entry rules ask for quotes around an argument.
bool needsQuotes(const QString& argument)
{
    // An empty argument must be quoted, else it would vanish when the Exec value is split on
    // blanks: "" is written as a pair of double quotes.
    if (argument.isEmpty())
        return true;
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        // Any character of the set or any control character below 32 forces quotes; everything
        // else, non-ASCII included, passes bare.
        if (reserved.contains(c) || c.unicode() < 32)
            return true;
    }
    return false;
}

// Wraps the argument in double quotes only when needsQuotes asks, backslash-escapes the four
// characters that stay special inside quotes, and doubles every "%" whether quoted or not.
// Example: `a b$` becomes `"a b\$"`, and `50%` becomes `50%%` with no quotes.
QString quoteArgument(const QString& argument)
{
    QString out;
    const bool quote = needsQuotes(argument);
    if (quote)
        out += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%%");
        else if (quote &&
                 (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

} // namespace

// Only an argument that is exactly "%1" becomes "%f", unquoted and undoubled, so the launcher
// reads it as a field code: {"/usr/bin/app", "%1"} gives `/usr/bin/app %f`, while "x%1" is written
// "x%%1".
QString execFromArguments(const QStringList& arguments, bool fileField)
{
    QStringList parts;
    for (const QString& argument : arguments)
        parts << (fileField && argument == QLatin1String("%1") ? QStringLiteral("%f") : quoteArgument(argument));
    return parts.join(QLatin1Char(' '));
}

// Splits on unquoted blanks and tabs; a quoted run joins the unquoted text around it into one
// argument, so `a"b c"d` gives the single argument `ab cd`.
QStringList argumentsFromExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    // Marks that an argument has begun, so an empty quoted pair yields an empty argument while a
    // run of blanks yields nothing.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash takes the next character literally, so an escaped quote or
            // backslash gives that character; a backslash as the last character is kept as
            // written.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
                current += c;
                ++i;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            current += c;
            ++i;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // A last argument with no blank after it, or one with an unclosed quote, is still added.
    if (inArgument)
        arguments << current;
    return arguments;
}

// Only a blank at index 0 becomes "\s", so that read, which trims the raw value, does not drop it:
// "  x" is written as "\s x".
QString escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

// Reads escapes left to right, so a doubled backslash followed by "s" gives a backslash and a
// plain "s", not a blank; a lone trailing backslash is kept.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        if (n == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + n; // not an escape of the format: kept as written
    }
    return out;
}

bool read(const QString& hostPath, QList<QPair<QString, QString>>& entries)
{
    // Cleared first, so a file that cannot be opened returns false with an empty list.
    entries.clear();
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    bool inGroup = false;
    bool found = false;
    // Each line is trimmed, so a "\r" left by CRLF line ends is dropped with the other blanks.
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView l = line.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        if (l.startsWith(QLatin1Char('['))) {
            // Any other group header stops collection until a later "[Desktop Entry]" header,
            // whose keys are appended to the earlier ones; found stays true once any main header
            // is seen, even an empty group.
            inGroup = l == QLatin1String("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = l.indexOf(QLatin1Char('='));
        // Lines without "=" or with nothing before it are skipped; key and value are split at the
        // first "=", so "Name = A=B" gives key "Name" and value "A=B".
        if (equals <= 0)
            continue;
        entries.append({l.left(equals).trimmed().toString(), unescapeValue(l.mid(equals + 1).trimmed().toString())});
    }
    return found;
}

// Linear search in which the first of repeated keys wins; a missing key and an empty value both
// give an empty string.
QString value(const QList<QPair<QString, QString>>& entries, const QString& key)
{
    for (const auto& entry : entries) {
        if (entry.first == key)
            return entry.second;
    }
    return QString();
}

quint32 write(const QString& hostPath, const QList<QPair<QString, QString>>& entries, bool executable)
{
    // Only the main group is written, so any other groups of an existing file are not kept; keys
    // go out as given and only values pass through escapeValue.
    QByteArray bytes = "[Desktop Entry]\n";
    for (const auto& entry : entries)
        bytes += entry.first.toUtf8() + '=' + escapeValue(entry.second).toUtf8() + '\n';
    QSaveFile file(hostPath);
    // A failed open gives PathNotFound when the file's folder is missing, otherwise AccessDenied.
    if (!file.open(QIODevice::WriteOnly))
        return QFileInfo(hostPath).absoluteDir().exists() ? WinError::AccessDenied : WinError::PathNotFound;
    // Mode 0644, or 0755 with `executable`, set on the open save file before commit so that the
    // file replacing hostPath carries it.
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // A short write, a failed permission change or a failed commit all give AccessDenied; the
    // uncommitted QSaveFile discards its temporary file and hostPath stays as it was.
    if (file.write(bytes) != bytes.size() || !file.setPermissions(permissions) || !file.commit())
        return WinError::AccessDenied;
    return WinError::Success;
}

} // namespace DesktopEntry
