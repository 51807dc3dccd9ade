#include "platform/TrashFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace TrashFolder {

namespace {

// ".Trash" or ".Trash-" followed by a user id.
bool isTopTrashName(const QString& name)
{
    static const QString Prefix = QStringLiteral(".Trash");
    if (!name.startsWith(Prefix))
        return false;
    if (name.size() == Prefix.size())
        return true;
    if (name.at(Prefix.size()) != QLatin1Char('-') || name.size() == Prefix.size() + 1)
        return false;
    for (qsizetype i = Prefix.size() + 1; i < name.size(); ++i)
        if (!name.at(i).isDigit())
            return false;
    return true;
}

QString cleaned(const QString& hostPath)
{
    return QDir::cleanPath(hostPath);
}

} // namespace

bool isTrash(const QString& hostParent, const QString& name)
{
    if (name == u"Trash") {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return !data.isEmpty() && cleaned(data) == cleaned(hostParent);
    }
    if (!isTopTrashName(name))
        return false;
    // The trash of a file system lies at its top, where the file system is mounted.
    const QString canonical = QFileInfo(hostParent).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QStorageInfo storage(canonical);
    return storage.isValid() && cleaned(storage.rootPath()) == canonical;
}

} // namespace TrashFolder
