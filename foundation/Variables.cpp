/*
 * Expands %NAME% variables in user texts such as paths, labels and commands. A Resolver scans for
 * pairs of "%" and looks each name up in this order: the slot names in Variables, the
 * drive-of-kind names with one digit, three shared folders, the EXTRACT_ functions wrapped around
 * a nested name, and finally the environment. Values taken from user texts or the environment are
 * resolved again up to MaxDepth levels. Each top-level call has a budget of MaxSubstitutions
 * pairs, shared with its nested calls. The rest of the file builds the insert menus and the
 * evaluation box, and holds the replaceable clock and log-file-name sources.
 */
#include "foundation/Variables.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/UserInterface.h"
#include "platform/DriveKinds.h"
#include "platform/DriveTable.h"
#include "platform/ProgramInfo.h"
#include "platform/SpecialFolders.h"

#include <QHash>
#include <QLocale>
#include <QSysInfo>

#include <algorithm>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

extern char** environ;

// Position is the VariableSlot number. Slot 0 is empty, and the names ending in "()" are the
// auxiliary functions, which the name lookup leaves out.
const std::array<QString, VariableCount> Variables = {
    QString(),
    QStringLiteral("NETCOMPUTER"),
    QStringLiteral("NETUSER"),
    QStringLiteral("MYDOCS_DRIVE"),
    QStringLiteral("MYDOCS_DIRECTORY"),
    QStringLiteral("DESKTOP_DRIVE"),
    QStringLiteral("DESKTOP_DIRECTORY"),
    QStringLiteral("WIN_DRIVE"),
    QStringLiteral("WIN_DIRECTORY"),
    QStringLiteral("DRIVE_WITH_LABEL"),
    QStringLiteral("FIXED_DRIVE_1"),
    QStringLiteral("REMOVABLE_DRIVE_1"),
    QStringLiteral("NETWORK_DRIVE_1"),
    QStringLiteral("CD_DRIVE_1"),
    QStringLiteral("RAM_DRIVE_1"),
    QStringLiteral("DAYOFWEEK"),
    QStringLiteral("SHORTDAYOFWEEK"),
    QStringLiteral("DAY"),
    QStringLiteral("MONTH"),
    QStringLiteral("LONGMONTH"),
    QStringLiteral("SHORTMONTH"),
    QStringLiteral("YEAR"),
    QStringLiteral("SHORTDATE"),
    QStringLiteral("LONGDATE"),
    QStringLiteral("HOUR"),
    QStringLiteral("MINUTE"),
    QStringLiteral("SECOND"),
    QStringLiteral("SHORTTIME"),
    QStringLiteral("LONGTIME"),
    QStringLiteral("EXTRACT_DRIVE()"),
    QStringLiteral("EXTRACT_DIRECTORY()"),
    QStringLiteral("DORVAN_DRIVE"),
    QStringLiteral("DORVAN_DIRECTORY"),
    QStringLiteral("PROGRAMS_DRIVE"),
    QStringLiteral("PROGRAMS_DIRECTORY"),
    QStringLiteral("DRIVE_WITH_ALTERNATIVE_LABEL"),
    QStringLiteral("EXTRACT_FILENAME()"),
    QStringLiteral("EXTRACT_EXTENSION()"),
    QStringLiteral("PROFILE"),
    QStringLiteral("LOGFILE"),
    QStringLiteral("DAY1"),
    QStringLiteral("MONTH1"),
    QStringLiteral("YEAR2"),
    QStringLiteral("WEEKOFYEAR"),
};

