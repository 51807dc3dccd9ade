#include "foundation/RunLog.h"

#include "foundation/FileServices.h"
#include "foundation/InterfaceHelpers.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/UserInterface.h"
#include "foundation/Variables.h"
#include "platform/Faults.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

cLog MyLog;

namespace {

std::function<QDateTime()> clockSource;
std::function<QStringList()> versionSource;
std::function<void(QStringList&)> summarySource;

// Host paths of the logs this process holds open: a second open is refused like one from
// another process.
QSet<QString>& openLogs()
{
    static QSet<QString> logs;
    return logs;
}

constexpr qint64 DefaultLockWaitMs = 60000;
qint64 lockWaitMs = DefaultLockWaitMs;

constexpr qsizetype FlushThreshold = 64 * 1024;
constexpr qint64 FlushIntervalMs = 2000;
constexpr int RuleWidth = 149;
const QString BeginMark = QStringLiteral("--- BEGIN --- ");

QDateTime roundedToSecond(const QDateTime& dt)
{
    QDateTime r = dt.addMSecs(dt.time().msec() >= 500 ? 1000 - dt.time().msec() : -dt.time().msec());
    return r;
}

QString weekdayDateTime(const QDateTime& dt)
{
    const QLocale locale;
    return locale.dayName(dt.date().dayOfWeek(), QLocale::LongFormat) + u' ' +
           locale.toString(dt.date(), QLocale::ShortFormat) + u' ' + locale.toString(dt.time(), LongTimeFormat(locale));
}

QString number(qint64 n)
{
    return QLocale().toString(n);
}

QString plural(qint64 n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

QString abridged(const QString& name)
{
    QString s = name;
    Abridge(s);
    return s.leftJustified(std::max(Parameters.Log.lAbridge, 0), u' ');
}

QString label39(const QString& label)
{
    return label.leftJustified(39, u' ');
}

// The label of a second line: as long as the first one, ending in `word`.
QString secondLabel(const QString& first, const QString& word)
{
    return QString(std::max<qsizetype>(first.size() - word.size(), 0), u' ') + word;
}

// Writes `text` and then spaces up to `width` characters; a longer text stays whole.
QChar* putLeft(QChar* out, QStringView text, qsizetype width)
{
    out = std::copy(text.begin(), text.end(), out);
    return text.size() < width ? std::fill_n(out, width - text.size(), QChar(u' ')) : out;
}

// Writes spaces up to `width` characters and then `text`; a longer text stays whole.
QChar* putRight(QChar* out, QStringView text, qsizetype width)
{
    if (text.size() < width)
        out = std::fill_n(out, width - text.size(), QChar(u' '));
    return std::copy(text.begin(), text.end(), out);
}

// The line of one side of a pair, written into `line`: the label (`indent` spaces and then
// `word`), the path (abridged) and its size, date and time, in columns. Written in place into
// a line kept from the last one: two such lines are written for every file a run copies.
void longForm(QString& line, qsizetype indent, QStringView word, const cValues& v, int first)
{
    QString path = v.at(first).text();
    Abridge(path);
    const QString size = v.at(first + 1).text();
    const QString date = v.at(first + 2).text();
    const QString time = v.at(first + 3).text();
    const qsizetype pathWidth = std::max(Parameters.Log.lAbridge, 0);
    line.resize(2 + std::max<qsizetype>(indent + word.size(), 39) + 1 + std::max(path.size(), pathWidth) + 2 +
                std::max<qsizetype>(size.size(), 14) + 2 + std::max<qsizetype>(date.size(), 15) + 2 +
                std::max<qsizetype>(time.size(), 12));
    QChar* out = putLeft(line.data(), u"  ", 0);
    out = std::fill_n(out, indent, QChar(u' '));
    out = putLeft(out, word, 39 - indent);
    *out++ = u' ';
    out = putLeft(out, path, pathWidth);
    out = putRight(putLeft(out, u"  ", 0), size, 14);
    out = putRight(putLeft(out, u"  ", 0), date, 15);
    out = putRight(putLeft(out, u"  ", 0), time, 12);
    Q_ASSERT(out == line.constData() + line.size());
}

QString shortForm(const QString& label, const QString& path)
{
    return QStringLiteral("  ") + label39(label) + u' ' + abridged(path);
}

QString directoryForm(const QString& label, const QString& directory)
{
    return QStringLiteral("  ") + label39(label) + u' ' + directory;
}

QString errorLine(quint32 code)
{
    return QStringLiteral("  ! ") + GetErrorMessage(code);
}

// The stamp and size of a file as the "Profile:" line shows them; empty when it is missing.
QString stampAndSize(const QString& fileName)
{
    quint64 stamp = 0;
    qint64 size = 0;
    if (fileName.isEmpty() || !GetFileStampAndSize(fileName, stamp, size))
        return QString();
    return QStringLiteral(" (date-time stamp = %1, size = %2 bytes)").arg(PrintFileTime(stamp), number(size));
}

QStringList defaultSystemVersion()
{
    QString product, version, build;
    GetWindowsVersion(product, version, build);
    return {product, version, build};
}

QString sortWord(cSortMode mode)
{
    switch (mode) {
    case smPath:
        return QStringLiteral("path");
    case smName:
        return QStringLiteral("name");
    case smType:
        return QStringLiteral("type");
    case smSize:
        return QStringLiteral("size");
    case smStamp:
        return QStringLiteral("date/time");
    case smCategory:
        return QStringLiteral("category");
    }
    return QString();
}

// Normal operations that `lNormal` keeps out of the log.
bool isNormalOperation(const QString& key)
{
    static const QSet<QString> keys{
        QStringLiteral("FILECOPIEDFORWARD"),
        QStringLiteral("FILECOPIEDBACKWARD"),
        QStringLiteral("FILESKIPPED"),
        QStringLiteral("FILEDELETED"),
        QStringLiteral("DIRECTORYCREATED"),
        QStringLiteral("DIRECTORYDELETED"),
        QStringLiteral("FILEVERIFIED"),
        QStringLiteral("STAMPSCOPIEDFORWARD"),
        QStringLiteral("PROPERTIESCOPIEDFORWARD"),
        QStringLiteral("PROPERTIESCOPIEDBACKWARD"),
        QStringLiteral("ATTRIBUTESCOPIEDFORWARD"),
    };
    return keys.contains(key);
}

void appendUtf16(QByteArray& buffer, const QString& text)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the log is written as UTF-16LE from memory");
    buffer.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

bool isLineEnd(char16_t u)
{
    return u == 0 || u == 10 || u == 13;
}

char16_t unitAt(const QByteArray& bytes, qsizetype pos)
{
    return static_cast<char16_t>(static_cast<quint8>(bytes[pos]) | static_cast<quint8>(bytes[pos + 1]) << 8);
}

// Whether `c` must not stand raw in the log: it would break the line or forge another one.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The upper-case hexadecimal digit `c`, as the codes of escaped characters are written.
bool isCodeDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// Whether the text at `i` reads as the code of an escaped character: "<", two or four
// upper-case hexadecimal digits, ">".
bool beginsCode(QStringView text, qsizetype i)
{
    if (text.at(i) != u'<')
        return false;
    qsizetype digits = 0;
    while (i + 1 + digits < text.size() && digits < 4 && isCodeDigit(text.at(i + 1 + digits)))
        ++digits;
    const qsizetype close = i + 1 + digits;
    return (digits == 2 || digits == 4) && close < text.size() && text.at(close) == u'>';
}

} // namespace

QString EscapeControls(const QString& text)
{
    const QStringView view(text);
    const auto needsEscape = [&view](qsizetype i) { return isControl(view.at(i).unicode()) || beginsCode(view, i); };
    qsizetype first = 0;
    while (first < view.size() && !needsEscape(first))
        ++first;
    if (first == view.size())
        return text;
    QString escaped = text.left(first);
    escaped.reserve(text.size() + 8);
    for (qsizetype i = first; i < view.size(); ++i) {
        const char16_t c = view.at(i).unicode();
        if (needsEscape(i))
            escaped += u'<' + QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper() + u'>';
        else
            escaped += QChar(c);
    }
    return escaped;
}

namespace {

// Opens the log `name` in the folder `folder` (a descriptor, or AT_FDCWD with the whole path)
// for appending: every write lands at the end of the file as it is then, after whatever another
// run appended meanwhile. Non-blocking, so that a FIFO in its place cannot hang the run; only a
// regular file is a log. A link in the log's place is refused: the log is never written through
// a link that has taken its name.
int openForAppend(int folder, const QByteArray& name, quint32& rc)
{
    if (const int err = Faults::check(Faults::Op::Open)) {
        rc = WinError::fromErrno(err);
        return -1;
    }
    const int fd =
        ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0) {
        rc = WinError::fromErrno(errno, WinError::Missing::Path);
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        rc = WinError::AccessDenied;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    rc = 0;
    return fd;
}

} // namespace

qint32 DayNumber(const QDate& date)
{
    return static_cast<qint32>(QDate(1899, 12, 30).daysTo(date));
}

void cLog::setClock(std::function<QDateTime()> now)
{
    clockSource = std::move(now);
}

QDateTime cLog::now()
{
    return clockSource ? clockSource() : QDateTime::currentDateTime();
}

void cLog::setSystemVersion(std::function<QStringList()> version)
{
    versionSource = std::move(version);
}

void cLog::setSummary(std::function<void(QStringList&)> summary)
{
    summarySource = std::move(summary);
}

void cLog::setLockWait(qint64 milliseconds)
{
    lockWaitMs = milliseconds < 0 ? DefaultLockWaitMs : milliseconds;
}

QString AppendDailyToFileName(const QString& FileName)
{
    const QString name = ExtractFileName(FileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype cut = dot < 0 ? FileName.size() : FileName.size() - name.size() + dot;
    return FileName.left(cut) + QStringLiteral(" of ") + QLocale().toString(cLog::now().date(), QLocale::LongFormat) +
           FileName.mid(cut);
}

void MakeThisFileName(cLogParameters& Log, bool Resolve)
{
    QString name = CleanVariable(Log.lFileName, QStringLiteral("%LOGFILE%"));
    if (Resolve)
        name = ResolveVariables(name);
    if (Log.lDaily)
        name = AppendDailyToFileName(name);
    Log.lThisFileName = name;
}

void RegisterLogFileVariable()
{
    VariableSources::setLogFileName([] {
        // A log name that names itself through a function of %LOGFILE% resolves it as empty.
        static bool computing = false;
        if (computing)
            return QString();
        computing = true;
        MakeThisFileName(Parameters.Log, true);
        computing = false;
        return Parameters.Log.lThisFileName;
    });
}

cLog::~cLog()
{
    closeFile();
}

void cLog::Open()
{
    closeFile();
    m_writeError = 0;
    m_lockGivenUp = false;
    m_start = roundedToSecond(now());
    Ticks = FileTime::dateTimeToDelphi(m_start);
    cLogParameters& log = Parameters.Log;
    if (!log.lActive) {
        log.lAvailable = false;
        return;
    }
    log.lAvailable = true;
    MakeThisFileName(log, true);
    if (log.lThisFileName.isEmpty()) {
        log.lAvailable = false;
        if (UserInterface::askProblem(QStringLiteral("NOLOGSPECIFIED")) == mrNo)
            fStop = true;
        return;
    }
    const quint32 rc = openFile(log.lThisFileName, log.lAppend);
    if (rc != 0) {
        log.lAvailable = false;
        // A run without its record (the log a folder or a pipe) is no success, as for a full
        // disk; the run may still go on without it.
        noteWriteFailure(rc);
        if (UserInterface::askProblem(QStringLiteral("LOGUNAVAILABLE"), {log.lThisFileName}, rc) == mrNo)
            fStop = true;
    }
}

// Takes the exclusive lock of the open log `fd` named `name` in `folder` (as openForAppend),
// without waiting. The lock counts only while the name still leads to that very file (not
// through a link): a cut replaces the log by rename, and a log deleted or swapped for a link
// while this run waits for it would take the record with it. Such a name is Stale whether the
// lock is free or not, so that no run waits for the lock of a file that has lost its name.
// `err` receives errno where the file system cannot lock.
cLog::Lock cLog::lockNamed(int fd, int folder, const QByteArray& name, int& err)
{
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (busy && errno != EWOULDBLOCK) {
        err = errno;
        return Lock::Failed;
    }
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        if (!busy)
            ::flock(fd, LOCK_UN);
        return Lock::Stale;
    }
    return busy ? Lock::Busy : Lock::Taken;
}

quint32 cLog::openFile(const QString& winPath, bool append)
{
    const QString folder = ExtractFilePath(winPath);
    if (const quint32 rc = folder.isEmpty() ? 0 : FileSystem::makeDirectories(folder))
        return rc;
    QString host;
    if (const quint32 rc = FileSystem::toHostPath(winPath, host, true))
        return rc;
    if (openLogs().contains(host))
        return WinError::SharingViolation;
    const QByteArray encoded = QFile::encodeName(host);
    // The log's folder is held: the name is looked at and opened again only in it, so that a
    // folder on its path swapped for a link while the run waits never leads the record elsewhere.
    const qsizetype slash = encoded.lastIndexOf('/');
    const int folderFd = ::open(slash > 0 ? encoded.left(slash).constData() : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return WinError::fromErrno(errno, WinError::Missing::Path);
    const QByteArray name = encoded.mid(slash + 1);
    quint32 rc = 0;
    const int fd = openForAppend(folderFd, name, rc);
    if (fd < 0) {
        ::close(folderFd);
        return rc;
    }
    m_fd = fd;
    m_folderFd = folderFd;
    m_name = name;
    m_hostPath = host;
    m_append = append;
    m_holding = false;
    m_started = false;
    m_buffer.clear();
    openLogs().insert(host);
    m_sinceFlush.start();
    // Another run that writes this log now keeps it until its end; this run's record waits in
    // memory until then, so that each run's record stands whole in the file.
    quint32 code = 0;
    const Lock lock = takeLock(code);
    if (lock == Lock::Failed || lock == Lock::Lost) {
        closeFile();
        return code;
    }
    return 0;
}

// Takes the log's lock when nobody else holds it, opening the name again where the file lost
// it (a cut replaced it, or it was deleted: a new log is made there). A name that cannot be
// opened again (a link in its place, its folder gone) is Lost; a file system that cannot lock
// gives Failed; `code` receives the code of either. The record starts when the lock is first
// taken on a file: a new log is emptied then (when the settings do not append) and a file
// without content gets the byte-order mark.
cLog::Lock cLog::takeLock(quint32& code)
{
    Lock lock = Lock::Stale;
    for (int attempt = 0; attempt < 5 && lock == Lock::Stale; ++attempt) {
        int err = 0;
        lock = lockNamed(m_fd, m_folderFd, m_name, err);
        if (lock == Lock::Failed)
            code = WinError::fromErrno(err);
        if (lock != Lock::Stale)
            break;
        const int fd = openForAppend(m_folderFd, m_name, code);
        if (fd < 0)
            return Lock::Lost;
        ::close(m_fd);
        m_fd = fd;
        m_started = false; // nothing of the record is in this file yet
    }
    if (lock == Lock::Stale)
        lock = Lock::Busy;
    if (lock != Lock::Taken)
        return lock;
    m_holding = true;
    if (!m_started) {
        m_started = true;
        if (!m_append && ::ftruncate(m_fd, 0) != 0)
            noteWriteFailure(WinError::fromErrno(errno));
        struct stat st
        {
        };
        if (::fstat(m_fd, &st) == 0 && st.st_size == 0)
            m_buffer.prepend("\xFF\xFE", 2);
    }
    return lock;
}

void cLog::noteWriteFailure(quint32 code)
{
    if (m_writeError != 0)
        return;
    m_writeError = code;
    ++cError;
    ReportInMuteMode(
        QStringLiteral("Cannot write the log %1: %2").arg(Parameters.Log.lThisFileName, GetErrorMessage(m_writeError)));
}

void cLog::Flush()
{
    writeOut(false);
}

void cLog::writeOut(bool wait)
{
    if (m_fd < 0 || m_buffer.isEmpty())
        return;
    if (!m_holding) {
        quint32 code = 0;
        Lock lock = takeLock(code);
        if (wait && lock == Lock::Busy)
            lock = waitForLock(code);
        if (lock == Lock::Busy && !wait) {
            m_sinceFlush.restart(); // try again in a while, not at every entry
            return;
        }
        if (lock == Lock::Lost) {
            // No log this run may write is left at the name: the record reaches none.
            noteWriteFailure(code);
            m_buffer.resize(0);
            m_sinceFlush.restart();
            return;
        }
        if (lock != Lock::Taken && !m_started) {
            // Without a lock (a file system that has none) the record is appended all the same.
            m_started = true;
            if (::lseek(m_fd, 0, SEEK_END) == 0)
                m_buffer.prepend("\xFF\xFE", 2);
        }
    }
    // A failed write (a full disk) is an error of the run; the next entries are tried again.
    const char* data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const int fault = Faults::check(Faults::Op::Write);
        const ssize_t n = fault ? -1 : ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            const int err = fault ? fault : errno;
            if (err == EINTR)
                continue;
            noteWriteFailure(WinError::fromErrno(err));
            break;
        }
        data += n;
        left -= n;
    }
    m_buffer.resize(0); // keeps its room for the next entries
    m_sinceFlush.restart();
}

