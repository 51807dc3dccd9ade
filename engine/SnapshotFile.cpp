#include "engine/SnapshotFile.h"

#include "platform/FileTime.h"
#include "platform/TextFile.h"
#include "platform/WinError.h"

#include <QStringEncoder>

#include <algorithm>
#include <limits>
#include <new>
#include <tuple>

namespace {

char16_t asciiFolded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// The line that opens the record of the pairs left different, after the blocks. It is neither a
// directory (those begin with a backslash) nor a key (those hold a dot).
const QString LeftDifferentHeading = QStringLiteral("Left different");
// The line that opens the record of the folders' identities, after that record.
const QString FolderIdentitiesHeading = QStringLiteral("Folder identities");

// The line that opens the record of the states at which pairs agreed, after the identities.
const QString AgreedStatesHeading = QStringLiteral("Agreed states");
const QString RecordedAtHeading = QStringLiteral("Recorded at");

const QStringView Eol(u"\r\n");

// A key of the file: it shares the text the file was read into, without a copy.
QString sharedKey(QStringView line)
{
    return QString::fromRawData(line.data(), line.size());
}

// Parses a count line: a decimal number, else 0; negative counts count as 0.
qint64 countOf(QStringView line)
{
    bool ok = false;
    const qint64 n = line.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// Reads one directory with its count and keys from `lines` at `pos`. Nothing is made when the
// file ends before the directory line. The count is only trusted as far as lines are left, so
// a corrupt count costs nothing. An empty key line is used up but not listed.
void readSide(const std::vector<QStringView>& lines, size_t& pos, cEraseList<cSnapItem>& side,
              const cSnapshotReadProgress& progress)
{
    if (pos >= lines.size())
        return;
    auto item = std::make_unique<cSnapItem>(lines.at(pos++).toString());
    qint64 n = 0;
    if (pos < lines.size())
        n = countOf(lines.at(pos++));
    item->FileExt.reserve(static_cast<qsizetype>(std::min<qint64>(n, static_cast<qint64>(lines.size() - pos))));
    for (qint64 k = 0; k < n && pos < lines.size() && !progress.stopped(); ++k) {
        const QStringView key = lines.at(pos++);
        if (!key.isEmpty())
            item->FileExt.add(sharedKey(key));
    }
    side.Add(std::move(item));
}

// How a folder's identity line says whether its file system keeps inode numbers, and that its
// file system's identity is not known.
const QChar InodesKept(u'i');
const QChar PlaceCounts(u'p');
const QString UnknownFileSystem = QStringLiteral("-");

// "device inode kept file-system place": the device and inode, "i" where the file system keeps
// inode numbers (else "p": the place counts), the file system's identity ("-" when not known),
// and the rest of the line the folder's path on its file system (empty where inodes are kept).
// A reader that knows only "device inode" finds no number after the first blank, and takes the
// identity for unknown rather than for another one.
QString identityText(const FolderIdentity& identity)
{
    // An identity with a blank (which no UUID or volume serial holds) could not be read back.
    const bool fileSystemKnown = !identity.fileSystem.isEmpty() && !identity.fileSystem.contains(QLatin1Char(' '));
    return QString::number(identity.object.device) + QLatin1Char(' ') + QString::number(identity.object.inode) +
           QLatin1Char(' ') + (identity.inodesKept ? InodesKept : PlaceCounts) + QLatin1Char(' ') +
           (fileSystemKnown ? identity.fileSystem : UnknownFileSystem) + QLatin1Char(' ') +
           (identity.inodesKept ? QString() : identity.place);
}

// The identity of a line of identityText, or of an older "device inode" line, which knows
// neither the file system nor the place. Unknown when the line begins otherwise.
FolderIdentity identityOf(QStringView line)
{
    // Up to four fields separated by blanks; the rest of the line is the place.
    QStringView fields[4];
    int count = 0;
    qsizetype rest = -1;
    for (qsizetype at = 0; count < 4;) {
        const qsizetype space = line.indexOf(QLatin1Char(' '), at);
        if (space < 0) {
            fields[count++] = line.sliced(at);
            rest = -1; // no place after the last field
            break;
        }
        fields[count++] = line.sliced(at, space - at);
        at = rest = space + 1;
    }
    if (count < 2)
        return {};
    FolderIdentity identity;
    bool deviceOk = false, inodeOk = false;
    identity.object = {fields[0].toULongLong(&deviceOk), fields[1].toULongLong(&inodeOk)};
    if (!deviceOk || !inodeOk)
        return {};
    if (count < 4)
        return identity;
    identity.inodesKept = fields[2] != QStringView(&PlaceCounts, 1);
    if (fields[3] != UnknownFileSystem)
        identity.fileSystem = fields[3].toString();
    if (!identity.inodesKept && rest >= 0)
        identity.place = line.sliced(rest).toString();
    return identity;
}

// Reads the record of the folders' identities when it follows the blocks (`pos` is the line after
// them): per entry the source directory and its identity, then the destination's. The first
// entry of a directory counts; unknown identities are not kept.
void readIdentities(const std::vector<QStringView>& lines, size_t pos, FolderIdentities& src, FolderIdentities& dest,
                    const cSnapshotReadProgress& progress)
{
    while (pos < lines.size() && lines.at(pos) != FolderIdentitiesHeading)
        ++pos;
    if (pos >= lines.size())
        return;
    ++pos;
    const qint64 entries = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
    const auto note = [](FolderIdentities& side, QStringView directory, QStringView identity) {
        const FolderIdentity id = identityOf(identity);
        if (id.known())
            side.note(directory.toString(), id);
    };
    for (qint64 e = 0; e < entries && pos + 3 < lines.size() && !progress.stopped(); ++e, pos += 4) {
        note(src, lines.at(pos), lines.at(pos + 1));
        note(dest, lines.at(pos + 2), lines.at(pos + 3));
    }
}

// Reads the record of the pairs left different at `pos`, when it is there: its heading, the
// number of blocks, then per block two directories, a count and the keys.
void readLeft(const std::vector<QStringView>& lines, size_t pos, cEraseList<cLeftItem>& left,
              const cSnapshotReadProgress& progress)
{
    if (pos >= lines.size() || lines.at(pos) != LeftDifferentHeading)
        return;
    ++pos;
    const qint64 blocks = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
    for (qint64 b = 0; b < blocks && pos + 1 < lines.size() && !progress.stopped(); ++b) {
        auto item = std::make_unique<cLeftItem>(lines.at(pos).toString(), lines.at(pos + 1).toString());
        pos += 2;
        const qint64 n = pos < lines.size() ? countOf(lines.at(pos++)) : 0;
        for (qint64 k = 0; k < n && pos < lines.size(); ++k) {
            const QStringView key = lines.at(pos++);
            if (!key.isEmpty())
                item->FileExt.add(sharedKey(key));
        }
        left.Add(std::move(item));
    }
}

// Up to four decimal numbers separated by single blanks, read without a copy of the line. Returns
// how many were read, 0 when the line is anything else.
int numbersOf(QStringView line, quint64 (&numbers)[4])
{
    int count = 0;
    qsizetype i = 0;
    while (i < line.size() && count < 4) {
        quint64 n = 0;
        const qsizetype start = i;
        for (; i < line.size() && line[i] >= u'0' && line[i] <= u'9'; ++i) {
            const quint64 digit = line[i].unicode() - u'0';
            if (n > (~quint64(0) - digit) / 10)
                return 0;
            n = n * 10 + digit;
        }
        if (i == start)
            return 0;
        numbers[count++] = n;
        if (i == line.size())
            break;
        if (line[i] != u' ')
            return 0;
        ++i;
    }
    return i == line.size() ? count : 0;
}

// A stamp a state can hold: that of a file the scan takes, in UTC. The scan judges the stamps in
// its own time, local or UTC; a day either way covers any zone's offset.
bool possibleStamp(quint64 time)
{
    constexpr quint64 first = (quint64(FileTime::FirstValidUpper) << 32) - FileTime::TicksPerDay;
    constexpr quint64 last = ((quint64(FileTime::LastValidUpper) + 1) << 32) + FileTime::TicksPerDay;
    return time >= first && time < last;
}

int hexDigit(char16_t c)
{
    return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
}

// The number that `digits` (hex digits, 16 at most) spell, in `value`; false where they are not
// `count` hex digits.
bool hexOf(QStringView digits, qsizetype count, quint64& value)
{
    if (digits.size() != count)
        return false;
    value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c.unicode());
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<quint64>(digit);
    }
    return true;
}

