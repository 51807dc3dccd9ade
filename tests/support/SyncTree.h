#pragma once

#include "foundation/MyStringList.h"
#include "platform/DriveTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The fixture of the engine's tests: a temporary folder holding a source and a destination
// tree, mapped as the drives "S:" and "D:" for the object's life ("C:" stays the host root).
// The drive table is given back when the object ends.
class SyncTree
{
public:
    SyncTree();
    ~SyncTree();
    SyncTree(const SyncTree&) = delete;
    SyncTree& operator=(const SyncTree&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The temporary folder, and the host folders of "S:" and "D:" inside it.
    QString path() const { return m_dir.path(); }
    QString src() const { return m_src; }
    QString dest() const { return m_dest; }

    // Makes a file, with its folders, holding `contents` and last written at `time`. A failure
    // fails the calling test.
    static void makeFile(const QString& hostPath, const QDateTime& time, const QByteArray& contents = "x");
    // An unsorted string list of the texts.
    static TMyStringList listOf(const QStringList& texts);
    // A file's bytes, or "<missing>".
    static QByteArray contents(const QString& hostPath);
    // The change tags a snapshot writes with a kept conflict's state for these two files, as they
    // are now: " T" and their tags in hexadecimal.
    static QByteArray changeTags(const QString& srcHostPath, const QString& destHostPath);

    // Sets `Parameters` to a new profile "Job.dvp" in the temporary folder that backs up "S:\"
    // to "D:\" (all files, all folders, no variation, no preview, no check dialogs, every problem
    // box switched on) and appends to the log "run.log" beside the trees.
    void setUpBackupProfile() const;
    // The text of "run.log" (UTF-16LE after its byte-order mark); empty when it is missing.
    QString readLog() const;

private:
    QTemporaryDir m_dir;
    QString m_src, m_dest;
    QList<DriveEntry> m_savedDrives;
};