// At the end of the run the record waits for the other run to finish, but not for ever: a log
// held by a copy of the program that hangs, or by another tool, would hang this run and every
// run after it. Past the limit, and at once for a program asked to end, the record is appended
// without the lock, in one write that still keeps it whole. Once the limit has passed, the
// lines written after the run do not wait again.
cLog::Lock cLog::waitForLock(quint32& code)
{
    if (fTerminate || m_lockGivenUp)
        return Lock::Busy;
    UserInterface& ui = UserInterface::instance();
    const QString step = ui.stepLabel();
    ui.setStepLabel(QStringLiteral("Waiting for the log"));
    QElapsedTimer waited;
    waited.start();
    Lock lock = Lock::Busy;
    while (lock == Lock::Busy && !fTerminate && waited.elapsed() < lockWaitMs) {
        UserInterface::pumpEvents(true);
        ::usleep(20000);
        lock = takeLock(code);
    }
    m_lockGivenUp = lock == Lock::Busy;
    ui.setStepLabel(step);
    return lock;
}

void cLog::closeFile()
{
    if (m_fd < 0)
        return;
    writeOut(true);
    // A log deleted while this run wrote it took the record with it.
    struct stat st
    {
    };
    if (m_started && ::fstat(m_fd, &st) == 0 && st.st_nlink == 0)
        noteWriteFailure(WinError::FileNotFound);
    // A close that fails may have lost what was written (NFS, quotas).
    const int fault = Faults::check(Faults::Op::Close);
    if (::close(m_fd) != 0 || fault)
        noteWriteFailure(WinError::fromErrno(fault ? fault : errno));
    m_fd = -1;
    m_holding = false;
    ::close(std::exchange(m_folderFd, -1));
    openLogs().remove(m_hostPath);
    m_hostPath.clear();
    m_name.clear();
}