namespace {

// A "%" looks for its partner among this many following characters.
constexpr qsizetype PartnerReach = 260;
// Values that hold variables are resolved again, but only this deep and only this often per
// call: an environment variable that names itself must not hang an unattended run.
constexpr int MaxDepth = 8;
constexpr int MaxSubstitutions = 256;

// Linux has no Windows folder and no registry entry for the programs folder: the system's own
// installation and the folder of its programs stand in for them.
const char* const WindowsFolderHost = "/usr";
const char* const ProgramsFolderHost = "/usr/bin";

// Both are empty unless set through VariableSources; empty means the real clock or Parameters' log
// file name.
std::function<QDateTime()> clockSource;
std::function<QString()> logFileNameSource;

QDateTime now()
{
    return clockSource ? clockSource() : QDateTime::currentDateTime();
}

QString twoDigits(int n)
{
    // Pads with a zero to at least two digits: 7 gives "07", and larger numbers keep all their
    // digits.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Qt's long time format carries the time zone ("t"), which Windows' does not; a zone name in a
// folder name would also change with daylight saving.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString r;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        r.append(c);
    }
    return r.trimmed();
}

// The drive and directory of a folder given in Windows form.
QString folderDrive(const QString& winFolder)
{
    return EnhanceDrive(ExtractFileDrive(winFolder));
}

QString folderDirectory(const QString& winFolder)
{
    // An empty folder has no directory, and EnhanceDirectory is not asked.
    if (winFolder.isEmpty())
        return {};
    return EnhanceDirectory(winFolder.mid(ExtractFileDrive(winFolder).size()));
}

QString computerName()
{
    // Windows' computer name has no domain part and at most 15 characters.
    return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).left(15);
}

QString userName()
{
    // USER comes first, then the passwd entry of the effective user; empty when neither gives a
    // name.
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty())
        return user;
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

// An environment variable: the exact name first, then a name equal to it without regard to case.
QString environmentValue(const QString& name)
{
    if (name.isEmpty())
        return {};
    // getenv matches case exactly. Only when it finds nothing is the whole environment scanned,
    // and the first entry matching without regard to case wins.
    const QByteArray exact = name.toLocal8Bit();
    if (const char* value = ::getenv(exact.constData()))
        return QString::fromLocal8Bit(value);
    for (char** e = environ; e && *e; ++e) {
        // Entries without "=" carry no value and are skipped.
        const char* eq = std::strchr(*e, '=');
        if (!eq)
            continue;
        const QString entryName = QString::fromLocal8Bit(*e, eq - *e);
        if (MySameText(entryName, name))
            return QString::fromLocal8Bit(eq + 1);
    }
    return {};
}

// Letter drives from A: to Z: in order; shares have no letter and are never counted.
QList<DriveEntry> letterDrives()
{
    QList<DriveEntry> drives;
    for (const DriveEntry& e : DriveTable::instance().entries())
        if (e.drive.size() == 2 && e.drive.at(1) == QLatin1Char(':') && AsciiUpper(e.drive).at(0) >= QLatin1Char('A') &&
            AsciiUpper(e.drive).at(0) <= QLatin1Char('Z'))
            drives.append(e);
    // Sorting by the upper-case letter makes the nth drive of a kind count upwards from A:.
    std::sort(drives.begin(), drives.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return AsciiUpper(a.drive) < AsciiUpper(b.drive); });
    return drives;
}

QString driveOfKind(DriveKinds::Kind kind, int nth)
{
    // The mounts are read once and handed to every kindOf call in the loop.
    const QList<MountPoint> mounts = DriveKinds::currentMounts();
    int count = 0;
    // Only drives of that kind are counted. With C: and E: fixed and D: removable, FIXED_DRIVE_2
    // is E:. With fewer than nth such drives the result is empty.
    for (const DriveEntry& e : letterDrives())
        if (DriveKinds::kindOf(e, mounts) == kind && ++count == nth)
            return AsciiUpper(e.drive);
    return {};
}

QString driveWithLabel(const QString& wanted)
{
    // An empty label is no label to look for: it would pick the first unlabelled drive.
    if (wanted.isEmpty())
        return {};
    const QList<MountPoint> mounts = DriveKinds::currentMounts();
    // Absent drives are skipped. The first drive in letter order whose label matches without
    // regard to case wins.
    for (const DriveEntry& e : letterDrives()) {
        if (DriveKinds::kindOf(e, mounts) == DriveKinds::Kind::Absent)
            continue;
        const QString label = DriveTable::instance().label(e.drive);
        if (label.compare(wanted, Qt::CaseInsensitive) == 0)
            return AsciiUpper(e.drive);
    }
    return {};
}

