#include "mainwindow/DroppedFiles.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"

namespace {

void addDirectory(cParameters& p, const QString& path, bool shiftHeld, bool ctrlHeld)
{
    const QString relative = RelativeDirectory(path);
    const QString entry = shiftHeld ? relative : relative + QLatin1Char('*');
    TMyStringList& list = ctrlHeld ? p.ExcludeDirectories : p.SearchDirectories;
    // The folder alone and the folder with its sub-folders are one entry to the user.
    if (list.indexOf(relative) >= 0 || list.indexOf(relative + QLatin1Char('*')) >= 0)
        return;
    list.add(entry);
}

void addFile(cParameters& p, const QString& path, bool shiftHeld, bool ctrlHeld)
{
    QString mask;
    if (shiftHeld) {
        mask = ExtractFileName(path);
    } else {
        // Masks match file keys, and a name without a dot has the key "name.": "*." is the mask
        // of such files, where a bare "*" would take every file.
        const QString ext = ExtractFileExt(path);
        mask = QLatin1Char('*') + (ext.isEmpty() ? QStringLiteral(".") : ext);
    }
    TMyStringList& list = ctrlHeld ? p.ExcludeFiles : p.CompareFiles;
    if (list.indexOf(mask) < 0)
        list.add(mask);
}

void addBatchEntry(cParameters& p, const QString& path)
{
    if (ExtractFileExt(path) != QStringLiteral(".dvp"))
        return;
    p.Batch.bDrives.add(ExtractFileDrive(path));
    p.Batch.bDirectories.add(RelativeDirectory(ExtractFilePath(path)));
    p.Batch.bProfiles.add(ExtractFileName(path), cmAlways);
}

} // namespace

QString RelativeDirectory(const QString& directory)
{
    QString rest = directory.mid(ExtractFileDrive(directory).size());
    if (!rest.startsWith(QLatin1Char('\\')))
        rest.prepend(QLatin1Char('\\'));
    if (!rest.endsWith(QLatin1Char('\\')))
        rest.append(QLatin1Char('\\'));
    return rest;
}

void AddDroppedItems(cParameters& p, const QList<cDroppedItem>& items, bool shiftHeld, bool ctrlHeld)
{
    // With no file open there is nothing to add to, and nothing that could be saved.
    if (p.FileType == ftUnknown)
        return;
    for (const cDroppedItem& item : items) {
        if (p.FileType == ftProfile) {
            if (item.isDirectory)
                addDirectory(p, item.path, shiftHeld, ctrlHeld);
            else
                addFile(p, item.path, shiftHeld, ctrlHeld);
        } else if (p.FileType == ftBatch) {
            addBatchEntry(p, item.path);
        }
    }
    p.IsDirty = true;
}