FileIdentity cLog::identity() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

void cLog::Close()
{
    // Closing whatever is open, whatever lAvailable says, never leaves the log locked.
    closeFile();
}

void cLog::WriteLn(const QString& Entry)
{
    if (m_fd < 0)
        return;
    // Most lines hold no control character: they go in as they are, with the line end, in one
    // step.
    // isControl (or a "<" that may begin a code) for every unit, without an early end, so that
    // the compiler checks many units at once.
    const ushort* units = Entry.utf16();
    unsigned controls = 0;
    for (qsizetype i = 0; i < Entry.size(); ++i) {
        const ushort c = units[i];
        controls |= unsigned(c < 0x20) | unsigned(ushort(c - 0x7F) <= 0x9F - 0x7F) | unsigned(ushort(c - 0x2028) <= 1) |
                    unsigned(c == u'<');
    }
    if (!controls) {
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + Entry.size() * 2 + 4);
        char* out = m_buffer.data() + at;
        std::memcpy(out, units, static_cast<size_t>(Entry.size()) * 2);
        std::memcpy(out + Entry.size() * 2, "\r\0\n\0", 4);
        return;
    }
    appendUtf16(m_buffer, EscapeControls(Entry));
    m_buffer.append("\r\0\n\0", 4);
}

QString cLog::ReadLn(const QByteArray& bytes, qsizetype& pos)
{
    const qsizetype size = bytes.size() & ~qsizetype(1);
    const qsizetype start = pos;
    while (pos < size && !isLineEnd(unitAt(bytes, pos)))
        pos += 2;
    const QString line(reinterpret_cast<const QChar*>(bytes.constData() + start), (pos - start) / 2);
    if (pos < size) {
        pos += 2;
        if (pos < size && isLineEnd(unitAt(bytes, pos)))
            pos += 2;
    }
    return line;
}

