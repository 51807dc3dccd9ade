#include "foundation/CommandLine.h"

#include "foundation/PathServices.h"
#include "foundation/Variables.h"

#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"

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
    for (const QString& parameter : ProgramInfo::parameters()) {
        QString text = ResolveVariables(parameter);
        if (text.isEmpty() || IsSwitch(text))
            continue;
        if (text.startsWith(u'/')) {
            text = hostPathParameter(text);
            if (text.isEmpty())
                continue;
        } else if (!text.contains(u'\\') && !text.contains(u':')) {
            text = ProgramInfo::folderWindowsPath() + text;
        }
        if (VerifyPathWithFileName(text))
            return text;
    }
    return {};
}
