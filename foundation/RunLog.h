#pragma once

#include "foundation/EraseList.h"
#include "foundation/MessageValues.h"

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
// the settings come from Parameters.Log. The log is held open and locked for the whole run,
// so another copy of the program cannot write into it at the same time. Entries are buffered
// and written out at the end of the run, at `Close`, before a problem box, and whenever the
// buffer is large or has waited a moment.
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
    // Writes the entry of the message key `Information`. Never fails: a failure to write is
    // ignored and the run goes on.
    void Write(const QString& Information, const cValues& Values = {}, quint32 ErrorCode = 0);
    // Writes the buffered entries out and closes the log.
    void Close();
    // Trims the closed log to the limit of the log settings, keeping whole runs. The kept part
    // is written to a temporary file that replaces the log; any failure leaves the log as it
    // was. False when a failure was reported.
    bool Cut();
    // Writes the buffered entries out.
    void Flush();

    bool isOpen() const { return m_fd >= 0; }

    // Splits UTF-16LE bytes into lines the way the log is read: a line ends at CR, LF or a
    // zero unit, and one more of these right after it belongs to the same end (so CR LF, LF
    // CR and LF LF are one end). `pos` is a byte offset and moves past the line end.
    static QString ReadLn(const QByteArray& bytes, qsizetype& pos);
    // Appends the text and CR LF to the log's buffer.
    void WriteLn(const QString& Entry);
    // A notice that nobody can be shown now (mute mode): written, one line per line of the
    // text, after the start entry of the next run, or at once while a run's log is open.
    void Note(const QString& Text);
    // What befell a run after its end (a mailing that could not log in): written, one line per
    // line of the text, after the end entry in the log file that run wrote; nothing when it
    // wrote none. A failure to write is ignored, as for every entry.
    void AppendAfterRun(const QString& Text);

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

private:
    [[nodiscard]] quint32 openFile(const QString& winPath, bool append);
    void writeEntry(const QString& key, const cValues& v, quint32 errorCode);
    void writeInit(const cValues& v);
    void writeExit(const cValues& v);
    void closeFile();

    int m_fd = -1;
    QString m_hostPath;
    QByteArray m_buffer;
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
// The day number of a date: days since 1899-12-30.
qint32 DayNumber(const QDate& date);