bool cLog::Write(const QString& Information, const cValues& Values, quint32 ErrorCode)
{
    const cLogParameters& log = Parameters.Log;
    if (!log.lAvailable || m_fd < 0)
        return true;
    if (log.lNormal && isNormalOperation(Information))
        return true;
    const qsizetype before = m_buffer.size();
    if (log.lStamp && Information != u"INIT" && Information != u"EXIT") {
        const QLocale locale;
        const QDateTime t = now();
        WriteLn(locale.toString(t.time(), LongTimeFormat(locale)) + TimeSeparator(locale) +
                QStringLiteral("%1").arg(t.time().msec(), 3, 10, QLatin1Char('0')) + TimeSeparator(locale));
    }
    if (!writeEntry(Information, Values, ErrorCode)) {
        // A key of no entry is a fault of its caller: not even its stamp line is written.
        m_buffer.resize(before);
        return false;
    }
    if (m_buffer.size() >= FlushThreshold || m_sinceFlush.elapsed() >= FlushIntervalMs)
        Flush();
    return true;
}

void cLog::writeInit(const cValues& v)
{
    const cParameters& p = Parameters;
    WriteLn(QString());
    const QDateTime t = now();
    QString begin = BeginMark + QStringLiteral("%1").arg(DayNumber(t.date()), 5, 10, QLatin1Char('0')) + u' ';
    WriteLn(begin + QString(129, u'-'));
    QStringList version = versionSource ? versionSource() : defaultSystemVersion();
    while (version.size() < 3)
        version.append(QString());
    WriteLn(QStringLiteral("Dorvan 7.0 on %1 %2 %3").arg(version[0], version[1], version[2]));
    WriteLn(QStringLiteral("Profile: ") + p.ProfileName + stampAndSize(p.ProfileName));
    if (p.BatchRunning)
        WriteLn(QStringLiteral("- started from batch file ") + p.BatchName + stampAndSize(p.BatchName));
    switch (v.at(1).number() & 0x7F) {
    case ctManually:
        WriteLn(QStringLiteral("- started by hand"));
        break;
    case ctOpen:
        WriteLn(QStringLiteral("- automatically started after opening"));
        break;
    case ctApp:
        WriteLn(QStringLiteral("- automatically started when application \"%1\" had finished")
                    .arg(ResolveVariables(p.AppName)));
        break;
    case ctSense:
        WriteLn(QStringLiteral("- automatically started when source and destination became available"));
        break;
    case ctMonitor:
        WriteLn(QStringLiteral("- automatically started after a change in the source"));
        break;
    case ctHook:
        WriteLn(QStringLiteral("- automatically started in Windows's shutdown"));
        break;
    case ctScheduler:
        WriteLn(QStringLiteral("- automatically started by scheduler"));
        break;
    default:
        break;
    }
    m_start = roundedToSecond(t);
    Ticks = FileTime::dateTimeToDelphi(m_start);
    WriteLn(weekdayDateTime(m_start));
    for (const QString& note : std::exchange(m_notes, {}))
        Note(note);
}