// "FIXED_DRIVE_3" -> kind and 3; false for any other name.
bool parseDriveOfKind(const QString& name, DriveKinds::Kind& kind, int& nth)
{
    static const struct
    {
        const char* prefix;
        DriveKinds::Kind kind;
    } prefixes[] = {
        {"FIXED_DRIVE_", DriveKinds::Kind::Fixed},    {"REMOVABLE_DRIVE_", DriveKinds::Kind::Removable},
        {"NETWORK_DRIVE_", DriveKinds::Kind::Remote}, {"CD_DRIVE_", DriveKinds::Kind::CdRom},
        {"RAM_DRIVE_", DriveKinds::Kind::RamDisk},
    };
    for (const auto& p : prefixes) {
        const QLatin1String prefix(p.prefix);
        // The name must be the prefix plus exactly one character. "FIXED_DRIVE_0" is refused, and
        // "FIXED_DRIVE_12" matches no prefix at all. The _1 names are slots and are found before
        // this is reached.
        if (name.size() == prefix.size() + 1 && name.startsWith(prefix)) {
            const char16_t digit = name.at(prefix.size()).unicode();
            if (digit < u'1' || digit > u'9')
                return false;
            kind = p.kind;
            nth = digit - u'0';
            return true;
        }
    }
    return false;
}

enum class AuxFunction
{
    None,
    Drive,
    Directory,
    FileName,
    Extension
};

AuxFunction auxFunctionOf(const QString& upperName, qsizetype& wordLength)
{
    static const struct
    {
        const char* word;
        AuxFunction function;
    } words[] = {
        {"EXTRACT_DRIVE", AuxFunction::Drive},
        {"EXTRACT_DIRECTORY", AuxFunction::Directory},
        {"EXTRACT_FILENAME", AuxFunction::FileName},
        {"EXTRACT_EXTENSION", AuxFunction::Extension},
    };
    for (const auto& w : words) {
        const QLatin1String word(w.word);
        // Only the start of the name is matched here; value() then checks that "(" follows the
        // word and that a ")" closes it.
        if (upperName.startsWith(word)) {
            wordLength = word.size();
            return w.function;
        }
    }
    return AuxFunction::None;
}

// An empty value is a name without drive, folder or extension: the directory is then a lone backslash and
// the extension a lone ".".
QString applyAuxFunction(AuxFunction function, const QString& value)
{
    switch (function) {
    case AuxFunction::Drive:
        return ExtractFileDrive(EnhancePath(value));
    case AuxFunction::Directory: {
        // The directory is the path without its drive, with a backslash at both ends.
        QString dir = ExtractFilePath(value).mid(ExtractFileDrive(value).size());
        if (dir.isEmpty())
            return QStringLiteral("\\");
        EnsureLeadingBackslash(dir);
        return EnsureTrailingBackslash(dir);
    }
    case AuxFunction::FileName:
        return ChangeFileExt(ExtractFileName(value), QString());
    case AuxFunction::Extension: {
        const QString ext = ExtractFileExt(value);
        return ext.isEmpty() ? QStringLiteral(".") : ext;
    }
    case AuxFunction::None:
        break;
    }
    return {};
}

const QHash<QString, int>& slotsByName()
{
    // Built once, since a function-local static is initialised once. The keys are the upper-case
    // names, so value() looks them up by its upper-cased name, and ASCII case does not matter.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (int slot = 1; slot < VariableCount; ++slot)
            if (!Variables[slot].endsWith(QLatin1String("()")))
                m.insert(Variables[slot], slot);
        return m;
    }();
    return map;
}

