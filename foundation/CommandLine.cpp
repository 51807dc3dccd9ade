#include "foundation/CommandLine.h"

#include "foundation/PathServices.h"
#include "foundation/Variables.h"

#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Switches[] = {
    QStringLiteral("/ini1"), QStringLiteral("/ini2"),   QStringLiteral("/ini3"),    QStringLiteral("/mute"),
    QStringLiteral("/sync"), QStringLiteral("/backup"), QStringLiteral("/restore"),
};

// A host path on the command line: taken when it is an existing file or has a folder part,
// so that an unknown switch ("/foo") is not mistaken for a file at the root.
QString hostPathParameter(const QString& text)
{
    const bool hasFolder = text.indexOf(u'/', 1) > 0;
    if (!hasFolder && !QFileInfo(text).isFile())
        return {};
    return DriveTable::instance().toWindows(text);
}

// A host path relative to the current folder ("./job.dvp", "jobs/job.dvp"): a "/" inside, and
// neither the "\" nor the ":" of a Windows path.
bool isRelativeHostPath(const QString& text)
{
    return text.contains(u'/') && !text.contains(u'\\') && !text.contains(u':');
}

// Each parameter that names a file, in order, in its full form (folder added, host path in its
// Windows form); `valid` tells whether it passes the path check.
template <typename Visit>
void forEachFileParameter(Visit visit)
{
    for (const QString& parameter : ProgramInfo::parameters()) {
        QString text = ResolveVariables(parameter);
        if (text.isEmpty() || IsSwitch(text))
            continue;
        if (text.startsWith(u'/')) {
            text = hostPathParameter(text);
            if (text.isEmpty())
                continue;
        } else if (isRelativeHostPath(text)) {
            const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(text));
            const QString windows = DriveTable::instance().toWindows(absolute);
            // A host path that no drive covers still names a file: it is reported, not skipped.
            text = windows.isEmpty() ? absolute : windows;
        } else if (!text.contains(u'\\') && !text.contains(u':')) {
            text = ProgramInfo::folderWindowsPath() + text;
        }
        if (visit(text, VerifyPathWithFileName(text)))
            return;
    }
}

} // namespace

bool IsSwitch(const QString& parameter)
{
    const QString lower = AsciiLower(parameter);
    for (const QString& s : Switches) {
        if (lower == s)
            return true;
    }
    return false;
}

bool HasSwitchParameter(const QString& Switch)
{
    for (const QString& parameter : ProgramInfo::parameters()) {
        if (AsciiLower(ResolveVariables(parameter)) == Switch)
            return true;
    }
    return false;
}

QString HasFileNameParameter()
{
    QString file;
    forEachFileParameter([&file](const QString& text, bool valid) {
        if (valid)
            file = text;
        return valid;
    });
    return file;
}

QString NamedFileParameter()
{
    QString file;
    forEachFileParameter([&file](const QString& text, bool) {
        file = text;
        return true;
    });
    return file;
}
