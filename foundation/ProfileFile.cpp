/*
 * Reads and writes profile and batch files as plain line lists, driven by the row specs of
 * ParameterTable. parseLines walks the specs in order and consumes lines through a LineReader into
 * cParameters. composeLines walks the same specs to produce lines, so reading and writing agree
 * only through the table's order. Blocks begin with heading lines, and a missing heading skips
 * that block's rows. cParameters::Read parses into a copy and then sets the file names, kind and
 * flags; Write composes the lines, writes them as UTF-16 and updates the names only when writing
 * succeeds.
 */
#include "foundation/ProfileFile.h"

#include "foundation/ParameterTable.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "foundation/Veiling.h"

#include "platform/TextFile.h"

#include <algorithm>

using ParameterTable::Kind;
using ParameterTable::Row;
using ParameterTable::Spec;

namespace {

// A fixed caption for read and write errors, unaffected by SetApplicationTitle.
const QString AppTitle = QStringLiteral("Dorvan 7");
const QString ProfileSignature = QString::fromLatin1(ParameterTable::ProfileSignature);
const QString BatchSignature = QString::fromLatin1(ParameterTable::BatchSignature);
// Compared against the headings that parseLines collected, to tell old formats from new.
const QString VersionSevenHeading = QStringLiteral("Dorvan 7.0 Extra Data");
const QString VersionSixSevenHeading = QStringLiteral("Dorvan 6.7 Extra Data");

// A line as an integer; a line that is not a valid 32-bit integer gives 0.
qint64 lineToInt(const QString& line)
{
    // "12" gives 12; "abc" and "3000000000" (beyond 32 bits) both give 0.
    bool ok = false;
    const qint32 value = line.toInt(&ok);
    return ok ? value : 0;
}

QString fieldName(const Spec& spec)
{
    // Error messages name the spec's field when it has one, else its name.
    return QString::fromLatin1(spec.field ? spec.field : spec.name);
}

// The line buffer of one read, with the position of the next line.
class LineReader
{
public:
    // Holds only a reference, so the list must outlive the reader.
    explicit LineReader(const QStringList& lines) : m_lines(lines) {}
    bool next(QString& line)
    {
        // At the end, next returns false and leaves `line` as it was.
        if (m_index >= m_lines.size())
            return false;
        line = m_lines.at(m_index++);
        return true;
    }
    bool skip(int count)
    {
        // A skip past the end is refused whole and leaves the position unchanged.
        if (count > left())
            return false;
        m_index += count;
        return true;
    }
    qsizetype left() const { return m_lines.size() - m_index; }
    // A count line: refused when negative, not a number's worth of lines, or beyond the end.
    bool count(qint64& n, qint64 linesPerItem)
    {
        QString line;
        if (!next(line))
            return false;
        n = lineToInt(line);
        return n >= 0 && n * linesPerItem <= left();
    }

private:
    const QStringList& m_lines;
    qsizetype m_index = 0;
};

void assignField(const Spec& spec, cParameters& p, const QString& line)
{
    // spec.ref points into p, and spec.kind decides what type that address holds.
    void* target = spec.ref(p);
    switch (spec.kind) {
    case Kind::Bool:
        *static_cast<bool*>(target) = lineToInt(line) != 0;
        break;
    case Kind::Int:
        *static_cast<qint32*>(target) = ParameterTable::clampValue(spec, lineToInt(line));
        break;
    case Kind::Enum:
        *static_cast<quint8*>(target) = static_cast<quint8>(ParameterTable::clampValue(spec, lineToInt(line)));
        break;
    case Kind::Text:
        *static_cast<QString*>(target) = line;
        break;
    case Kind::Veiled:
        *static_cast<QString*>(target) = UnveilString(line);
        break;
    case Kind::Hash:
        *static_cast<qint64*>(target) = StringToHash(line);
        break;
    // List rows are read by readList; these kinds take no line here.
    case Kind::List:
    case Kind::None:
        break;
    }
}

bool readList(const Spec& spec, LineReader& r, cParameters& p)
{
    // A path list starts with a header line, which composeLines writes as spec.name. It is
    // consumed here but not compared.
    if (spec.row == Row::PathList) {
        QString header;
        if (!r.next(header))
            return false;
    }
    qint64 n = 0;
    if (!r.count(n, 1))
        return false;
    auto* list = static_cast<TMyStringList*>(spec.ref(p));
    QString line;
    for (qint64 i = 0; i < n; ++i) {
        // The return value can be ignored: count has already ensured n lines remain.
        r.next(line);
        switch (spec.row) {
        case Row::PathList:
            list->add(line);
            break;
        case Row::ExecList:
            // Empty lines are dropped. "*15" becomes an item with empty text and object 15, and
            // "*-3" gives object 0. This mirrors composeLines, which writes "*" + object for an
            // item with empty text.
            if (line.isEmpty())
                break;
            if (line.startsWith(u'*'))
                list->add(QString(), static_cast<qint32>(qMax<qint64>(0, lineToInt(line.mid(1, 260)))));
            else
                list->add(line);
            break;
        case Row::ScheduleList:
            // Schedule lines carry only a number, stored unclamped as the object of an empty item.
            list->add(QString(), static_cast<qint32>(lineToInt(line)));
            break;
        default:
            break;
        }
    }
    return true;
}

bool readBatchEntries(LineReader& r, cParameters& p)
{
    qint64 n = 0;
    if (!r.count(n, 4))
        return false;
    QString drive, directory, profile, mode;
    for (qint64 i = 0; i < n; ++i) {
        // Four lines per entry, appended to three parallel lists. The mode is clamped to
        // 0..cContinueModeMax.
        r.next(drive);
        r.next(directory);
        r.next(profile);
        r.next(mode);
        p.Batch.bDrives.add(drive);
        p.Batch.bDirectories.add(directory);
        p.Batch.bProfiles.add(profile, static_cast<qint32>(std::clamp<qint64>(lineToInt(mode), 0, cContinueModeMax)));
    }
    return true;
}

bool holdsLineBreak(const QString& text)
{
    // A value holding a line break would spill over two lines and shift every later line, so
    // saving refuses it.
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

namespace ProfileFile {

quint32 parseLines(const QStringList& lines, cParameters& p, QStringList* blocks)
{
    // An empty file, or a first line that is neither signature, fails at once.
    if (lines.isEmpty())
        return InvalidFormat;
    const bool isProfile = lines.first() == ProfileSignature;
    if (!isProfile && lines.first() != BatchSignature)
        return InvalidFormat;
    LineReader r(lines);
    // Skipping the signature cannot fail, since the list is not empty.
    r.skip(1);
    bool skipping = false;
    for (const Spec& spec : isProfile ? ParameterTable::profileRows() : ParameterTable::batchRows()) {
        if (spec.row == Row::Heading) {
            // A block is present when its heading stands where the block would begin; a file
            // that ends before a heading simply lacks the later blocks.
            QString line;
            // The line is consumed whether or not it matches. After a mismatch, the block's rows
            // are passed over and the next heading is compared with the line that follows.
            skipping = !(r.next(line) && line == QLatin1String(spec.name));
            if (!skipping && blocks)
                blocks->append(QString::fromLatin1(spec.name));
            continue;
        }
        if (skipping)
            continue;
        bool ok = true;
        QString line;
        switch (spec.row) {
        case Row::Field:
            ok = r.next(line);
            if (ok)
                assignField(spec, p, line);
            break;
        case Row::Literal:
        case Row::Empty:
            // Literal lines are skipped without being compared with their text.
            ok = r.skip(spec.count);
            break;
        case Row::LegacyLogin:
            // Older files kept the destination login in the ninth and tenth of these lines.
            ok = r.left() >= spec.count;
            if (ok) {
                r.skip(8);
                r.next(p.DestUserName);
                r.next(line);
                p.DestPassword = UnveilString(line);
                r.skip(spec.count - 10);
            }
            break;
        case Row::PathList:
        case Row::ExecList:
        case Row::ScheduleList:
            ok = readList(spec, r, p);
            break;
        case Row::BatchEntries:
            ok = readBatchEntries(r, p);
            break;
        case Row::Heading:
            break;
        }
        // Any shortfall fails the whole parse. p may already be partly filled, which is why Read
        // parses into a copy.
        if (!ok)
            return InvalidFormat;
    }
    // Lines beyond the table's last row are ignored.
    return 0;
}

bool composeLines(cParameters& p, QStringList& lines, QString& error)
{
    // On a refusal, `lines` keeps the part composed so far.
    lines.clear();
    std::span<const Spec> rows;
    if (p.FileType == ftProfile) {
        lines.append(ProfileSignature);
        rows = ParameterTable::profileRows();
    } else if (p.FileType == ftBatch) {
        lines.append(BatchSignature);
        rows = ParameterTable::batchRows();
    } else {
        error = QStringLiteral("No profile or batch file is open.");
        return false;
    }
    // Sets the message and makes composeLines return false; Write shows that message.
    auto refuse = [&error](const QString& field) {
        error = QStringLiteral("\"%1\" holds a line break and cannot be saved.").arg(field);
        return false;
    };
    for (const Spec& spec : rows) {
        switch (spec.row) {
        case Row::Field: {
            const QString value = ParameterTable::formatValue(spec, p);
            // Only Text fields are checked here. Other kinds are written as
            // ParameterTable::formatValue gives them.
            if (spec.kind == Kind::Text && holdsLineBreak(value))
                return refuse(fieldName(spec));
            lines.append(value);
            break;
        }
        case Row::Literal:
        // Headings are always written, so a saved file holds every block of its table.
        case Row::Heading:
            lines.append(QString::fromLatin1(spec.name));
            break;
        case Row::Empty:
        // The legacy login lines are written empty; the login itself is not stored in them.
        case Row::LegacyLogin:
            for (int i = 0; i < spec.count; ++i)
                lines.append(QString());
            break;
        case Row::PathList:
        case Row::ExecList:
        case Row::ScheduleList: {
            const auto* list = static_cast<const TMyStringList*>(spec.ref(p));
            if (spec.row == Row::PathList)
                lines.append(QString::fromLatin1(spec.name));
            // A count line comes first, then one line per item.
            lines.append(QString::number(list->count()));
            for (const TMyStringList::Item& item : list->items()) {
                if (spec.row == Row::ScheduleList) {
                    lines.append(QString::number(item.object));
                } else if (spec.row == Row::ExecList && item.text.isEmpty()) {
                    lines.append(u'*' + QString::number(item.object));
                } else {
                    if (holdsLineBreak(item.text))
                        return refuse(fieldName(spec));
                    lines.append(item.text);
                }
            }
            break;
        }
        case Row::BatchEntries: {
            const cBatchParameters& b = p.Batch;
            // The number of entries follows bProfiles. A shorter drive or directory list gives
            // empty lines, so each entry still takes four lines.
            const qsizetype n = b.bProfiles.count();
            lines.append(QString::number(n));
            for (qsizetype i = 0; i < n; ++i) {
                const QString drive = i < b.bDrives.count() ? b.bDrives[i] : QString();
                const QString directory = i < b.bDirectories.count() ? b.bDirectories[i] : QString();
                for (const QString& text : {drive, directory, b.bProfiles[i]}) {
                    if (holdsLineBreak(text))
                        return refuse(QStringLiteral("Batch entry %1").arg(i + 1));
                    lines.append(text);
                }
                // The entry's continue mode is its object in bProfiles.
                lines.append(QString::number(b.bProfiles.objects(i)));
            }
            break;
        }
        }
    }
    return true;
}

bool holdsSecrets(const cParameters& p)
{
    // Only profiles can hold secrets; any of the four non-empty is enough.
    if (p.FileType != ftProfile)
        return false;
    return !p.SrcPassword.isEmpty() || !p.DestPassword.isEmpty() || !p.DirAesKey.isEmpty() ||
           !p.Log.lPassword.isEmpty();
}

QString upgradeNotice()
{
    return QStringLiteral("You have opened a file that is not in version 7 format.\r\r"
                          "Please note that Dorvan's file formats have changed.\r\r"
                          "Version 7 discontinues the following features:\r"
                          "  - the 2 lower levels of compression\r"
                          "  - the 2 lower levels of encryption\r"
                          "  - Zip archives\r"
                          "  - FTP transfers\r"
                          "  - printing the log\r"
                          "The pertaining entries in the profile are replaced by empty lines.\r\r"
                          "There are currently no changes to the features of Batch files. But that may change "
                          "in a later version.\r\r"
                          "To avoid unwanted changes to the old file, we strongly recommend that you save this "
                          "file under a new name.");
}

} // namespace ProfileFile

bool cParameters::Read(const QString& fileName, QString* failure)
{
    QStringList lines;
    // The read is capped by the ProfileFile limit; a nonzero code becomes the error message below.
    quint32 code = TextFile::readLines(fileName, lines, nullptr, TextFile::Limit::ProfileFile);
    QStringList blocks;
    bool isProfile = false;
    // With `failure` given, the message is only stored; otherwise it appears in a timed error box.
    auto report = [&](const QString& message) {
        if (failure) {
            *failure = message;
            return;
        }
        UserInterface::instance().timedError(AppTitle, {QStringLiteral("Error reading"), fileName, message});
        UserInterface::instance().processEvents();
    };
    // Checked only while a batch is running; outside a batch, batch files load normally.
    if (code == 0 && BatchRunning && !lines.isEmpty() && lines.first() == BatchSignature) {
        // A batch entry must be a profile. Loading a batch file here would replace the running
        // batch's entries and run whatever profile settings were left in memory.
        report(QStringLiteral("A batch file cannot be an entry of a batch file."));
        return false;
    }
    if (code == 0) {
        // Load into a copy, so that a broken file leaves no mix of its values and defaults.
        cParameters loaded = *this;
        isProfile = !lines.isEmpty() && lines.first() == ProfileSignature;
        // Defaults are set according to the signature. A file with neither signature still goes to
        // parseLines, which rejects it.
        if (isProfile)
            loaded.InitProfile();
        else if (!lines.isEmpty() && lines.first() == BatchSignature)
            loaded.InitBatch();
        code = ProfileFile::parseLines(lines, loaded, &blocks);
        if (code == 0)
            *this = std::move(loaded);
    }

    // Any failure leaves no file open. While a batch runs, BatchName and FileName are kept, so the
    // batch stays the open file.
    if (code != 0) {
        FileType = ftUnknown;
        OldFileFormat = false;
        ProfileName = NoFile;
        if (!BatchRunning) {
            BatchName.clear();
            FileName = NoFile;
        }
        IsNew = true;
        IsDirty = false;
        report(GetErrorMessage(code));
        return false;
    }

    // Profiles without the 6.7 block lose their passwords and encryption key.
    if (!blocks.contains(VersionSixSevenHeading) && isProfile) {
        SrcPassword.clear();
        DestPassword.clear();
        DirAesKey.clear();
    }
    // Set for both profiles and batch files from the presence of the 7.0 block.
    OldFileFormat = !blocks.contains(VersionSevenHeading);
    if (isProfile) {
        // Also during a batch run: the entry's profile is what a save during its run writes, and
        // an earlier entry that could not be read must not leave the kind unknown. The batch loop
        // makes the batch the open file again afterwards.
        FileType = ftProfile;
        // The last-run data is read before ProfileName changes.
        ReadLastRun(fileName);
        ProfileName = fileName;
        if (!BatchRunning) {
            BatchName.clear();
            FileName = fileName;
            Programm.pLastFile = fileName;
        }
    } else {
        FileType = ftBatch;
        ProfileName.clear();
        BatchName = fileName;
        FileName = fileName;
        Programm.pLastFile = fileName;
    }
    IsNew = false;
    IsDirty = false;

    if (OldFileFormat && MuteMode) {
        // Nobody could press OK: the notice goes into the log of the next run.
        MyLog.Note(ProfileFile::upgradeNotice());
    } else if (OldFileFormat) {
        // An information box with Help on the "Upgrading" topic; its answer is not used.
        UserInterface::MessageRequest request;
        request.caption = QStringLiteral("File Formats");
        request.text = ProfileFile::upgradeNotice();
        request.kind = UserInterface::MessageKind::Information;
        request.buttons = UserInterface::Ok | UserInterface::Help;
        request.helpTopic = QStringLiteral("Upgrading");
        UserInterface::instance().messageBox(request);
    }
    return true;
}

bool cParameters::Write(const QString& fileName)
{
    QStringList lines;
    QString error;
    if (ProfileFile::composeLines(*this, lines, error)) {
        // holdsSecrets tells the writer whether the file holds secrets.
        const quint32 code = TextFile::writeUtf16Lines(fileName, lines, ProfileFile::holdsSecrets(*this));
        if (code == 0) {
            OldFileFormat = false;
            // The file names change only after a successful write.
            if (FileType == ftProfile) {
                ProfileName = fileName;
                BatchName.clear();
            } else {
                ProfileName.clear();
                BatchName = fileName;
            }
            FileName = fileName;
            Programm.pLastFile = fileName;
            IsNew = false;
            IsDirty = false;
            return true;
        }
        // A write code is turned into text here; a compose error keeps its own message.
        error = GetErrorMessage(code);
    }
    // Unlike Read, Write has no failure parameter and always shows the error box.
    UserInterface::instance().timedError(AppTitle, {QStringLiteral("Error writing"), fileName, error});
    UserInterface::instance().processEvents();
    return false;
}