class Resolver
{
public:
    QString resolve(const QString& text, int depth)
    {
        if (!text.contains(QLatin1Char('%')))
            return text;
        QString out;
        out.reserve(text.size());
        qsizetype i = 0;
        while (i < text.size()) {
            // Example: "a%DAY%b" gives "a", the value of DAY, then "b". After a pair the scan goes
            // on behind its closing "%", so in "%A%B%" only A is a name and "B%" stays literal.
            const qsizetype p = text.indexOf(QLatin1Char('%'), i);
            if (p < 0) {
                out.append(QStringView(text).mid(i));
                break;
            }
            out.append(QStringView(text).mid(i, p - i));
            const qsizetype q = text.indexOf(QLatin1Char('%'), p + 1);
            if (q < 0 || q - p > PartnerReach) {
                // No partner within reach: the "%" and everything after it stay as they are.
                out.append(QStringView(text).mid(p));
                break;
            }
            // The budget is a member shared by this call and every nested one. Once 256 names have
            // been looked up anywhere, the rest of each text stays literal.
            if (m_budget <= 0) {
                out.append(QStringView(text).mid(p));
                break;
            }
            --m_budget;
            const QString name = text.mid(p + 1, q - p - 1);
            const QString found = value(name, depth);
            // "%%" names nothing: it is removed and does not set the flag. Any other name that
            // yields an empty text sets it, even a set environment variable whose value is empty.
            if (found.isEmpty() && !name.isEmpty())
                m_withoutValue = true;
            out.append(found);
            i = q + 1;
        }
        return out;
    }

    // Whether a variable met so far had no value (two adjacent "%" name none and do not count).
    bool metVariableWithoutValue() const { return m_withoutValue; }

private:
    // A text written by the user (an environment value, a label) may hold variables itself.
    QString resolveNested(const QString& text, int depth) { return depth < MaxDepth ? resolve(text, depth + 1) : text; }

    QString value(const QString& name, int depth)
    {
        // A slot name or one of the fixed names below hides an environment variable of the same
        // name, which is then never read.
        const QString upper = AsciiUpper(name);
        const auto slot = slotsByName().constFind(upper);
        if (slot != slotsByName().constEnd())
            return slotValue(*slot, depth);

        DriveKinds::Kind kind;
        int nth = 0;
        if (parseDriveOfKind(upper, kind, nth))
            return driveOfKind(kind, nth);
        if (upper == QLatin1String("COMMON_APPDATA"))
            return SpecialFolders::windowsPath(SpecialFolders::Folder::CommonAppData);
        if (upper == QLatin1String("COMMON_DOCUMENTS"))
            return SpecialFolders::windowsPath(SpecialFolders::Folder::CommonDocuments);
        if (upper == QLatin1String("COMMON_DESKTOPDIRECTORY"))
            // Linux has no desktop shared by all users; what lies on the user's desktop is shown there.
            return SpecialFolders::windowsPath(SpecialFolders::Folder::Desktop);

        qsizetype wordLength = 0;
        const AuxFunction function = auxFunctionOf(upper, wordLength);
        if (function != AuxFunction::None) {
            // Example: in "EXTRACT_DRIVE(PROFILE)" the word ends at 13, where the "(" must stand.
            // The ")" must come at least two places later, so an empty argument gives an empty
            // value. The argument keeps the case it was written in.
            const qsizetype open = wordLength;
            const qsizetype close = name.indexOf(QLatin1Char(')'), open);
            if (name.size() <= open || name.at(open) != QLatin1Char('(') || close < open + 2 || depth >= MaxDepth)
                return {};
            const QString argument = name.mid(open + 1, close - open - 1);
            // The argument is resolved as the variable %argument%, one level deeper, and the
            // function is applied to its value.
            return applyAuxFunction(function, resolve(QLatin1Char('%') + argument + QLatin1Char('%'), depth + 1));
        }

        return resolveNested(environmentValue(name), depth);
    }

