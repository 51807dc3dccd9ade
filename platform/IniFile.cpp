#include "platform/IniFile.h"

#include "platform/DriveTable.h"
#include "platform/Faults.h"
#include "platform/TextFile.h"
#include "platform/TextFileHost.h"
#include "platform/WinError.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest value a read returns, as the Windows profile functions with a 2048-character buffer.
constexpr qsizetype MaxValueLength = 2047;

// Bumped by every write of any settings file in this process, so that a second object on the
// same file re-reads even when the rewrite happened within the file system's clock tick and
// the new file got the old one's freed inode.
std::atomic<quint64> writeGeneration{1};

enum class LineKind
{
    Other,
    Section,
    Key
};

// One line of the file exactly as found: its text without the line break, and the break.
struct Line
{
    QString text;
    QString eol; // "\r\n", "\n", "\r" or "" for a last line without one
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed, spelled as in the file
    QString value; // a key's value, trimmed
};

struct Section
{
    QString name;
    int header = -1; // line of "[name]"; -1 for the lines before the first section
    int end = 0;     // one past its last line
    QList<int> keyLines;
    QHash<QString, int> keyIndex; // folded key name -> first line that has it
};

struct Model
{
    bool exists = false;
    TextEncoding encoding = TextEncoding::Utf16LE;
    QByteArray tail;                      // odd last byte of a UTF-16 file, kept as found
    QString eol = QStringLiteral("\r\n"); // line break for new lines: the file's first one
    QList<Line> lines;
    QList<Section> sections;          // sections[0] holds the lines before any header
    QHash<QString, int> sectionIndex; // folded section name -> first section with it
};

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\v' || u == '\f' || u == 0x1A;
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Names match as Windows matches them: without regard to case (Unicode simple folding).
QString fold(QStringView name)
{
    return name.toString().toCaseFolded();
}

void classify(Line& line)
{
    const QStringView t = trimmed(line.text);
    line.kind = LineKind::Other;
    if (t.isEmpty() || t.front() == QLatin1Char(';'))
        return;
    if (t.front() == QLatin1Char('[')) {
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = trimmed(t.mid(1, close - 1)).toString();
            return;
        }
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return;
    const QStringView name = trimmed(t.left(eq));
    if (name.isEmpty())
        return;
    line.kind = LineKind::Key;
    line.name = name.toString();
    line.value = trimmed(t.mid(eq + 1)).toString();
}

void buildIndex(Model& m)
{
    m.sections.clear();
    m.sectionIndex.clear();
    m.sections.append(Section{});
    for (int i = 0; i < m.lines.size(); ++i) {
        const Line& line = m.lines.at(i);
        if (line.kind == LineKind::Section) {
            m.sections.last().end = i;
            Section s;
            s.name = line.name;
            s.header = i;
            m.sections.append(s);
        } else if (line.kind == LineKind::Key) {
            Section& s = m.sections.last();
            s.keyLines.append(i);
            const QString key = fold(line.name);
            if (!s.keyIndex.contains(key))
                s.keyIndex.insert(key, i);
        }
    }
    m.sections.last().end = static_cast<int>(m.lines.size());
    // The first section of a name is the one that reads and writes find.
    for (int i = 1; i < m.sections.size(); ++i) {
        const QString key = fold(m.sections.at(i).name);
        if (!m.sectionIndex.contains(key))
            m.sectionIndex.insert(key, i);
    }
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `kept` is the encoding decided for this file before, if any: a file without a mark that has
// become plain ASCII stays UTF-8 once it was found to be UTF-8.
Model parse(const QByteArray& bytes, std::optional<TextEncoding> kept = std::nullopt)
{
    Model m;
    m.exists = true;
    TextEncoding enc;
    const QString text = TextFile::decode(bytes, &enc);
    if (bytes.isEmpty()) {
        // An empty file has no encoding to keep; it gets the one of a new file.
        enc = TextEncoding::Utf16LE;
    } else if (enc == TextEncoding::Utf8 && isAscii(bytes) && kept != TextEncoding::Utf8) {
        // Without a mark, plain ASCII is what Windows takes for ANSI, and stays ANSI.
        enc = TextEncoding::Windows1252;
    }
    m.encoding = enc;
    if ((enc == TextEncoding::Utf16LE || enc == TextEncoding::Utf16BE) && bytes.size() % 2 != 0)
        m.tail = bytes.right(1);

    const qsizetype n = text.size();
    qsizetype start = 0;
    bool eolSeen = false;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        if (i == n && start == n)
            break;
        Line line;
        line.text = text.mid(start, i - start);
        if (i < n) {
            const bool crlf = text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n');
            line.eol = text.mid(i, crlf ? 2 : 1);
            if (crlf)
                ++i;
            if (!eolSeen) {
                m.eol = line.eol;
                eolSeen = true;
            }
        }
        classify(line);
        m.lines.append(line);
        start = i + 1;
    }
    buildIndex(m);
    return m;
}

