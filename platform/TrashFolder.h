#pragma once

#include <QString>

// The desktop's trash folders, where the recycle bin of this host keeps deleted files: ".Trash"
// and ".Trash-<uid>" at the top of a mounted file system, and "Trash" in the user's data folder
// ($XDG_DATA_HOME). A run that recycles files fills them itself; a scan that walked into them
// would copy the bin to the other side or recycle its contents into itself on the next run.
namespace TrashFolder {

// Whether the folder `name` in the host folder `hostParent` is one of them. Only a name that
// can be a trash folder costs more than a comparison.
bool isTrash(const QString& hostParent, const QString& name);

} // namespace TrashFolder