    QString slotValue(int slot, int depth)
    {
        // The clock is read anew for each slot that is looked up.
        const QDateTime current = now();
        // A run confirmed after midnight counts as the day before; times stay as they are.
        const QDate date = current.date().addDays(-static_cast<qint64>(Parameters.Midnight));
        const QTime time = current.time();
        const QLocale locale;
        switch (static_cast<VariableSlot>(slot)) {
        case vsNetComputer:
            return computerName();
        case vsNetUser:
            return userName();
        case vsMyDocsDrive:
            return folderDrive(SpecialFolders::windowsPath(SpecialFolders::Folder::Documents));
        case vsMyDocsDirectory:
            return folderDirectory(SpecialFolders::windowsPath(SpecialFolders::Folder::Documents));
        case vsDesktopDrive:
            return folderDrive(SpecialFolders::windowsPath(SpecialFolders::Folder::Desktop));
        case vsDesktopDirectory:
            return folderDirectory(SpecialFolders::windowsPath(SpecialFolders::Folder::Desktop));
        case vsWinDrive:
            return folderDrive(SpecialFolders::toWindowsFolder(QLatin1String(WindowsFolderHost)));
        case vsWinDirectory:
            return folderDirectory(SpecialFolders::toWindowsFolder(QLatin1String(WindowsFolderHost)));
        case vsDriveWithLabel:
            // The label in Parameters may itself hold variables and is resolved before the drives
            // are searched; an empty result finds no drive.
            return driveWithLabel(resolveNested(Parameters.CheckLabel, depth));
        case vsDriveWithAlternativeLabel:
            return driveWithLabel(resolveNested(Parameters.AlternativeLabel, depth));
        case vsFixedDrive1:
            return driveOfKind(DriveKinds::Kind::Fixed, 1);
        case vsRemovableDrive1:
            return driveOfKind(DriveKinds::Kind::Removable, 1);
        case vsNetworkDrive1:
            return driveOfKind(DriveKinds::Kind::Remote, 1);
        case vsCdDrive1:
            return driveOfKind(DriveKinds::Kind::CdRom, 1);
        case vsRamDrive1:
            return driveOfKind(DriveKinds::Kind::RamDisk, 1);
        case vsDayOfWeek:
            // Qt numbers Monday 1 to Sunday 7, which is the numbering dayName takes.
            return locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        case vsShortDayOfWeek:
            return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        case vsDay:
            return twoDigits(date.day());
        case vsMonth:
            return twoDigits(date.month());
        case vsLongMonth:
            return locale.monthName(date.month(), QLocale::LongFormat);
        case vsShortMonth:
            return locale.monthName(date.month(), QLocale::ShortFormat);
        case vsYear:
            // Four digits, padded with zeros for years below 1000.
            return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        case vsShortDate:
            return locale.toString(date, QLocale::ShortFormat);
        case vsLongDate:
            return locale.toString(date, QLocale::LongFormat);
        case vsHour:
            return twoDigits(time.hour());
        case vsMinute:
            return twoDigits(time.minute());
        case vsSecond:
            return twoDigits(time.second());
        case vsShortTime:
            return locale.toString(time, QLocale::ShortFormat);
        case vsLongTime:
            return locale.toString(time, longTimeFormat(locale));
        case vsDorvanDrive:
            return folderDrive(ProgramInfo::folderWindowsPath());
        case vsDorvanDirectory:
            return folderDirectory(ProgramInfo::folderWindowsPath());
        case vsProgramsDrive:
            return folderDrive(SpecialFolders::toWindowsFolder(QLatin1String(ProgramsFolderHost)));
        case vsProgramsDirectory:
            return folderDirectory(SpecialFolders::toWindowsFolder(QLatin1String(ProgramsFolderHost)));
        case vsProfile:
            return Parameters.ProfileName;
        case vsLogFile:
            return logFileNameSource ? logFileNameSource() : Parameters.Log.lThisFileName;
        case vsDay1:
            return QString::number(date.day());
        case vsMonth1:
            return QString::number(date.month());
        case vsYear2:
            // 2024 gives "24" and 2005 gives "05".
            return twoDigits(date.year() % 100);
        case vsWeekOfYear:
            // The ISO 8601 week number from QDate, padded to two digits.
            return twoDigits(date.weekNumber());
        case vsNone:
        case vsExtractDrive:
        case vsExtractDirectory:
        case vsExtractFilename:
        case vsExtractExtension:
            // The function slots have no value of their own; value() handles them by their "("
            // form.
            break;
        }
        return {};
    }

    int m_budget = MaxSubstitutions;
    bool m_withoutValue = false;
};

} // namespace