// The file's bytes in its encoding. An ANSI file that cannot carry the text as it is (a
// character without a Windows-1252 byte), or whose bytes would then read as UTF-8 and so mean
// other characters, becomes UTF-16LE with a mark, the program's own form: no value is altered.
QByteArray serialise(Model& m)
{
    qsizetype length = 0;
    for (const Line& line : m.lines)
        length += line.text.size() + line.eol.size();
    QString text;
    text.reserve(length);
    for (const Line& line : m.lines) {
        text += line.text;
        text += line.eol;
    }
    if (m.encoding == TextEncoding::Windows1252) {
        if (Cp1252::canEncode(text)) {
            QByteArray bytes = Cp1252::fromUnicode(text);
            TextEncoding readsAs;
            (void)TextFile::decode(bytes, &readsAs);
            if (readsAs != TextEncoding::Utf8 || isAscii(bytes))
                return bytes;
        }
        m.encoding = TextEncoding::Utf16LE;
    }
    return TextFile::encode(text, m.encoding) + m.tail;
}

bool hasLineBreak(QStringView s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// A key that would not read back as itself once written as "key=value".
bool isWritableKey(QStringView key)
{
    return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !hasLineBreak(key) && key.front() != QLatin1Char('[') &&
           key.front() != QLatin1Char(';');
}

bool isWritableSection(QStringView section)
{
    return !section.isEmpty() && !hasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

// The first 2047 characters, without leaving half of a surrogate pair at the end.
QString cut(const QString& value)
{
    if (value.size() <= MaxValueLength)
        return value;
    qsizetype n = MaxValueLength;
    if (value.at(n - 1).isHighSurrogate())
        --n;
    return value.left(n);
}

// An integer value: optional blanks and sign, then decimal digits, or
// hexadecimal after "$", "x" or "0x"; the whole text must be the number. Hexadecimal takes up
// to 32 bits and wraps to negative ("$FFFFFFFF" is -1).
bool parseInteger(QStringView s, qint32& result)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && (s.at(i) == QLatin1Char('$') || s.at(i) == QLatin1Char('x') || s.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s.at(i) == QLatin1Char('0') &&
               (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return false;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<quint64>(digit);
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return false;
    }
    if (hex) {
        const auto bits = static_cast<qint32>(static_cast<quint32>(value));
        result = negative ? static_cast<qint32>(0u - static_cast<quint32>(bits)) : bits;
        return true;
    }
    if (!negative && value > 0x7FFFFFFFull)
        return false;
    result = negative ? static_cast<qint32>(-static_cast<qint64>(value)) : static_cast<qint32>(value);
    return true;
}

} // namespace

struct IniFile::Private
{
    QString winPath;
    QString hostPath;
    quint32 pathError = 0; // the path does not translate: reads give defaults, writes this code

    // The parsed file, valid while the file's stamp and the write generation are unchanged.
    bool loaded = false;
    quint64 generation = 0;
    TextFile::Host::FileStamp stamp;
    quint32 loadError = 0;
    Model model;

    // Brings the parsed copy up to date with the file on disk: one stat when nothing changed.
    const Model& current();
    const Section* findSection(const QString& section);
    const Line* findKey(const QString& section, const QString& key);
    // The encoding decided when the file was first read or written, kept for the object's life.
    std::optional<TextEncoding> encoding;

    // Writes `m` and takes it as the new parsed copy; inside a group only takes it.
    quint32 commit(Model& m);

    int groupDepth = 0;
    bool groupChanged = false;
};

const Model& IniFile::Private::current()
{
    if (pathError) {
        model = Model{};
        buildIndex(model);
        return model;
    }
    // The group's writes are not on disk yet: the parsed copy is the truth until it ends.
    if (groupChanged)
        return model;
    const quint64 gen = writeGeneration.load();
    const TextFile::Host::FileStamp now = TextFile::Host::stamp(hostPath);
    if (loaded && gen == generation && now == stamp)
        return model;
    QByteArray bytes;
    TextFile::Host::FileStamp readStamp;
    loadError = now.exists ? TextFile::Host::readBytes(hostPath, bytes, &readStamp, -1, TextFile::Limit::SettingsFile)
                           : WinError::FileNotFound;
    if (loadError) {
        model = Model{};
        buildIndex(model);
        stamp = now;
    } else {
        model = parse(bytes, encoding);
        stamp = readStamp;
        if (!bytes.isEmpty())
            encoding = model.encoding;
    }
    generation = gen;
    // A file that could not be read is tried again next time: the error may pass.
    loaded = loadError == 0 || !now.exists;
    return model;
}

const Section* IniFile::Private::findSection(const QString& section)
{
    const Model& m = current();
    const int i = m.sectionIndex.value(fold(trimmed(section)), -1);
    return i < 0 ? nullptr : &m.sections.at(i);
}

const Line* IniFile::Private::findKey(const QString& section, const QString& key)
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const int i = s->keyIndex.value(fold(trimmed(key)), -1);
    return i < 0 ? nullptr : &model.lines.at(i);
}

