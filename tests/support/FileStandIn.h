#pragma once

#include <QByteArray>
#include <QString>

// What stands where a file is expected, for tests of a file that cannot be opened: a pipe
// ("pipe"), a pipe that this process holds open for reading ("read pipe"), a folder ("folder"),
// or a link to a file elsewhere that holds TargetContents ("link"; the program's own files are
// never written through a link). Made by the constructor; the destructor closes the reader and
// removes the stand-in.
class FileStandIn
{
public:
    FileStandIn(const QString& hostPath, const QString& kind);
    ~FileStandIn();
    FileStandIn(const FileStandIn&) = delete;
    FileStandIn& operator=(const FileStandIn&) = delete;

    // Whether the stand-in is in place.
    bool made() const { return m_made; }
    // The file a link leads to (empty for the other kinds), and what it holds until written.
    QString target() const { return m_target; }
    static inline const QByteArray TargetContents = QByteArrayLiteral("not the program's");

    // The column "kind" of a data-driven test and a row for each kind.
    static void addRows();

private:
    QString m_hostPath;
    QString m_target;
    bool m_folder = false;
    bool m_made = false;
    int m_reader = -1;
};