QString ResolveVariables(const QString& Text)
{
    // A fresh Resolver per call, so the budget and the flag start anew.
    Resolver resolver;
    return resolver.resolve(Text, 0);
}

bool HasVariableWithoutValue(const QString& Text)
{
    // The expansion runs only for the flag it leaves behind.
    Resolver resolver;
    (void)resolver.resolve(Text, 0);
    return resolver.metVariableWithoutValue();
}

bool ContainsVariable(const QString& Text)
{
    const qsizetype first = Text.indexOf(QLatin1Char('%'));
    if (first < 0)
        return false;
    // Searching from first + 2 needs at least one character between the two "%", so "%%" alone is
    // no variable. The partner may lie at most PartnerReach + 1 positions after the first "%".
    const qsizetype partner = Text.indexOf(QLatin1Char('%'), first + 2);
    return partner >= 0 && partner <= first + 1 + PartnerReach;
}

QString CleanVariable(const QString& Text, const QString& Token)
{
    if (Token.isEmpty())
        return Text;
    QString r = Text;
    // Every occurrence is removed, with case respected; an empty token leaves the text unchanged.
    r.remove(Token, Qt::CaseSensitive);
    return r;
}

QString EvaluateMessage(const QString& Text)
{
    // Example: "%DAY%" on the 7th gives the quoted text, " evaluates to:", two "\r" line breaks
    // and "07".
    return QLatin1Char('"') + Text + QStringLiteral("\" evaluates to:\r\r") + ResolveVariables(Text);
}

QString Evaluate(const QString& Caption, const QString& Text)
{
    UserInterface::MessageRequest request;
    request.caption = Caption;
    request.text = EvaluateMessage(Text);
    request.kind = UserInterface::MessageKind::Information;
    // Help opens the Variables topic without ending the box. The button pressed is not used.
    request.buttons = UserInterface::Ok | UserInterface::Help;
    request.helpTopic = QStringLiteral("Variables");
    UserInterface::instance().messageBox(request);
    return request.text;
}

void InsertText(int Tag, VariableEdit& Edit)
{
    QString insert;
    int caretBack = 0;
    // The tag range picks the menu. Below ConstantMenuTag it inserts the variable's name, below
    // FunctionMenuTag its value resolved now, and otherwise an auxiliary function. The remainder
    // modulo that menu's base tag is the slot, and a slot outside 1..VariableCount-1 inserts
    // nothing.
    if (Tag < ConstantMenuTag) {
        const int slot = Tag % VariableMenuTag;
        if (slot <= 0 || slot >= VariableCount)
            return;
        insert = QLatin1Char('%') + Variables[slot] + QLatin1Char('%');
    } else if (Tag < FunctionMenuTag) {
        const int slot = Tag % ConstantMenuTag;
        if (slot <= 0 || slot >= VariableCount)
            return;
        insert = ResolveVariables(QLatin1Char('%') + Variables[slot] + QLatin1Char('%'));
    } else {
        const int slot = Tag % FunctionMenuTag;
        if (slot <= 0 || slot >= VariableCount)
            return;
        insert = QLatin1Char('%') + Variables[slot] + QLatin1Char('%');
        // The caret goes back over ")%", so it lands between the parentheses of, for example,
        // "%EXTRACT_DRIVE()%".
        caretBack = 2;
    }
    const int size = static_cast<int>(Edit.Text.size());
    // The selection is clamped to the text, so a caret past the end inserts at the end.
    const int start = std::clamp(Edit.SelStart, 0, size);
    const int length = std::clamp(Edit.SelLength, 0, size - start);
    Edit.Text.replace(start, length, insert);
    // The inserted text replaces the selection, and the caret follows it with nothing selected.
    Edit.SelStart = start + static_cast<int>(insert.size()) - caretBack;
    Edit.SelLength = 0;
}

QString VariableMenuCaption()
{
    return QStringLiteral("Insert variable");
}

QString ConstantMenuCaption()
{
    return QStringLiteral("Insert constant");
}

QString FunctionMenuCaption()
{
    return QStringLiteral("Insert auxiliary function");
}