quint32 IniFile::Private::commit(Model& m)
{
    const QByteArray bytes = serialise(m);
    if (groupDepth > 0) {
        model = parse(bytes, m.encoding);
        groupChanged = true;
        return WinError::Success;
    }
    TextFile::Host::FileStamp written;
    if (const quint32 rc = TextFile::Host::writeAtomically(hostPath, bytes, TextFile::Target::FollowLink, &written))
        return rc;
    model = parse(bytes, m.encoding);
    encoding = model.encoding;
    stamp = written;
    loadError = 0;
    generation = writeGeneration.fetch_add(1) + 1;
    loaded = true;
    return WinError::Success;
}

IniFile::IniFile(const QString& winPath) : d(std::make_unique<Private>())
{
    d->winPath = winPath;
    d->pathError = DriveTable::instance().toHost(winPath, d->hostPath);
}

IniFile::~IniFile() = default;

QString IniFile::fileName() const
{
    return d->winPath;
}

quint32 IniFile::readError() const
{
    d->current();
    return d->loadError == WinError::FileNotFound ? 0 : d->loadError;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* line = d->findKey(section, key);
    return line ? cut(line->value) : def;
}

qint32 IniFile::readInteger(const QString& section, const QString& key, qint32 def) const
{
    const Line* line = d->findKey(section, key);
    qint32 value = 0;
    return line && parseInteger(cut(line->value), value) ? value : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::canCarryKey(const QString& key)
{
    // Names are trimmed: a key with blanks at either end is written and read as another one.
    return trimmed(key).size() == key.size() && isWritableKey(key);
}

quint32 IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = trimmed(section).toString();
    const QString keyName = trimmed(key).toString();
    if (!isWritableSection(sectionName) || !isWritableKey(keyName))
        return WinError::InvalidParameter;
    if (d->pathError)
        return d->pathError;
    // A line break would end the line and start a key or section the caller never wrote.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));

    Model m = d->current();
    if (d->loadError && d->loadError != WinError::FileNotFound)
        return d->loadError; // never replace a file that could not be read
    const int si = m.sectionIndex.value(fold(sectionName), -1);
    if (si >= 0) {
        const Section& s = m.sections.at(si);
        const int ki = s.keyIndex.value(fold(keyName), -1);
        if (ki >= 0) {
            Line& line = m.lines[ki];
            if (line.value == trimmed(text))
                return WinError::Success; // the file already says so
            line.text = line.name + QLatin1Char('=') + text;
            return d->commit(m);
        }
        // After the section's last non-blank line, so that a blank line before the next
        // section stays where it is.
        int pos = s.header;
        for (int i = s.end - 1; i > s.header; --i)
            if (!trimmed(m.lines.at(i).text).isEmpty()) {
                pos = i;
                break;
            }
        if (m.lines[pos].eol.isEmpty())
            m.lines[pos].eol = m.eol;
        m.lines.insert(pos + 1, Line{keyName + QLatin1Char('=') + text, m.eol, LineKind::Key, {}, {}});
        return d->commit(m);
    }
    if (!m.lines.isEmpty() && m.lines.last().eol.isEmpty())
        m.lines.last().eol = m.eol;
    m.lines.append(Line{QLatin1Char('[') + sectionName + QLatin1Char(']'), m.eol, LineKind::Section, {}, {}});
    m.lines.append(Line{keyName + QLatin1Char('=') + text, m.eol, LineKind::Key, {}, {}});
    return d->commit(m);
}

