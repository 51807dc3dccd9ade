#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>

// Variables in paths, names, labels and commands: a name between two percent signs
// (%MYDOCS_DRIVE%, %DAY%, %EXTRACT_FILENAME(LOGFILE)%), stored as typed and resolved only when
// used. The table's slot numbers are fixed: menu items refer to them by number.

inline constexpr int VariableCount = 44;

// Slot numbers of the table `Variables`; stored in menu tags: do not renumber.
enum VariableSlot : int
{
    vsNone = 0,
    vsNetComputer = 1,
    vsNetUser = 2,
    vsMyDocsDrive = 3,
    vsMyDocsDirectory = 4,
    vsDesktopDrive = 5,
    vsDesktopDirectory = 6,
    vsWinDrive = 7,
    vsWinDirectory = 8,
    vsDriveWithLabel = 9,
    vsFixedDrive1 = 10,
    vsRemovableDrive1 = 11,
    vsNetworkDrive1 = 12,
    vsCdDrive1 = 13,
    vsRamDrive1 = 14,
    vsDayOfWeek = 15,
    vsShortDayOfWeek = 16,
    vsDay = 17,
    vsMonth = 18,
    vsLongMonth = 19,
    vsShortMonth = 20,
    vsYear = 21,
    vsShortDate = 22,
    vsLongDate = 23,
    vsHour = 24,
    vsMinute = 25,
    vsSecond = 26,
    vsShortTime = 27,
    vsLongTime = 28,
    vsExtractDrive = 29,
    vsExtractDirectory = 30,
    vsDorvanDrive = 31,
    vsDorvanDirectory = 32,
    vsProgramsDrive = 33,
    vsProgramsDirectory = 34,
    vsDriveWithAlternativeLabel = 35,
    vsExtractFilename = 36,
    vsExtractExtension = 37,
    vsProfile = 38,
    vsLogFile = 39,
    vsDay1 = 40,
    vsMonth1 = 41,
    vsYear2 = 42,
    vsWeekOfYear = 43,
};

// The names of the slots 0 to 43; slot 0 is empty, the auxiliary functions end in "()".
extern const std::array<QString, VariableCount> Variables;

// Returns the text with every variable replaced by its value. Never fails: a variable without a
// value becomes empty; a "%" without a partner within 260 characters stays as it is.
QString ResolveVariables(const QString& Text);

// True when a variable of the text has no value (an environment variable that is not set, a
// drive or folder that cannot be found): ResolveVariables gives a shorter path for it.
bool HasVariableWithoutValue(const QString& Text);

// True when the first "%" has a partner among the 260 characters that begin two places after it.
bool ContainsVariable(const QString& Text);

// The text with every occurrence of `Token` removed (exact, case-sensitive).
QString CleanVariable(const QString& Text, const QString& Token);

// Shows, in an information box captioned `Caption` with OK and Help (topic "Variables"), what
// `Text` evaluates to. Returns the message shown.
QString Evaluate(const QString& Caption, const QString& Text);
// The message of `Evaluate`.
QString EvaluateMessage(const QString& Text);

// What an edit control holds, for `InsertText`: its text, and its selection as start and length
// (the caret stands at the end of the selection, `SelStart` + `SelLength`).
struct VariableEdit
{
    QString Text;
    int SelStart = 0;
    int SelLength = 0;
};

// Replaces the edit's selection by the item with tag `Tag`: below 200 the variable of slot
// Tag mod 100, from 200 to 299 the current value of slot Tag mod 200, from 300 the auxiliary
// function of slot Tag mod 300 with the caret between its parentheses.
void InsertText(int Tag, VariableEdit& Edit);

// Tag offsets of the three sub-menus and their captions.
inline constexpr int VariableMenuTag = 100;
inline constexpr int ConstantMenuTag = 200;
inline constexpr int FunctionMenuTag = 300;
QString VariableMenuCaption(); // "Insert variable"
QString ConstantMenuCaption(); // "Insert constant"
QString FunctionMenuCaption(); // "Insert auxiliary function"

// The kinds of text fields, each with its own choice of menu items.
enum class VariableField
{
    MailOrCommand,    // mail texts (subject, names, addresses, server, user), commands before/after
    LogFileName,      // the log file's name
    ProgramOrSlot,    // viewer program, program options, quick-slot file
    KeyOrTestFile,    // key file and test file
    VolumeLabel,      // volume labels
    Drive,            // source, destination, express setup, batch entries
    Directory,        // source, destination, batch entries
    BatchProfileName, // profile name of a batch entry
};

// The items of a field's menus as slot numbers in menu order; `MenuSeparator` is a separator
// (caption "-"). The constants sub-menu repeats `variables` item for item.
inline constexpr int MenuSeparator = 0;
struct VariableMenuItems
{
    QList<int> variables;
    QList<int> functions;
};
VariableMenuItems VariableMenuFor(VariableField field);

// Sources the resolver asks; each can be replaced (tests, and the run log, which registers
// the computation of its file name). An empty function restores the default.
namespace VariableSources {
// The current local date and time; default: the system clock.
void setClock(std::function<QDateTime()> now);
// The current local date and time from that clock.
QDateTime now();
// The log file of the current profile (%LOGFILE%); default: empty.
void setLogFileName(std::function<QString()> logFileName);
} // namespace VariableSources