void cLog::Note(const QString& Text)
{
    if (!isOpen()) {
        m_notes.append(Text);
        return;
    }
    for (const QString& line : Text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts))
        WriteLn(line);
}

void cLog::AppendAfterRun(const QStringList& Lines)
{
    const auto write = [this, &Lines] {
        for (const QString& line : Lines)
            WriteLn(line);
    };
    if (isOpen()) {
        write();
        return;
    }
    const cLogParameters& log = Parameters.Log;
    if (!log.lActive || !log.lAvailable || log.lThisFileName.isEmpty())
        return;
    if (const quint32 rc = openFile(log.lThisFileName, true)) {
        noteWriteFailure(rc);
        return;
    }
    write();
    closeFile();
}

void cLog::writeExit(const cValues& v)
{
    // Rounded as the start is, so that a run shorter than a second never ends before it began.
    const QDateTime t = roundedToSecond(now());
    WriteLn(weekdayDateTime(t));
    const qint64 s = std::max<qint64>(m_start.secsTo(t), 0);
    WriteLn(QStringLiteral("Total running time: %1 min %2 sec").arg(s / 60).arg(s % 60));
    if (Parameters.BatchRunning)
        WriteLn(QStringLiteral("- Condition for continuing with batch file: ") +
                GetContinueText(static_cast<int>(v.at(1).number())));
    WriteLn(QStringLiteral("--- END ") + QString(RuleWidth - 8, u'-'));
    Flush();
}

