#pragma once

#include "foundation/EraseList.h"
#include "foundation/MessageValues.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

struct cLogParameters;

// One run's position in the log: the index of its first line (from 0 after the byte-order
// mark), the byte offset of that line from the end of the mark, and the run's day number.
class cCutInfo
{
public:
    cCutInfo(qint32 _Lines, qint64 _Bytes, qint32 _Days) : Lines(_Lines), Bytes(_Bytes), Days(_Days) {}
    qint32 Lines;
    qint64 Bytes;
    qint32 Days;
};

// The run log: UTF-16LE text with a byte-order mark, one entry per action or problem of a
// run, framed by "INIT" and "EXIT". The one instance `MyLog` is opened and closed by the run;
// the settings come from Parameters.Log. Entries are buffered and written out at `Close`,
// before a problem box, and whenever the buffer is large or has waited a moment. Each run's
// record stands whole in the file: a run appends (O_APPEND) only while it holds the log's
// exclusive lock, which it keeps to its end; a run that finds the log locked by another copy of
// the program keeps its record in memory until that lock is free, or at most a minute after its
// end, and then appends it in one write without the lock. The log is never written through a
// link in its place; where its name stops leading to the file opened (deleted, replaced) while
// the run waits, the name is opened again, and a record that reaches no log, like a log that
// cannot be opened or written (a full disk), is an error of the run.
class cLog
{
public:
    cLog() = default;
    ~cLog();
    cLog(const cLog&) = delete;
    cLog& operator=(const cLog&) = delete;

    // Rounds the start time into `Ticks`, computes the file name and opens the log; reports a
    // failure by problem box (and sets fStop when the user chose not to go on).
    void Open();
    // Writes the entry of the message key `Information`. Control characters of names are
    // escaped. Never stops the run: a failure to write is counted as an error of the run
    // (`WriteError`), said on standard error in mute mode, and the next entries are tried.
    // False when the key is no entry of the log (a fault of the caller): nothing is written.
    bool Write(const QString& Information, const cValues& Values = {}, quint32 ErrorCode = 0);
    // Writes the buffered entries out and closes the log.
    void Close();
    // Trims the closed log to the limit of the log settings, keeping whole runs. The kept part
    // is written to a temporary file that replaces the log; any failure leaves the log as it
    // was. False when a failure was reported.
    bool Cut();
    // Writes the buffered entries out.
    void Flush();

    bool isOpen() const { return m_fd >= 0; }
    // The file the log writes into while it is open; unknown otherwise.
    FileIdentity identity() const;
    // 0, or the code of the first failure to open or write the log since `Open`.
    quint32 WriteError() const { return m_writeError; }

    // Splits UTF-16LE bytes into lines the way the log is read: a line ends at CR, LF or a
    // zero unit, and one more of these right after it belongs to the same end (so CR LF, LF
    // CR and LF LF are one end). `pos` is a byte offset and moves past the line end.
    static QString ReadLn(const QByteArray& bytes, qsizetype& pos);
    // Appends the text and CR LF to the log's buffer.
    void WriteLn(const QString& Entry);
    // A notice that nobody can be shown now (mute mode): written, one line per line of the
    // text, after the start entry of the next run, or at once while a run's log is open.
    void Note(const QString& Text);
    // What befell a run after its end (a mail not sent): the lines, written after the end entry
    // in the log file that run wrote; nothing when it wrote none. A failure to write is
    // counted as for every entry.
    void AppendAfterRun(const QStringList& Lines);

    // The start of the current run, rounded to the second, as a day count since 1899-12-30.
    double Ticks = 0.0;

    // The local date-time the log uses; tests inject theirs. An empty function restores the
    // system clock.
    static void setClock(std::function<QDateTime()> now);
    static QDateTime now();
    // The three texts of the "Dorvan 7.0 on" line: the system's product name, version and build.
    static void setSystemVersion(std::function<QStringList()> version);
    // The lines of the run's summary for the entry "SUMMARY"; registered by the run figures.
    static void setSummary(std::function<void(QStringList& Lines)> summary);
    // How long the end of a run waits for another copy of the program to let the log go, in
    // milliseconds (a minute); tests shorten it. A negative value restores the minute.
    static void setLockWait(qint64 milliseconds);

private:
    [[nodiscard]] quint32 openFile(const QString& winPath, bool append);
    bool writeEntry(const QString& key, const cValues& v, quint32 errorCode);
    void writeInit(const cValues& v);
    void writeExit(const cValues& v);
    void closeFile();
    enum class Lock
    {
        Taken,
        Busy,   // another run holds it
        Stale,  // the file lost its name (a cut replaced it, it was deleted): open the name again
        Failed, // the file system cannot lock
        Lost,   // the name cannot be opened again (a link in its place): the record reaches no log
    };
    static Lock lockNamed(int fd, int folder, const QByteArray& name, int& err);
    Lock takeLock(quint32& code);
    Lock waitForLock(quint32& code);
    void writeOut(bool wait);
    void noteWriteFailure(quint32 code);

    int m_fd = -1;
    int m_folderFd = -1; // the log's folder, held while the log is open
    QByteArray m_name;   // the log's name in it, as the system takes it
    bool m_append = true;
    bool m_holding = false; // this run holds the log's lock
    bool m_started = false; // the record has begun in the file (emptied or marked as needed)
    bool m_lockGivenUp = false; // this run stopped waiting for the log's lock
    quint32 m_writeError = 0;
    QString m_hostPath;
    QByteArray m_buffer;
    QString m_line; // the line being written, kept for its room
    QElapsedTimer m_sinceFlush;
    QDateTime m_start;
    QStringList m_notes;
};

extern cLog MyLog;

// Sets `Log.lThisFileName`: the log file name without "%LOGFILE%", with its variables
// resolved when `Resolve` is true, and with the date of today when the log is daily.
void MakeThisFileName(cLogParameters& Log, bool Resolve);
// The file name with " of " and today's long date put before its extension.
QString AppendDailyToFileName(const QString& FileName);
// Makes %LOGFILE% resolve to the log file name as MakeThisFileName computes it. Called once at
// start-up.
void RegisterLogFileVariable();
// A text as the log writes it. A host name may hold characters that no Windows name can: control
// characters, which would break the line or forge another one, are written as their code in
// angle brackets ("<0A>"); a "<" that would read as such a code is written as its own code
// ("<3C>"), so that every code in the log stands for the character it names. Standard error in
// mute mode takes the same form.
QString EscapeControls(const QString& text);
// The day number of a date: days since 1899-12-30.
qint32 DayNumber(const QDate& date);
