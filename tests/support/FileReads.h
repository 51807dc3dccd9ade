#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// Counts the readings of the files of some folders by any process, through the kernel's notices
// of file access (inotify): a reading is an opening in which at least one byte was read. The
// folders' own files only, not those of their subfolders; a file a program maps into memory
// is not seen. The watch lasts as long as the object.
class FileReads
{
public:
    // The folders by the names the test gives them ("A", "B").
    explicit FileReads(const QMap<QString, QString>& hostFolders);
    ~FileReads();
    FileReads(const FileReads&) = delete;
    FileReads& operator=(const FileReads&) = delete;

    // Whether every folder is watched (false where the kernel gives no such notices, and once
    // notices were lost).
    bool isValid() const { return m_valid; }
    // The readings since the last call (or since the watch began), as "A/f.txt 2": the folder's
    // name, the file's and the number of readings, sorted; a file not read is not listed.
    QStringList take();

    // What changes where a file is written again, in place or as a new file renamed over it, or
    // only touched: its inode, last-write time and bytes (read: a reading a watch of its folder
    // counts). Empty for a missing file.
    static QByteArray writeMark(const QString& hostPath);

private:
    int m_fd = -1;
    bool m_valid = false;
    QHash<int, QString> m_names; // the folders' names by watch
};