bool cLog::writeEntry(const QString& key, const cValues& v, quint32 errorCode)
{
    const auto V = [&v](int n) { return v.at(n).text(); };
    const auto E = [errorCode] { return GetErrorMessage(errorCode); };
    const auto pair = [&](const QString& label, const QString& word) {
        longForm(m_line, 0, label, v, 1);
        WriteLn(m_line);
        longForm(m_line, std::max<qsizetype>(label.size() - word.size(), 0), word, v, 5);
        WriteLn(m_line);
    };
    // Long form when both sides' texts are given, else the short form.
    const auto stamps = [&](const QString& label) {
        if (!v.at(2).isNull() && !v.at(6).isNull()) {
            pair(label, QStringLiteral("to:"));
        } else {
            WriteLn(shortForm(label, V(1)));
            WriteLn(shortForm(secondLabel(label, QStringLiteral("to:")), V(5)));
        }
    };
    const auto snapshot = [&](const QString& good, const QString& bad) {
        if (errorCode == 0)
            WriteLn(QStringLiteral("  ") + label39(good) + u' ' + V(1));
        else
            WriteLn(QStringLiteral("  ") + label39(bad) + u' ' + V(1) + QStringLiteral("  ! ") + E());
    };
    const QString to = QStringLiteral("to:");

    // The entry of a copied file first: most of a run's log is made of it.
    if (key == u"FILECOPIEDFORWARD") {
        pair(QStringLiteral("File copied forward:"), to);
    } else if (key == u"FILECOPIEDBACKWARD") {
        pair(QStringLiteral("File copied backward:"), to);
    } else if (key == u"INIT") {
        writeInit(v);
    } else if (key == u"EXIT") {
        writeExit(v);
    } else if (key == u"OVERRIDETOUCH") {
        WriteLn(QStringLiteral("Command line parameter %1 found").arg(V(1)));
    } else if (key == u"TIMEZONE") {
        WriteLn(Parameters.UseUTC ? QStringLiteral("Date-time stamps of files in UTC")
                                  : QStringLiteral("Date-time stamps of files in local time"));
    } else if (key == u"BADDRIVE") {
        WriteLn(QStringLiteral("ERROR: \"%1\" is not a valid drive name").arg(V(1)));
    } else if (key == u"BADDIRECTORY") {
        WriteLn(QStringLiteral("ERROR: \"%1\" is not a valid directory name").arg(V(1)));
    } else if (key == u"DIRNOZLIBMARKER") {
        WriteLn(QStringLiteral("ERROR: \"%1\" is ignored; it was not compressed by Dorvan; please check your "
                               "settings for the destination")
                    .arg(abridged(V(1))));
    } else if (key == u"DIRZLIBFAILED") {
        WriteLn(
            QStringLiteral("ERROR: \"%1\" is ignored; cannot read its uncompressed size: %2").arg(abridged(V(1)), E()));
    } else if (key == u"DIRKEYNOTREAD") {
        const QString reason =
            errorCode == 12601 ? QStringLiteral("The file contains only %1 bits.").arg(v.at(3).number()) : E();
        WriteLn(QStringLiteral("ERROR: Cannot read the %1 bit key for encryption/decryption from \"%2\": %3")
                    .arg(QString::number(v.at(1).number()), V(2), reason));
    } else if (key == u"DIRWRONGKEY") {
        const QString origin = V(1).isEmpty() ? QString() : QStringLiteral(" read from \"%1\"").arg(V(1));
        WriteLn(QStringLiteral("ERROR: The key for encryption/decryption%1 does not match the key check value of "
                               "the profile")
                    .arg(origin));
    } else if (key == u"DIRKEY") {
        WriteLn(QStringLiteral("%1 bit key required for encryption/decryption").arg(v.at(1).number()));
    } else if (key == u"NOTHINGTODO") {
        WriteLn(QStringLiteral(
            "ERROR: Nothing to do - You must select at least 1 directory and 1 file or file type to search"));
    } else if (key == u"IDENTICAL") {
        WriteLn(QStringLiteral("ERROR: Source and destination are identical"));
    } else if (key == u"OVERLAP") {
        if (V(1).isEmpty())
            WriteLn(QStringLiteral("ERROR: Source and destination overlap"));
        else
            WriteLn(QStringLiteral("ERROR: Source and destination overlap: \"%1\" and \"%2\"").arg(V(1), V(2)));
    } else if (key == u"PASSWORD") {
        WriteLn(QStringLiteral("ERROR: User name and password required for %1").arg(V(1)));
    } else if (key == u"DRIVENOTREADY") {
        WriteLn(QStringLiteral("ERROR: Drive %1 not ready: %2").arg(V(1), E()));
    } else if (key == u"LABELNOTFOUND") {
        WriteLn(QStringLiteral("ERROR: No disk found with label \"%1\"").arg(V(1)));
    } else if (key == u"WRONGLABEL") {
        WriteLn(
            QStringLiteral("ERROR: Label on destination disk is \"%1\" but is supposed to be \"%2\"").arg(V(1), V(2)));
    } else if (key == u"LASTRUNAHEAD") {
        // V2 1: only the pairs whose agreed state the snapshot lost are judged by that time.
        WriteLn(QStringLiteral("Hint: The last successful run lies in the future (%1) - no file %2is deleted because "
                               "of the snapshot in this run")
                    .arg(V(1),
                         v.at(2).number() == 1 ? QStringLiteral("whose agreed state the snapshot lost ") : QString()));
    } else if (key == u"SNAPSHOTSTATESDAMAGED") {
        WriteLn(QStringLiteral("Warning: The record of agreed states in the snapshot \"%1\" is damaged - in this run, "
                               "the pairs whose agreed state it lost are judged by the time of the last successful "
                               "run")
                    .arg(V(1)));
    } else if (key == u"SNAPSHOTPRINTSDAMAGED") {
        WriteLn(QStringLiteral("Warning: The fingerprints in the snapshot \"%1\", or the moment it was recorded, are "
                               "damaged - in this run, the files they describe are read again")
                    .arg(V(1)));
    } else if (key == u"MIDNIGHT") {
        WriteLn(QStringLiteral("Hint: It is past midnight - Dorvan will act as if it still were yesterday"));
    } else if (key == u"SHORTENPATHSWRONG") {
        WriteLn(QStringLiteral("ERROR: \"%1\" does not start with \"%2\" and therefore cannot be shortened; please "
                               "check your settings under Options | \"General Options\" | Directories | \"Shorten "
                               "paths\"")
                    .arg(V(1), V(2)));
    } else if (key == u"DIRECTORYCOUNTNOTMATCHED") {
        WriteLn(QStringLiteral("ERROR: The calculated numbers of directories in source and destination do not "
                               "match: %1 vs %2")
                    .arg(v.at(1).number())
                    .arg(v.at(2).number()));
    } else if (key == u"INVALIDSTAMP1") {
        WriteLn(QStringLiteral("ERROR: \"%1\" has an invalid date-time stamp: %2")
                    .arg(abridged(V(1)), PrintSystemTime(v.at(2).systemTime(), false)));
    } else if (key == u"DRIVEDEAD") {
        WriteLn(QStringLiteral("ERROR: Drive %1 not reachable any more: %2 The search results may be invalid, "
                               "therefore the run is canceled")
                    .arg(V(1), E()));
    } else if (key == u"PathTooLong") {
        const qint64 count = v.at(1).number();
        WriteLn(QStringLiteral("ERROR: For %1 single file%2 the path plus file name is longer than %3 characters")
                    .arg(number(count), plural(count))
                    .arg(260));
    } else if (key == u"NOFILESFOUND") {
        WriteLn(QStringLiteral("%1 directory pair%2 searched, %3 file pair%4 examined, no differences found")
                    .arg(number(cDirsSearched), plural(cDirsSearched), number(cFilesExamined), plural(cFilesExamined)));
    } else if (key == u"PERCENTAGE") {
        WriteLn(QStringLiteral("%1 percent of %2 files found are to be deleted")
                    .arg(v.at(1).number())
                    .arg(v.at(2).number()));
    } else if (key == u"NOTENOUGHSPACE") {
        WriteLn(QStringLiteral("Drive %1 lacks %2 MB of storage space").arg(V(1), V(2)));
    } else if (key == u"SORT") {
        WriteLn(QStringLiteral("Sorting by %1%2")
                    .arg(sortWord(Parameters.ThisSortMode),
                         Parameters.ThisReverseOrder ? QStringLiteral(", reverse order") : QString()));
    } else if (key == u"NOPRIVILEGES") {
        WriteLn(QStringLiteral("You don't have the necessary privileges to set arbitrary owners"));
    } else if (key == u"CURRENTFOLDERNOTFOUND") {
        WriteLn(QStringLiteral("  ERROR: Cannot find the current folder, continuing with the next file"));
    } else if (key == u"ERRORNOTCONFIRMED") {
        WriteLn(QStringLiteral("  Error not confirmed: ") + E());
    } else if (key == u"AUTORETRY") {
        WriteLn(
            QStringLiteral("  Automatically retrying, try %1 of %2 ...").arg(v.at(1).number()).arg(v.at(2).number()));
    } else if (key == u"MANUALRETRY") {
        WriteLn(QStringLiteral("  Retrying ..."));
    } else if (key == u"WRITERATE") {
        WriteLn(QStringLiteral("Write rate: ") + V(1));
    } else if (key == u"READRATE") {
        WriteLn(QStringLiteral("Read rate: ") + V(1));
    } else if (key == u"SEARCHING") {
        WriteLn(QStringLiteral("  Searching in %1 and %2").arg(V(1), V(2)));
    } else if (key == u"CANCELED") {
        WriteLn(QStringLiteral("Canceled"));
    } else if (key == u"GENERALERROR") {
        WriteLn(QStringLiteral("ERROR: ") + V(1));
    } else if (key == u"SUMMARY") {
        QStringList lines;
        if (summarySource)
            summarySource(lines);
        for (const QString& line : lines)
            WriteLn(line);
    } else if (key == u"SNAPSHOTREAD") {
        snapshot(QStringLiteral("Snapshot read:"), QStringLiteral("Snapshot NOT read:"));
    } else if (key == u"SNAPSHOTWRITTEN") {
        snapshot(QStringLiteral("Snapshot written:"), QStringLiteral("Snapshot NOT written:"));
    } else if (key == u"FILESKIPPED") {
        pair(QStringLiteral("File skipped:"), QStringLiteral("and:"));
    } else if (key == u"ERROR") {
        pair(QStringLiteral("ERROR copying:"), to);
        WriteLn(errorLine(errorCode));
    } else if (key == u"FILEDELETED") {
        longForm(m_line, 0, u"File deleted:", v, 1);
        WriteLn(m_line);
    } else if (key == u"FILENOTDELETED") {
        longForm(m_line, 0, u"ERROR deleting:", v, 1);
        WriteLn(m_line);
        WriteLn(errorLine(errorCode));
    } else if (key == u"DIRECTORYCREATED") {
        WriteLn(directoryForm(QStringLiteral("Directory created:"), V(1)));
    } else if (key == u"DIRECTORYNOTCREATED") {
        WriteLn(directoryForm(QStringLiteral("ERROR creating directory:"), V(1)));
        WriteLn(errorLine(errorCode));
    } else if (key == u"DIRECTORYDELETED") {
        WriteLn(directoryForm(QStringLiteral("Directory deleted:"), V(1)));
    } else if (key == u"DIRECTORYNOTDELETED") {
        WriteLn(directoryForm(QStringLiteral("ERROR deleting directory:"), V(1)));
        WriteLn(errorLine(errorCode));
    } else if (key == u"OWNFILELEFTOUT") {
        WriteLn(directoryForm(QStringLiteral("File in use by this run, left out:"), V(1)));
    } else if (key == u"TEMPORARYREMOVED") {
        WriteLn(shortForm(QStringLiteral("Leftover temporary file removed:"), V(1)));
    } else if (key == u"RENAMED") {
        WriteLn(shortForm(QStringLiteral("File renamed:"), V(1)));
        WriteLn(shortForm(secondLabel(QStringLiteral("File renamed:"), to), V(2)));
    } else if (key == u"FILEVERIFIED") {
        WriteLn(shortForm(QStringLiteral("File compared:"), V(1)));
        WriteLn(shortForm(secondLabel(QStringLiteral("File compared:"), to), V(2)));
    } else if (key == u"FILENOTVERIFIED") {
        WriteLn(shortForm(QStringLiteral("ERROR comparing:"), V(1)));
        WriteLn(shortForm(secondLabel(QStringLiteral("ERROR comparing:"), to), V(2)));
        WriteLn(errorLine(errorCode));
    } else if (key == u"STAMPSCOPIEDFORWARD") {
        stamps(QStringLiteral("Date-time stamps transferred forward:"));
    } else if (key == u"STAMPSNOTCOPIED") {
        stamps(QStringLiteral("ERROR transferring date-time stamps:"));
        WriteLn(errorLine(errorCode));
    } else if (key == u"PROPERTIESNOTREAD") {
        WriteLn(shortForm(QStringLiteral("ERROR reading properties:"), V(1)));
        WriteLn(errorLine(errorCode));
    } else if (key == u"CONTENTSNOTREAD") {
        WriteLn(shortForm(QStringLiteral("ERROR reading for comparison:"), V(1)));
        WriteLn(errorLine(errorCode));
    } else if (key == u"PROPERTIESCOPIEDFORWARD") {
        stamps(QStringLiteral("Properties transferred forward:"));
    } else if (key == u"PROPERTIESCOPIEDBACKWARD") {
        pair(QStringLiteral("Properties transferred backward:"), to);
    } else if (key == u"PROPERTIESNOTCOPIED") {
        stamps(QStringLiteral("ERROR transferring properties:"));
        WriteLn(errorLine(errorCode));
    } else if (key == u"ATTRIBUTESCOPIEDFORWARD") {
        stamps(QStringLiteral("Attributes transferred forward:"));
    } else if (key == u"ATTRIBUTESNOTCOPIED") {
        stamps(QStringLiteral("ERROR transferring attributes:"));
        WriteLn(errorLine(errorCode));
    } else if (key == u"ARCHIVEBITNOTCLEARED") {
        WriteLn(shortForm(QStringLiteral("ERROR clearing the archive bit:"), V(1)));
        WriteLn(errorLine(errorCode));
    } else {
        return false;
    }
    return true;
}