// The fingerprint of a print token (" S" or " D" and 32 hex digits) whose digits are `digits`; an
// unknown one where they are not 32 hex digits, or all naught.
cFingerprint printOf(QStringView digits)
{
    cFingerprint print;
    if (digits.size() != 32 || !hexOf(digits.first(16), 16, print.High) || !hexOf(digits.sliced(16), 16, print.Low))
        return {};
    return print;
}

// A state line: its numbers, "size time" or "size time size time", then its tail: the marks (" ~"
// and a digit from 1 to 7, cAgreedState::Marks), a kept conflict's change tags (" T" and 16 hex
// digits), the fingerprints of the sides not yet sure (" S" for the source, " D" for the
// destination, each 32 hex digits), each at most once and in that order. Unknown where the line is
// empty, its numbers are not two or four whole ones, or they hold a size or a stamp no file can
// have (a size beyond the largest file, that of off_t here; a stamp the scan does not take).
//
// A damaged tail costs a read, never the state (`damagedPrint` is set): the numbers stay, and the
// sides the tail cannot vouch for are marked not yet sure without a fingerprint, so that the next
// run compares the two sides' bytes. A fingerprint damaged in its own place (not 32 hex digits, or
// on a side the marks leave sure) costs its side alone. Any other damage (a token out of order,
// repeated or unknown, marks or tags that are no such thing, tags on an agreement) vouches for
// neither side: both are marked, and no fingerprint or tag is kept.
cAgreedState stateOf(QStringView line, bool& damagedPrint)
{
    // The numbers end before the first token that is not all digits; a state has two or four. A
    // third or a fifth is damage after them (a mark whose "~" was lost or turned into a digit, a
    // digit put before it): the numbers before it are the state's, and the rest is its tail.
    qsizetype ends[5] = {};
    int tokens = 0;
    for (qsizetype at = 0; at < line.size() && tokens < 5;) {
        qsizetype end = line.indexOf(u' ', at);
        if (end < 0)
            end = line.size();
        const QStringView token = line.sliced(at, end - at);
        if (token.isEmpty() || !std::all_of(token.begin(), token.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            break;
        ends[tokens++] = end;
        at = end + 1;
    }
    const int numbers = tokens == 3 || tokens == 5 ? tokens - 1 : tokens;
    const qsizetype tailAt = numbers > 0 ? ends[numbers - 1] : 0;
    quint64 n[4] = {};
    const int count = numbersOf(line.first(tailAt), n);
    if (count != 2 && count != 4)
        return {};
    constexpr quint64 maxSize = quint64(std::numeric_limits<qint64>::max());
    if (count == 2) {
        n[2] = n[0];
        n[3] = n[1];
    }
    if (n[0] > maxSize || n[2] > maxSize || !possibleStamp(n[1]) || !possibleStamp(n[3]))
        return {};

    quint8 marks = 0;
    quint64 tags = 0;
    cFingerprint prints[2];
    bool printDamaged[2] = {false, false};
    bool tailDamaged = false;
    // The tokens in their order: the marks, the tags, the source's print, the destination's.
    enum Token
    {
        Marks,
        Tags,
        SrcPrint,
        DestPrint
    };
    int next = Marks;
    // What is left of the tail begins with the blank before its next token.
    for (QStringView tail = line.sliced(tailAt); !tail.isEmpty() && !tailDamaged;) {
        const qsizetype blank = tail.indexOf(u' ', 1);
        const QStringView token = blank < 0 ? tail.sliced(1) : tail.sliced(1, blank - 1);
        tail = blank < 0 ? QStringView() : tail.sliced(blank);
        const char16_t letter = token.isEmpty() ? u'\0' : token.front().unicode();
        const int kind = letter == u'~'   ? Marks
                         : letter == u'T' ? Tags
                         : letter == u'S' ? SrcPrint
                         : letter == u'D' ? DestPrint
                                          : -1;
        if (kind < next) {
            tailDamaged = true;
            break;
        }
        next = kind + 1;
        const QStringView rest = token.sliced(1);
        switch (kind) {
        case Marks:
            tailDamaged = rest.size() != 1 || rest.front().unicode() < u'1' ||
                          rest.front().unicode() > u'0' + cAgreedState::AllMarks;
            if (!tailDamaged)
                marks = static_cast<quint8>(rest.front().unicode() - u'0');
            break;
        case Tags:
            tailDamaged = !hexOf(rest, 16, tags);
            break;
        default:
            prints[kind - SrcPrint] = printOf(rest);
            printDamaged[kind - SrcPrint] = !prints[kind - SrcPrint].known();
            break;
        }
    }
    // Change tags belong to a kept conflict's state.
    if (tags != 0 && !(marks & cAgreedState::KeptApart))
        tailDamaged = true;
    if (tailDamaged) {
        damagedPrint = true;
        marks =
            static_cast<quint8>((marks & cAgreedState::KeptApart) | cAgreedState::SrcUnsure | cAgreedState::DestUnsure);
        return cAgreedState(static_cast<qint64>(n[0]), n[1], static_cast<qint64>(n[2]), n[3], marks);
    }
    // A fingerprint belongs to a side not yet sure.
    for (const auto& [side, unsure] : {std::pair{0, cAgreedState::SrcUnsure}, std::pair{1, cAgreedState::DestUnsure}}) {
        if (prints[side].known() && !(marks & unsure))
            printDamaged[side] = true;
        if (printDamaged[side]) {
            prints[side] = {};
            marks |= unsure;
            damagedPrint = true;
        }
    }
    cAgreedState state(static_cast<qint64>(n[0]), n[1], static_cast<qint64>(n[2]), n[3], marks);
    state.SrcPrint = prints[0];
    state.DestPrint = prints[1];
    state.SrcTag = static_cast<quint32>(tags >> 32);
    state.DestTag = static_cast<quint32>(tags);
    return state;
}

// A state line, written into `out` (room for 4 x 20 digits, 3 blanks and the marks): "size time",
// or "size time size time" where the destination's differ, then " ~" and the marks where there
// are any. Returns its length. Digits are written straight, without a text per number: the
// record has a line for nearly every pair.
qsizetype stateText(const cAgreedState& state, char16_t* out)
{
    char16_t* at = out;
    const auto number = [&at](quint64 n) {
        char16_t digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char16_t>(u'0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0)
            *at++ = digits[--count];
    };
    number(static_cast<quint64>(state.SrcSize));
    *at++ = u' ';
    number(state.SrcTime);
    if (state.destApart()) {
        *at++ = u' ';
        number(static_cast<quint64>(state.DestSize));
        *at++ = u' ';
        number(state.DestTime);
    }
    if (state.Marks != 0) {
        *at++ = u' ';
        *at++ = u'~';
        *at++ = static_cast<char16_t>(u'0' + (state.Marks & cAgreedState::AllMarks));
    }
    const auto hex = [&at](quint64 n, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            *at++ = static_cast<char16_t>(u"0123456789abcdef"[(n >> shift) & 0xF]);
    };
    if ((state.Marks & cAgreedState::KeptApart) && state.SrcTag != 0 && state.DestTag != 0) {
        *at++ = u' ';
        *at++ = u'T';
        hex(quint64(state.SrcTag) << 32 | state.DestTag, 16);
    }
    const auto print = [&at, &hex](char16_t side, const cFingerprint& fingerprint) {
        *at++ = u' ';
        *at++ = side;
        hex(fingerprint.High, 16);
        hex(fingerprint.Low, 16);
    };
    if (state.SrcPrint.known() && (state.Marks & cAgreedState::SrcUnsure))
        print(u'S', state.SrcPrint);
    if (state.DestPrint.known() && (state.Marks & cAgreedState::DestUnsure))
        print(u'D', state.DestPrint);
    return at - out;
}

// Room for the longest state line.
constexpr qsizetype StateTextRoom = 4 * 20 + 3 + 3 + (2 + 16) + 2 * (2 + 32);

// The lines of a text one by one, as views into it: CR LF, LF or a lone CR end a line.
class LineReader
{
public:
    explicit LineReader(QStringView text) : m_text(text) {}
    bool atEnd() const { return m_at >= m_text.size(); }
    QStringView next()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != u'\r' && m_text[m_at] != u'\n')
            ++m_at;
        const QStringView line = m_text.sliced(start, m_at - start);
        if (m_at < m_text.size() && m_text[m_at] == u'\r')
            ++m_at;
        else if (m_at < m_text.size())
            ++m_at; // a line feed alone
        else
            return line;
        if (m_text[m_at - 1] == u'\r' && m_at < m_text.size() && m_text[m_at] == u'\n')
            ++m_at;
        return line;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// Where the line of the record of agreed states begins in `text`, or -1.
qsizetype statesHeadingAt(const QString& text)
{
    for (qsizetype at = text.indexOf(AgreedStatesHeading); at >= 0; at = text.indexOf(AgreedStatesHeading, at + 1)) {
        const qsizetype end = at + AgreedStatesHeading.size();
        const bool lineStart = at > 0 && (text[at - 1] == u'\n' || text[at - 1] == u'\r');
        const bool lineEnd = end == text.size() || text[end] == u'\n' || text[end] == u'\r';
        if (lineStart && lineEnd)
            return at;
    }
    return -1;
}

} // namespace

void cSnapshotFile::readStates(QStringView record, const cSnapshotReadProgress& progress)
{
    // The record is read strictly: a count that is no number, a line that is no state or a record
    // that ends early is damage. Where the lines may have slipped (a count gone wrong, the record
    // cut), nothing after that point is taken, the kept states included.
    LineReader lines(record);
    (void)lines.next(); // the heading
    const auto count = [&lines](qint64& n) {
        if (lines.atEnd())
            return false;
        bool ok = false;
        n = lines.next().toLongLong(&ok);
        return ok && n >= 0;
    };
    const auto damaged = [this] {
        StatesDamaged = true;
        KeptStates.clear();
    };
    qint64 blocks = 0;
    if (!count(blocks))
        return damaged();
    m_stateBlocksSaid = blocks;
    // A state a line: room for as many as the record has lines, taken once.
    m_states.reserve(static_cast<size_t>(std::count(record.begin(), record.end(), u'\n')));
    bool anyPrint = false;
    const auto read = [this, &anyPrint](QStringView line) {
        const cAgreedState state = stateOf(line, PrintsDamaged);
        anyPrint = anyPrint || state.SrcPrint.known() || state.DestPrint.known();
        return state;
    };
    for (qint64 b = 0; b < blocks; ++b) {
        if (progress.stopped())
            return;
        qint64 n = 0;
        if (!count(n))
            return damaged();
        StateBlock block{static_cast<qsizetype>(m_states.size()), 0};
        for (qint64 k = 0; k < n && !lines.atEnd(); ++k) {
            const QStringView line = lines.next();
            const cAgreedState state = read(line);
            // An empty line is a pair that was not on both sides.
            if (!line.isEmpty() && !state.known())
                block.damaged = true;
            addAgreedState(state);
        }
        block.count = static_cast<qsizetype>(m_states.size()) - block.start;
        m_stateBlocks.push_back(block);
        if (block.count != n)
            return damaged();
    }
    qint64 keptBlocks = 0;
    if (!count(keptBlocks))
        return damaged();
    for (qint64 b = 0; b < keptBlocks; ++b) {
        if (progress.stopped())
            return;
        if (lines.atEnd())
            return damaged();
        const QStringView srcDirectory = lines.next();
        if (lines.atEnd())
            return damaged();
        const QStringView destDirectory = lines.next();
        qint64 n = 0;
        if (!count(n))
            return damaged();
        for (qint64 k = 0; k < n; ++k) {
            if (lines.atEnd())
                return damaged();
            const cAgreedState state = read(lines.next());
            const QStringView key = lines.atEnd() ? QStringView() : lines.next();
            if (!state.known() || key.isEmpty())
                return damaged();
            KeptStates.push_back({srcDirectory.toString(), destDirectory.toString(), key.toString(), state});
        }
    }
    // Then the moment the states were recorded, where the file says it; only empty lines follow.
    bool recordedAt = false;
    while (!lines.atEnd()) {
        const QStringView line = lines.next();
        if (line.isEmpty())
            continue;
        if (!recordedAt && line == RecordedAtHeading && !lines.atEnd()) {
            recordedAt = true;
            bool ok = false;
            RecordedAt = lines.next().toULongLong(&ok);
            if (ok && possibleStamp(RecordedAt))
                continue;
            RecordedAt = 0;
        }
        StatesDamaged = true;
    }
    // The moment is written with every fingerprint, by this computer's clock: one missing beside
    // them, or later than now by more than a clock put right may go back, is damage. Unknown, the
    // sides of the fingerprints stay not yet sure a run longer.
    if ((anyPrint && RecordedAt == 0) || RecordedAt > FileTime::now() + FileTime::TicksPerDay) {
        RecordedAt = 0;
        PrintsDamaged = true;
    }
}

void cSnapshotFile::addAgreedState(const cAgreedState& state)
{
    StoredState stored;
    stored.SrcSize = state.SrcSize;
    stored.SrcTime = state.SrcTime;
    stored.Marks = state.Marks & cAgreedState::AllMarks;
    if (state.destApart()) {
        stored.dest = static_cast<qint32>(m_stateDests.size());
        m_stateDests.emplace_back(state.DestSize, state.DestTime);
    }
    if (state.SrcPrint.known() || state.DestPrint.known() || state.SrcTag != 0 || state.DestTag != 0) {
        m_stateExtras.push_back({state.SrcPrint, state.DestPrint, state.SrcTag, state.DestTag});
        stored.extras = static_cast<quint32>(m_stateExtras.size());
    }
    m_states.push_back(stored);
}

qsizetype cSnapshotFile::StateAt(int block, qsizetype key) const
{
    if (block < 0 || static_cast<size_t>(block) >= m_stateBlocks.size())
        return -1;
    const StateBlock& states = m_stateBlocks[static_cast<size_t>(block)];
    if (key < 0 || key >= states.count)
        return -1;
    const qsizetype at = states.start + key;
    return m_states[static_cast<size_t>(at)].SrcTime != 0 ? at : -1;
}

cAgreedState cSnapshotFile::AgreedState(qsizetype at) const
{
    const StoredState& stored = m_states[static_cast<size_t>(at)];
    cAgreedState state(stored.SrcSize, stored.SrcTime, stored.SrcSize, stored.SrcTime,
                       static_cast<quint8>(stored.Marks));
    if (stored.dest >= 0)
        std::tie(state.DestSize, state.DestTime) = m_stateDests[static_cast<size_t>(stored.dest)];
    if (stored.extras > 0) {
        const StateExtras& extras = m_stateExtras[stored.extras - 1];
        state.SrcPrint = extras.SrcPrint;
        state.DestPrint = extras.DestPrint;
        state.SrcTag = extras.SrcTag;
        state.DestTag = extras.DestTag;
    }
    return state;
}

namespace {
} // namespace

// A text written into room taken at once: each piece is copied straight in, without the checks
// of an append; the room grows when a piece would not fit.
class SnapshotFile::Writer::Text
{
public:
    explicit Text(qsizetype room)
        : m_text(std::max<qsizetype>(room, 16), Qt::Uninitialized), m_at(m_text.data()), m_end(m_at + m_text.size())
    {
    }

    Text& operator<<(QStringView piece)
    {
        if (m_end - m_at < piece.size())
            grow(piece.size());
        m_at = std::copy_n(piece.data(), piece.size(), m_at);
        return *this;
    }

    QStringView view() const { return QStringView(m_text.constData(), m_at - m_text.constData()); }

    QString take()
    {
        m_text.truncate(m_at - m_text.constData());
        return std::move(m_text);
    }

private:
    void grow(qsizetype piece)
    {
        const qsizetype used = m_at - m_text.constData();
        m_text.resize(std::max(2 * m_text.size(), used + piece));
        m_at = m_text.data() + used;
        m_end = m_text.data() + m_text.size();
    }

    QString m_text;
    QChar* m_at;
    QChar* m_end;
};

// --- reading --------------------------------------------------------------------------------

void cSnapshotFile::ClearFile()
{
    Src.Clear();
    Dest.Clear();
    Left.Clear();
    SrcFolders.clear();
    DestFolders.clear();
    m_text.clear();
    WithoutRecord = false;
    forgetStates();
}

quint32 cSnapshotFile::Read(const QString& FileName, cSnapshotReadProgress& progress)
{
    ClearFile();
    QString text;
    quint32 result = WinError::Success;
    try {
        result = SnapshotFile::mapInvalidName(TextFile::read(FileName, text));
        if (result == WinError::Success)
            Parse(std::move(text), progress);
    } catch (const std::bad_alloc&) {
        result = WinError::NotEnoughMemory;
    }
    return result;
}

void cSnapshotFile::Parse(QString text, cSnapshotReadProgress& progress)
{
    ClearFile();
    // The keys are views into the text of the file, kept as long as the lists.
    m_text = std::move(text);
    // The record of agreed states holds a line for nearly every pair that no list points into:
    // it is read first and its text let go before the lists are made.
    const qsizetype states = statesHeadingAt(m_text);
    if (states >= 0) {
        readStates(QStringView(m_text).sliced(states), progress);
        m_text.truncate(states);
        m_text.squeeze();
    }
    const std::vector<QStringView> lines = TextFile::splitLineViews(m_text);
    if (lines.empty()) {
        forgetStates();
        return;
    }
    const qint64 blocks = countOf(lines.front());
    progress.begin(blocks);
    size_t pos = 1;
    // Each block uses at least one line, so the lines left bound the loop.
    qint64 b = 0;
    for (; b < blocks && pos < lines.size(); ++b) {
        progress.beforeBlock();
        readSide(lines, pos, Src, progress);
        readSide(lines, pos, Dest, progress);
        if (progress.stopped())
            break;
        progress.afterBlock(b + 1);
    }
    // Only right after every block: a file cut short or a count gone wrong records nothing.
    if (b == blocks && !progress.stopped()) {
        readLeft(lines, pos, Left, progress);
        readIdentities(lines, pos, SrcFolders, DestFolders, progress);
        // A block's states count only where their number is that of its source keys and each of
        // its lines is a state; a record of another number of blocks than the file's is damaged.
        KeepsStates = states >= 0;
        if (KeepsStates && m_stateBlocksSaid != Src.Count())
            StatesDamaged = true;
        m_stateBlocks.resize(std::min(m_stateBlocks.size(), static_cast<size_t>(Src.Count())));
        for (size_t i = 0; i < m_stateBlocks.size(); ++i) {
            StateBlock& block = m_stateBlocks[i];
            if (block.damaged || block.count != Src[static_cast<int>(i)]->FileExt.count()) {
                block.count = 0;
                StatesDamaged = true;
            }
        }
    } else {
        // The states of blocks that cannot be read are of no use.
        const bool hadStates = states >= 0;
        forgetStates();
        StatesDamaged = hadStates && !progress.stopped();
    }
    // The heading is no directory and no key, so a file without it anywhere was written before
    // the record existed.
    WithoutRecord = !progress.stopped() && std::none_of(lines.begin(), lines.end(),
                                                        [](QStringView line) { return line == LeftDifferentHeading; });
}

void cSnapshotFile::forgetStates()
{
    KeepsStates = false;
    StatesDamaged = false;
    PrintsDamaged = false;
    m_stateBlocksSaid = 0;
    m_states.clear();
    m_states.shrink_to_fit();
    m_stateExtras.clear();
    m_stateExtras.shrink_to_fit();
    m_stateDests.clear();
    m_stateDests.shrink_to_fit();
    m_stateBlocks.clear();
    KeptStates.clear();
    RecordedAt = 0;
}

void FolderIdentities::note(const QString& directory, const FolderIdentity& identity)
{
    if (m_exact.contains(directory))
        return;
    m_exact.insert(directory, identity);
    const QString folded = SnapshotFile::foldedText(directory);
    if (m_folded.contains(folded))
        m_folded[folded].reset();
    else
        m_folded.insert(folded, identity);
}

const FolderIdentity* FolderIdentities::find(const QString& directory) const
{
    if (const auto it = m_exact.constFind(directory); it != m_exact.cend())
        return &it.value();
    const auto it = m_folded.constFind(SnapshotFile::foldedText(directory));
    return it != m_folded.cend() && it->has_value() ? &**it : nullptr;
}

// --- writing --------------------------------------------------------------------------------

namespace SnapshotFile {

quint32 mapInvalidName(quint32 code)
{
    constexpr quint32 InvalidSnapshotName = 2003;
    return code == WinError::InvalidName ? InvalidSnapshotName : code;
}

QString foldedText(QString text)
{
    for (QChar& c : text)
        c = QChar(asciiFolded(c.unicode()));
    return text;
}

QString directoryPair(const QString& SrcDirectory, const QString& DestDirectory)
{
    return SrcDirectory + QLatin1Char('\n') + DestDirectory;
}

QString conflictKey(const QString& SrcDirectory, const QString& DestDirectory, const QString& key)
{
    return foldedText(directoryPair(SrcDirectory, DestDirectory) + QLatin1Char('\n') + key);
}

bool LeftRecord::contains(const QString& SrcDirectory, const QString& DestDirectory, const QString& key) const
{
    return m_added.contains(conflictKey(SrcDirectory, DestDirectory, key));
}

void LeftRecord::add(const QString& SrcDirectory, const QString& DestDirectory, const QString& key)
{
    QString folded = conflictKey(SrcDirectory, DestDirectory, key);
    if (m_added.contains(folded))
        return;
    m_added.insert(std::move(folded));
    const QString pair = directoryPair(SrcDirectory, DestDirectory);
    auto it = m_blockOf.constFind(pair);
    if (it == m_blockOf.cend()) {
        it = m_blockOf.insert(pair, static_cast<int>(m_blocks.size()));
        m_blocks.push_back(Block{SrcDirectory, DestDirectory, {}});
    }
    m_blocks[static_cast<size_t>(*it)].keys.push_back(key);
}

Writer::Writer(qsizetype room, std::optional<qsizetype> agreedStatePairs) : m_blocks(std::make_unique<Text>(room))
{
    setRecord(LeftRecord());
    // Mostly "size time" and a line break.
    if (agreedStatePairs)
        m_states = std::make_unique<Text>(*agreedStatePairs * 28 + 64);
}

Writer::~Writer() = default;

void Writer::addKeptState(const QString& SrcDirectory, const QString& DestDirectory, const QString& key,
                          const cAgreedState& state)
{
    if (m_states)
        m_kept.push_back({SrcDirectory, DestDirectory, key, state});
}

void Writer::addBlock(const QString& SrcDirectory, const std::vector<KeyPieces>& srcKeys, const QString& DestDirectory,
                      const std::vector<KeyPieces>& destKeys, const std::vector<cAgreedState>& states)
{
    if (m_states) {
        *m_states << QString::number(static_cast<qsizetype>(srcKeys.size())) << Eol;
        for (size_t k = 0; k < srcKeys.size(); ++k) {
            if (k < states.size() && states[k].known()) {
                char16_t line[StateTextRoom];
                *m_states << QStringView(line, stateText(states[k], line));
            }
            *m_states << Eol;
        }
    }
    const auto side = [this](const QString& directory, const std::vector<KeyPieces>& keys) {
        *m_blocks << directory << Eol << QString::number(static_cast<qsizetype>(keys.size())) << Eol;
        for (const KeyPieces& key : keys)
            *m_blocks << key.name << key.ext << Eol;
    };
    ++m_blockCount;
    side(SrcDirectory, srcKeys);
    side(DestDirectory, destKeys);
}

void Writer::setRecord(const LeftRecord& record)
{
    m_record = std::make_unique<Text>(64);
    Text& text = *m_record;
    // The heading, the number of blocks, then per block the two directories, the count and the keys.
    text << LeftDifferentHeading << Eol << QString::number(static_cast<qsizetype>(record.m_blocks.size())) << Eol;
    for (const LeftRecord::Block& block : record.m_blocks) {
        text << block.SrcDirectory << Eol << block.DestDirectory << Eol
             << QString::number(static_cast<qsizetype>(block.keys.size())) << Eol;
        for (const QString& key : block.keys)
            text << key << Eol;
    }
}

void Writer::beginIdentities(qsizetype entries)
{
    m_identities = std::make_unique<Text>(entries * 64);
}

void Writer::addIdentities(const QString& SrcDirectory, const FolderIdentity& src, const QString& DestDirectory,
                           const FolderIdentity& dest)
{
    if (!m_identities)
        beginIdentities(16);
    ++m_identityCount;
    *m_identities << SrcDirectory << Eol << identityText(src) << Eol << DestDirectory << Eol << identityText(dest)
                  << Eol;
}

template <class Put>
void Writer::eachPiece(Put put)
{
    const QString blocks = QString::number(m_blockCount);
    put(blocks);
    put(Eol);
    put(m_blocks->view());
    m_blocks.reset();
    put(m_record->view());
    m_record.reset();
    if (m_identities) {
        put(FolderIdentitiesHeading);
        put(Eol);
        put(QString::number(m_identityCount));
        put(Eol);
        put(m_identities->view());
        m_identities.reset();
    }
    if (m_states) {
        put(AgreedStatesHeading);
        put(Eol);
        put(blocks);
        put(Eol);
        put(m_states->view());
        m_states.reset();
        // The kept states by directory pair, in the order their first pair came.
        QHash<QString, int> blockOf;
        std::vector<std::vector<const cSnapshotFile::KeptState*>> keptBlocks;
        for (const cSnapshotFile::KeptState& kept : m_kept) {
            const auto it = blockOf.constFind(directoryPair(kept.SrcDirectory, kept.DestDirectory));
            if (it != blockOf.cend()) {
                keptBlocks[static_cast<size_t>(*it)].push_back(&kept);
                continue;
            }
            blockOf.insert(directoryPair(kept.SrcDirectory, kept.DestDirectory), static_cast<int>(keptBlocks.size()));
            keptBlocks.push_back({&kept});
        }
        Text text(64);
        text << QString::number(static_cast<qsizetype>(keptBlocks.size())) << Eol;
        for (const auto& block : keptBlocks) {
            text << block.front()->SrcDirectory << Eol << block.front()->DestDirectory << Eol
                 << QString::number(static_cast<qsizetype>(block.size())) << Eol;
            for (const cSnapshotFile::KeptState* kept : block) {
                char16_t line[StateTextRoom];
                text << QStringView(line, stateText(kept->State, line)) << Eol << kept->FileExt << Eol;
            }
        }
        put(text.view());
        if (m_recordedAt != 0) {
            put(RecordedAtHeading);
            put(Eol);
            put(QString::number(m_recordedAt));
            put(Eol);
        }
    }
    m_kept.clear();
}

qsizetype Writer::length() const
{
    qsizetype length = 64 + m_blocks->view().size() + m_record->view().size();
    if (m_identities)
        length += m_identities->view().size();
    if (m_states)
        length += m_states->view().size();
    for (const cSnapshotFile::KeptState& kept : m_kept)
        length += kept.SrcDirectory.size() + kept.DestDirectory.size() + kept.FileExt.size() + StateTextRoom + 16;
    return length;
}

QString Writer::take()
{
    Text text(length());
    eachPiece([&text](QStringView piece) { text << piece; });
    return text.take();
}

QByteArray Writer::takeUtf8()
{
    // Each piece is encoded into the bytes and let go: the text is never whole in memory. The
    // room taken at once is what the longest encoding could need; only what is written of it is
    // touched.
    QByteArray bytes(3 + 3 * length(), Qt::Uninitialized);
    char* at = std::copy_n("\xEF\xBB\xBF", 3, bytes.data());
    QStringEncoder utf8(QStringEncoder::Utf8);
    eachPiece([&](QStringView piece) { at = utf8.appendToBuffer(at, piece); });
    bytes.truncate(at - bytes.constData());
    return bytes;
}

quint32 save(const QString& FileName, const QString& text, quint32* folderFlushCode)
{
    return saveUtf8(FileName, TextFile::encode(text, TextEncoding::Utf8Bom), folderFlushCode);
}

quint32 saveUtf8(const QString& FileName, const QByteArray& bytes, quint32* folderFlushCode)
{
    return TextFile::writeAtomically(FileName, bytes, TextFile::Target::OwnFile, folderFlushCode);
}

} // namespace SnapshotFile