void IniFile::beginGroup()
{
    ++d->groupDepth;
}

quint32 IniFile::endGroup()
{
    if (d->groupDepth == 0 || --d->groupDepth > 0 || !d->groupChanged)
        return WinError::Success;
    d->groupChanged = false;
    Model m = d->model;
    const quint32 rc = d->commit(m);
    // The group's writes are dropped: the next read takes the file as it is.
    if (rc)
        d->loaded = false;
    return rc;
}

quint32 IniFile::writeInteger(const QString& section, const QString& key, qint32 value)
{
    return writeString(section, key, QString::number(value));
}

quint32 IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

quint32 IniFile::deleteKey(const QString& section, const QString& key)
{
    if (d->pathError)
        return d->pathError;
    Model m = d->current();
    const int si = m.sectionIndex.value(fold(trimmed(section)), -1);
    if (si < 0)
        return WinError::Success;
    const Section& s = m.sections.at(si);
    const QString folded = fold(trimmed(key));
    QList<int> doomed;
    for (const int i : s.keyLines)
        if (fold(m.lines.at(i).name) == folded)
            doomed.append(i);
    if (doomed.isEmpty())
        return WinError::Success;
    for (qsizetype j = doomed.size() - 1; j >= 0; --j)
        m.lines.removeAt(doomed.at(j));
    return d->commit(m);
}

quint32 IniFile::eraseSection(const QString& section)
{
    if (d->pathError)
        return d->pathError;
    Model m = d->current();
    const QString folded = fold(trimmed(section));
    bool found = false;
    for (qsizetype i = m.sections.size() - 1; i >= 1; --i) {
        const Section& s = m.sections.at(i);
        if (fold(s.name) != folded)
            continue;
        m.lines.remove(s.header, s.end - s.header);
        found = true;
    }
    if (!found)
        return WinError::Success;
    return d->commit(m);
}

bool IniFile::sectionExists(const QString& section) const
{
    const Section* s = d->findSection(section);
    return s && !s->keyLines.isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return d->findKey(section, key) != nullptr;
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    const Section* s = d->findSection(section);
    if (!s)
        return keys;
    for (const int i : s->keyLines) {
        const QString& name = d->model.lines.at(i).name;
        if (s->keyIndex.value(fold(name)) == i)
            keys.append(name);
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    const Model& m = d->current();
    for (int i = 1; i < m.sections.size(); ++i)
        if (m.sectionIndex.value(fold(m.sections.at(i).name)) == i)
            names.append(m.sections.at(i).name);
    return names;
}

quint32 IniFile::createEmpty(const QString& winPath)
{
    QString hostPath;
    if (const quint32 rc = DriveTable::instance().toHost(winPath, hostPath))
        return rc;
    // O_EXCL rather than a rename: a file that appears meanwhile must not be replaced.
    if (const int e = Faults::check(Faults::Op::Open))
        return WinError::fromErrno(e, WinError::Missing::Path);
    const QByteArray path = QFile::encodeName(hostPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? WinError::Success : WinError::fromErrno(errno, WinError::Missing::Path);
    int err = Faults::check(Faults::Op::Write);
    if (err == 0 && ::write(fd, "\xFF\xFE", 2) != 2)
        err = errno ? errno : EIO;
    if (err == 0 && (err = Faults::check(Faults::Op::Flush)) == 0 && ::fsync(fd) != 0)
        err = errno;
    if (err == 0 && (err = Faults::check(Faults::Op::Close)) == 0) {
        if (::close(fd) != 0)
            err = errno;
    } else {
        ::close(fd);
    }
    if (err) {
        if (Faults::check(Faults::Op::Remove) == 0)
            ::unlink(path.constData());
        return WinError::fromErrno(err);
    }
    return WinError::Success;
}