namespace {

// Reads the whole log through a descriptor that holds its lock.
quint32 readLocked(int fd, QByteArray& bytes)
{
    if (const int err = Faults::check(Faults::Op::Read))
        return WinError::fromErrno(err);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return WinError::fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return WinError::AccessDenied;
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WinError::fromErrno(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return 0;
}

// The first run to keep (0: nothing is cut) under the limit `limit` of unit `unit`.
int firstRunToKeep(const cEraseList<cCutInfo>& runs, qint64 fileSize, qint32 unit, qint32 limit, qint32 today)
{
    switch (unit) {
    case 0:
        return limit > 0 && runs.Count() > limit ? runs.Count() - limit : 0;
    case 1: {
        const qint64 excess = fileSize - qint64(limit) * 1048576;
        if (excess <= 0)
            return 0;
        for (int i = 0; i < runs.Count(); ++i) {
            if (runs[i]->Bytes >= excess)
                return i;
        }
        return 0;
    }
    case 2:
        for (int i = 0; i < runs.Count(); ++i) {
            if (today - runs[i]->Days < limit)
                return i;
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace

bool cLog::Cut()
{
    const cLogParameters& log = Parameters.Log;
    const auto fail = [](qint32 phase, quint32 code) {
        (void)UserInterface::askProblem(QStringLiteral("LOGCUTFAILED"), {phase}, code);
        return false;
    };

    // Phase 1: read the log under its lock, from the file that has the name: no run appends to
    // the file about to be replaced, and no cut works from a copy that another cut made stale.
    // While another run holds the log it is left alone; that run cuts it at its own end.
    QString host;
    if (const quint32 rc = FileSystem::toHostPath(log.lThisFileName, host))
        return fail(1, rc);
    if (openLogs().contains(host))
        return fail(1, WinError::SharingViolation);
    const QByteArray encoded = QFile::encodeName(host);
    struct FdCloser
    {
        int fd = -1;
        ~FdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer;
    Lock lock = Lock::Stale;
    int lockErr = 0;
    for (int attempt = 0; attempt < 5 && lock == Lock::Stale; ++attempt) {
        if (closer.fd >= 0)
            ::close(std::exchange(closer.fd, -1));
        if (const int err = Faults::check(Faults::Op::Open))
            return fail(1, WinError::fromErrno(err));
        // Non-blocking: a FIFO in place of the log cannot hang the program. Never through a link.
        closer.fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (closer.fd < 0)
            return fail(1, WinError::fromErrno(errno));
        lock = lockNamed(closer.fd, AT_FDCWD, encoded, lockErr);
    }
    if (lock == Lock::Failed)
        return fail(1, WinError::fromErrno(lockErr));
    if (lock != Lock::Taken)
        return true;
    const int fd = closer.fd;
    QByteArray bytes;
    if (const quint32 rc = readLocked(fd, bytes))
        return fail(1, rc);

    const bool unicode = bytes.startsWith("\xFF\xFE");
    const qsizetype origin = unicode ? 2 : 0;
    cEraseList<cCutInfo> runs;
    qsizetype pos = origin;
    qint32 line = 0;
    while (pos < bytes.size() - 1) {
        const qsizetype start = pos;
        const QString text = ReadLn(bytes, pos);
        if (text.startsWith(BeginMark)) {
            bool ok = false;
            const qint32 day = text.mid(14, 5).toInt(&ok);
            if (ok && day > 0)
                runs.Emplace(line, qint64(start - origin), day);
        }
        ++line;
    }

    const int index = firstRunToKeep(runs, bytes.size(), log.lLimitUnit, log.lLimitValue, DayNumber(now().date()));
    if (index <= 0)
        return true;

    // Phase 2: the kept runs go to a temporary file that replaces the log in one step; a
    // failure leaves the log as it was.
    QByteArray kept("\xFF\xFE", 2);
    kept.append(bytes.constData() + origin + runs[index]->Bytes, bytes.size() - origin - runs[index]->Bytes);
    if (const quint32 rc = TextFile::writeAtomically(log.lThisFileName, kept))
        return fail(2, rc);
    return true;
}