VariableMenuItems VariableMenuFor(VariableField field)
{
    // Groups shared by the menus below; MenuSeparator marks a divider before the date and time
    // entries.
    const QList<int> dateTime = {vsWeekOfYear, vsDayOfWeek, vsShortDayOfWeek, vsDay,    vsDay1,      vsMonth,
                                 vsMonth1,     vsLongMonth, vsShortMonth,     vsYear,   vsYear2,     vsShortDate,
                                 vsLongDate,   vsHour,      vsMinute,         vsSecond, vsShortTime, vsLongTime};
    const QList<int> allFunctions = {vsExtractDrive, vsExtractDirectory, vsExtractFilename, vsExtractExtension};
    const QList<int> places = {vsMyDocsDrive, vsMyDocsDirectory, vsDesktopDrive,   vsDesktopDirectory,
                               vsWinDrive,    vsWinDirectory,    vsProgramsDrive,  vsProgramsDirectory,
                               vsDorvanDrive, vsDorvanDirectory, vsDriveWithLabel, vsDriveWithAlternativeLabel,
                               vsFixedDrive1, vsRemovableDrive1, vsNetworkDrive1,  vsCdDrive1,
                               vsRamDrive1};

    VariableMenuItems items;
    switch (field) {
    case VariableField::MailOrCommand:
        items.variables =
            QList<int>{vsNetComputer, vsNetUser, vsProfile, vsLogFile} + places + QList<int>{MenuSeparator} + dateTime;
        items.functions = allFunctions;
        break;
    case VariableField::LogFileName:
        items.variables =
            QList<int>{vsNetComputer, vsNetUser, vsProfile} + places + QList<int>{MenuSeparator} + dateTime;
        items.functions = allFunctions;
        break;
    case VariableField::ProgramOrSlot:
        items.variables = QList<int>{vsNetComputer, vsNetUser} + places + QList<int>{MenuSeparator} + dateTime;
        items.functions = allFunctions;
        break;
    case VariableField::KeyOrTestFile:
        items.variables = QList<int>{vsNetComputer, vsNetUser} + places;
        items.functions = allFunctions;
        break;
    case VariableField::VolumeLabel:
        items.variables = QList<int>{vsNetComputer, vsNetUser, vsProfile, MenuSeparator} + dateTime;
        items.functions = allFunctions;
        break;
    // Drive fields offer only the computer name and the variables that give a drive, and only
    // EXTRACT_DRIVE.
    case VariableField::Drive:
        items.variables = {vsNetComputer,   vsMyDocsDrive,     vsDesktopDrive,   vsWinDrive,
                           vsProgramsDrive, vsDorvanDrive,     vsDriveWithLabel, vsDriveWithAlternativeLabel,
                           vsFixedDrive1,   vsRemovableDrive1, vsNetworkDrive1,  vsCdDrive1,
                           vsRamDrive1};
        items.functions = {vsExtractDrive};
        break;
    // Directory fields offer the user name, the directory variables and the date and time pieces,
    // and only EXTRACT_DIRECTORY.
    case VariableField::Directory:
        items.variables = QList<int>{vsNetUser,           vsMyDocsDirectory, vsDesktopDirectory, vsWinDirectory,
                                     vsProgramsDirectory, vsDorvanDirectory, MenuSeparator} +
                          dateTime;
        items.functions = {vsExtractDirectory};
        break;
    case VariableField::BatchProfileName:
        items.variables = QList<int>{vsNetUser, MenuSeparator} + dateTime;
        items.functions = {vsExtractFilename, vsExtractExtension};
        break;
    }
    return items;
}

namespace VariableSources {

void setClock(std::function<QDateTime()> clock)
{
    // Every later resolution reads this clock; an empty function restores the current time.
    clockSource = std::move(clock);
}

QDateTime now()
{
    // The same clock the resolver reads, so callers see the time that variables are resolved
    // against.
    return ::now();
}

void setLogFileName(std::function<QString()> logFileName)
{
    // An empty function falls back to Parameters.Log.lThisFileName.
    logFileNameSource = std::move(logFileName);
}

} // namespace VariableSources
