#pragma once

#include <QString>
#include <QtGlobal>

// Which object a host entry is: its device and inode (both 0 when not known).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool known() const { return device != 0 || inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

// Which folder a host folder is, as far as a later run can tell it from another: the object
// (device and inode), the file system's own identity (its UUID or volume serial, the name that
// /dev/disk/by-uuid gives it), and where the file system numbers its folders anew at each mount
// (FAT, exFAT, user-space file systems), the folder's path on that file system. A device number
// names a slot, not a disk: another disk of the same kind plugged into the same slot gets it, and
// its root folder has the same inode on ext4. Plain value.
struct FolderIdentity
{
    FileIdentity object;
    QString fileSystem;     // empty when not known
    QString place;          // "/a/b" from the file system's root; only where inodes are not kept
    bool inodesKept = true; // the file system keeps its inode numbers from one mount to the next

    bool known() const { return object.known(); }
    bool operator==(const FolderIdentity&) const = default;

    // Whether `now` is the folder that `then` described, as far as both tell: another file
    // system (both identities known and different) or another device is another folder; on the
    // same one, the inode tells where the file system keeps inode numbers, else the place (where
    // both are known). A field that either side does not know tells nothing.
    static bool sameFolder(const FolderIdentity& then, const FolderIdentity& now);
    // Whether `now` lies on the file system that `then` lay on: the same device and, where both
    // are known, the same file system identity.
    static bool sameFileSystem(const FolderIdentity& then, const FolderIdentity& now);
};

// What the host tells of the file system that holds a folder.
namespace FileSystemFacts {

// Fills in the file system's identity, whether it keeps inode numbers and the folder's place
// on it, for the open folder `fd` whose device and inode `identity.object` holds. The facts of
// each file system are looked up once (the mount table, the kernel's UUID of the file system,
// else udev's links, else the superblock on the mount's device) and kept until forgetMounts; per
// folder this costs nothing where inode numbers are kept, else one call for the folder's path.
// Safe on any thread.
void describe(int fd, FolderIdentity& identity);
// Drops what describe keeps, so that a disk swapped since is seen (a scan begins with it).
void forgetMounts();

// The parts, for tests.
// The path of `path` on its file system, mounted at `mountPoint` showing its folder `root`;
// empty when `path` is not at or below `mountPoint`.
QString placeOnFileSystem(const QString& path, const QString& mountPoint, const QString& root);
// The file system's identity that libblkid reads from the device or image open at `fd`: its
// UUID, or the volume serial of FAT and exFAT, as udev names it in /dev/disk/by-uuid ("1234-ABCD"
// for FAT and exFAT); empty where there is none or the marks on it are ambiguous.
QString probedIdentity(int fd);
// A UUID as blkid and udev write it: 16 bytes as 8-4-4-4-12 lower-case hexadecimal digits, any
// other length as plain digits; empty for no bytes or only zeros.
QString uuidText(const unsigned char* bytes, size_t length);
// Whether a file system of the type statfs gives keeps its inode numbers from one mount to the
// next: FAT, exFAT and user-space file systems hand them out anew.
bool keepsInodeNumbers(quint64 statfsType);

// The statfs type of the file system on `device`, as describe found it; 0 where it has not.
quint64 fileSystemType(quint64 device);

} // namespace FileSystemFacts
