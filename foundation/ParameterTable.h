#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>
#include <span>

class cParameters;

// The one table of the stored settings: every line of the profile file and of the batch file,
// in file order, with each field's type, default and range, and whether a new profile takes it
// from the settings file's section "Options" (under the field's name). The settings object's
// defaults, the profile and batch readers and writers and the section "Options" are all driven
// from here, so they cannot drift apart.
namespace ParameterTable {

enum class Row : quint8
{
    Field,        // one line holding a field
    Literal,      // a fixed line (a discontinued field)
    Empty,        // `count` empty lines (discontinued fields)
    Heading,      // a block heading; a reader that does not find it skips the block
    LegacyLogin,  // fourteen empty lines; older files kept the destination login in the 9th and 10th
    PathList,     // header line `name`, count, items (a sorted profile list)
    ExecList,     // count, items: a command, or "*" and a delay in seconds
    ScheduleList, // count, items: a schedule entry as a signed decimal integer
    BatchEntries, // count, then per entry: drive, directory, profile, continue mode
};

enum class Kind : quint8
{
    None,
    Bool,   // "1" / "0"
    Int,    // qint32, decimal
    Enum,   // an enumeration with underlying quint8, stored as its ordinal
    Text,   // the value itself; must not hold a line break
    Veiled, // VeilString of the value
    Hash,   // HashToString of a qint64
    List,   // a TMyStringList
};

enum class Special : quint8
{
    None,
    Today,    // the default is today's day number
    Viewer,   // the log viewer: 2 (discontinued) and values out of range read as 0
    Keep,     // not reset when the object is initialised
    Comparer, // the default is the comparison program found on this system
};

using Ref = void* (*)(cParameters&);

struct Spec
{
    Row row = Row::Field;
    Kind kind = Kind::None;
    const char* name = nullptr; // field name ("Options" key), literal text, heading, or list header
    Ref ref = nullptr;
    qint64 defInt = 0;
    const char* defText = ""; // UTF-8
    bool options = false;     // the default comes from the section "Options"
    qint32 min = std::numeric_limits<qint32>::min();
    qint32 max = std::numeric_limits<qint32>::max();
    int count = 1; // Row::Empty: number of lines
    Special special = Special::None;
    const char* field = nullptr; // the field's name in messages ("Log.lSubject")
};

// The lines after the first of a profile file and of a batch file.
std::span<const Spec> profileRows();
std::span<const Spec> batchRows();
// The 125 fields of the section "Options", in the order of the section.
std::span<const Spec* const> optionsRows();
// The keys of the section "Program Options" (fields of cParameters::Programm), in file order.
std::span<const Spec> programOptionsRows();

inline constexpr const char* ProfileSignature = "Dorvan 6 Profile";
inline constexpr const char* BatchSignature = "Dorvan 6 Batch File";

// The file comparison program of new settings: the name of the first of the usual graphical
// comparison programs (meld, kdiff3, kompare, diffuse, tkdiff, xxdiff) found on PATH, or empty.
QString DefaultComparisonProgram();
// A text field's default.
QString defaultText(const Spec& spec);

// Clamps an integer read from a file into the field's range.
qint32 clampValue(const Spec& spec, qint64 value);
// Sets a field to its default (lists are cleared). `today` is today's day number.
void setDefault(const Spec& spec, cParameters& p, qint32 today);
// A one-value field as it is stored, in the profile file and in the settings file alike:
// Booleans "1" or "0", numbers in decimal, secrets veiled, the key check value in its text
// form. Empty for lists.
QString formatValue(const Spec& spec, cParameters& p);

} // namespace ParameterTable
