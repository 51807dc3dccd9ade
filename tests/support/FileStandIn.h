#pragma once

#include <QString>

// What stands where a file is expected, for tests of a file that cannot be opened: a pipe
// ("pipe"), a pipe that this process holds open for reading ("read pipe"), or a folder
// ("folder"). Made by the constructor; the destructor closes the reader and removes the stand-in.
class FileStandIn
{
public:
    FileStandIn(const QString& hostPath, const QString& kind);
    ~FileStandIn();
    FileStandIn(const FileStandIn&) = delete;
    FileStandIn& operator=(const FileStandIn&) = delete;

    // Whether the stand-in is in place.
    bool made() const { return m_made; }

    // The column "kind" of a data-driven test and a row for each kind.
    static void addRows();

private:
    QString m_hostPath;
    bool m_folder = false;
    bool m_made = false;
    int m_reader = -1;
};
