/*
 * Describes, row by row, every line of a profile file and of a batch file, and every key of the
 * sections "Program Options" and "Options", as tables of Spec. A field row carries a name, a
 * default, a range and an accessor to one member of cParameters. The builders check at compile
 * time that the member's type matches the row's kind, then keep only an untyped accessor.
 * setDefault, clampValue and formatValue cast that pointer back by the row's kind to reset, bound
 * or write the field. The order of "Options" is matched by name against the profile table on first
 * use, and the program aborts if the two disagree.
 */
#include "foundation/ParameterTable.h"

#include "foundation/Parameters.h"
#include "foundation/Veiling.h"
#include "platform/ProcessLauncher.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ParameterTable {
namespace {

// The flag also decides membership in "Options": buildOptions collects exactly the field rows
// marked Opt. Each of them must appear in optionsOrder, or the program aborts on first use.
constexpr bool Opt = true;  // default from the section "Options"
constexpr bool Fix = false; // default set whatever that section holds

// Where a field lives in the object: a lambda that returns the member's address, typed by the
// member. The builders below check that type against the row's kind, so a row cannot bind a
// field of another type; only then is the address handed on untyped.
#define AT(member) [](cParameters& p) { return &p.member; }
// The field's name as a text, and where it lives.
#define FIELD(member) #member, AT(member)

// Default paths are built by literal concatenation with a file name that follows the macro. The
// percent-delimited parts stay in the default text as written.
#define SOUNDS "%DORVAN_DRIVE%%DORVAN_DIRECTORY%Sounds\\"
#define MESSAGES "%DORVAN_DRIVE%%DORVAN_DIRECTORY%Messages\\"

// These are the default bounds of I, so a row given no min and max accepts any 32-bit value and
// clampValue leaves it unchanged.
constexpr qint32 IntMin = std::numeric_limits<qint32>::min();
constexpr qint32 IntMax = std::numeric_limits<qint32>::max();

// The type of the member that the lambda `At` of AT returns.
template <class At>
using MemberOf = std::remove_pointer_t<std::invoke_result_t<At, cParameters&>>;

// The untyped access of a row, once `At` is known to return a `Wanted`.
template <class Wanted, class At>
constexpr Ref bind(At)
{
    static_assert(std::is_same_v<MemberOf<At>, Wanted>, "the row's kind does not match its field's type");
    // At is a capture-free lambda type, so a default-constructed At{} performs the same member
    // access. The wrapper therefore captures nothing and can be returned as a Ref.
    return [](cParameters& p) -> void* { return At{}(p); };
}

// A Boolean default is kept in defInt as 1 or 0; setDefault turns it back into a bool by comparing
// it with 0.
template <class At>
constexpr Spec B(const char* name, At at, bool def, bool options)
{
    return Spec{
        .row = Row::Field, .kind = Kind::Bool, .name = name, .ref = bind<bool>(at), .defInt = def, .options = options};
}
// min and max bound the value in clampValue. special marks rows whose default or range is handled
// differently there and in setDefault.
template <class At>
constexpr Spec I(const char* name, At at, qint32 def, bool options, qint32 min = IntMin, qint32 max = IntMax,
                 Special special = Special::None)
{
    return Spec{.row = Row::Field,
                .kind = Kind::Int,
                .name = name,
                .ref = bind<qint32>(at),
                .defInt = def,
                .options = options,
                .min = min,
                .max = max,
                .special = special};
}
template <class T>
constexpr bool isByteEnum()
{
    // if constexpr keeps underlying_type_t away from types that are not enumerations, where it
    // would not compile.
    if constexpr (std::is_enum_v<T>)
        return std::is_same_v<std::underlying_type_t<T>, quint8>;
    else
        return false;
}
// An enumeration stored as its ordinal, read and written through its one byte.
template <class At>
constexpr Spec E(const char* name, At at, int def, bool options, int max)
{
    using Enum = MemberOf<At>;
    // setDefault and formatValue reach an enumeration through a quint8 pointer, so an enumeration
    // wider than one byte would be written or read only in part.
    static_assert(isByteEnum<Enum>(), "an enumeration row needs an enumeration of one byte");
    // The range runs from 0 to the last ordinal passed in max. With max 3, clampValue turns a
    // stored 9 into 3.
    return Spec{.row = Row::Field,
                .kind = Kind::Enum,
                .name = name,
                .ref = bind<Enum>(at),
                .defInt = def,
                .options = options,
                .min = 0,
                .max = max};
}
// defText stays a UTF-8 literal; defaultText converts it each time a default is set.
template <class At>
constexpr Spec T(const char* name, At at, const char* def, bool options, Special special = Special::None)
{
    return Spec{.row = Row::Field,
                .kind = Kind::Text,
                .name = name,
                .ref = bind<QString>(at),
                .defText = def,
                .options = options,
                .special = special};
}
// The member holds the plain text; formatValue writes it out through VeilString.
template <class At>
constexpr Spec V(const char* name, At at, const char* def, bool options)
{
    return Spec{.row = Row::Field,
                .kind = Kind::Veiled,
                .name = name,
                .ref = bind<QString>(at),
                .defText = def,
                .options = options};
}
// A hash row takes no default argument: setDefault writes whatever defInt the Spec holds, and
// formatValue writes the value with HashToString.
template <class At>
constexpr Spec H(const char* name, At at, bool options)
{
    return Spec{.row = Row::Field, .kind = Kind::Hash, .name = name, .ref = bind<qint64>(at), .options = options};
}
// A line written as the fixed text, with no member bound.
constexpr Spec Literal(const char* text)
{
    return Spec{.row = Row::Literal, .name = text};
}
// count lines that carry no field. They keep the rows after them at their positions in the file.
constexpr Spec Empty(int count)
{
    return Spec{.row = Row::Empty, .count = count};
}
constexpr Spec Heading(const char* text)
{
    return Spec{.row = Row::Heading, .name = text};
}
// Here name holds the header line and field holds the member's name, unlike the other builders,
// where name is the member's name.
template <class At>
constexpr Spec PathList(const char* header, const char* name, At at)
{
    return Spec{
        .row = Row::PathList, .kind = Kind::List, .name = header, .ref = bind<TMyStringList>(at), .field = name};
}
template <class At>
constexpr Spec ExecList(const char* name, At at)
{
    return Spec{.row = Row::ExecList, .kind = Kind::List, .name = name, .ref = bind<TMyStringList>(at)};
}
template <class At>
constexpr Spec ScheduleList(const char* name, At at)
{
    return Spec{.row = Row::ScheduleList, .kind = Kind::List, .name = name, .ref = bind<TMyStringList>(at)};
}

// Every line of a profile file after its first, in file order.
const Spec profile[] = {
    T(FIELD(SrcDrive), "C:", Fix),
    PathList("Search directories:", FIELD(SearchDirectories)),
    PathList("Exclude directories:", FIELD(ExcludeDirectories)),
    PathList("Compare files:", FIELD(CompareFiles)),
    PathList("Enforce files:", FIELD(EnforceFiles)),
    PathList("Delete files:", FIELD(DeleteFiles)),
    PathList("Exclude files:", FIELD(ExcludeFiles)),
    Empty(1),
    T(FIELD(DestDrive), "C:", Fix),
    T(FIELD(DestDirectory), "\\", Fix),
    Empty(2), // archive name and server
    E(FIELD(VariationMode), vmFixed, Fix, cVariationModeMax),
    Literal("0"),
    T(FIELD(CheckLabel), "", Fix),
    B(FIELD(OfferFormat), false, Fix),
    B(FIELD(EjectDisk), false, Fix),
    B(FIELD(TouchSrc), true, Opt),
    B(FIELD(TouchDest), true, Opt),
    I(FIELD(Attributes), 0, Opt, 0, 7),
    I(FIELD(ShortenPaths), 1, Opt, 0, 2),
    T(FIELD(PathOffset), "", Opt),
    B(FIELD(CreateSrcDirs), true, Opt),
    B(FIELD(CreateDestDirs), true, Opt),
    B(FIELD(DeleteEmptySrcDirs), false, Opt),
    B(FIELD(DeleteEmptyDestDirs), false, Opt),
    B(FIELD(CreateAllSrcDirs), false, Opt),
    B(FIELD(CreateAllDestDirs), false, Opt),
    B(FIELD(TransferDirProperties), false, Opt),
    I(FIELD(AgeMode), amNoLimit, Opt, 0, 7),
    I(FIELD(RelativeAge), 0, Opt, 0),
    I(FIELD(AbsoluteAge), 0, Opt, IntMin, IntMax, Special::Today),
    E(FIELD(OrphanModeD1), omForward, Opt, cOrphanModeMax),
    E(FIELD(OrphanModeD2), omSkip, Opt, cOrphanModeMax),
    E(FIELD(OrphanModeB), omForwardBackward, Opt, cOrphanModeMax),
    E(FIELD(OrphanModeS1), omBackward, Opt, cOrphanModeMax),
    E(FIELD(OrphanModeS2), omSkip, Opt, cOrphanModeMax),
    B(FIELD(ListSkip), false, Opt),
    B(FIELD(EnforceBackward), false, Opt),
    E(FIELD(SortMode), smPath, Opt, cSortModeMax),
    B(FIELD(ReverseOrder), false, Opt),
    I(FIELD(MidnightHours), 2, Opt, 0, 24),
    B(FIELD(Percentage), true, Opt),
    I(FIELD(PercentageThreshold), 50, Opt, 0, 100),
    I(FIELD(PercentageCount), 30, Opt, 0),
    B(FIELD(DoubleModificationsWarn), true, Opt),
    I(FIELD(DoubleModificationsDefault), 2, Opt, 0, 4),
    B(FIELD(SizeDifferencesWarn), true, Opt),
    B(FIELD(SizeDifferencesCompare), true, Opt),
    I(FIELD(SizeDifferencesFactor), 3, Opt, 0),
    I(FIELD(SizeDifferencesDefault), 2, Opt, 0, 4),
    B(FIELD(CompareProperties), false, Opt),
    B(FIELD(ShowPreview), true, Opt),
    B(FIELD(Verify), false, Opt),
    Spec{.row = Row::LegacyLogin, .count = 14},
    B(FIELD(Problem1Message), true, Opt),
    B(FIELD(Problem1Sound), true, Opt),
    B(FIELD(Problem1Beep), false, Opt),
    T(FIELD(Problem1File), SOUNDS "No differences found.wav", Opt),
    B(FIELD(Problem2Message), true, Opt),
    B(FIELD(Problem2Sound), true, Opt),
    B(FIELD(Problem2Beep), false, Opt),
    T(FIELD(Problem2File), SOUNDS "Not enough storage space.wav", Opt),
    B(FIELD(Problem3Message), true, Opt),
    B(FIELD(Problem3Sound), true, Opt),
    B(FIELD(Problem3Beep), false, Opt),
    T(FIELD(Problem3File), SOUNDS "There is a problem.wav", Opt),
    B(FIELD(Problem4Message), true, Opt),
    B(FIELD(Problem4Sound), true, Opt),
    B(FIELD(Problem4Beep), false, Opt),
    T(FIELD(Problem4File), SOUNDS "Interruption.wav", Opt),
    B(FIELD(Event1Sound), true, Opt),
    B(FIELD(Event1Beep), false, Opt),
    T(FIELD(Event1File1), SOUNDS "Run started.wav", Opt),
    B(FIELD(Event1Message), false, Opt),
    B(FIELD(Event1Centered), true, Opt),
    T(FIELD(Event1File2), MESSAGES "Run started.rtf", Opt),
    B(FIELD(Event2Sound), true, Opt),
    B(FIELD(Event2Beep), false, Opt),
    T(FIELD(Event2File1), SOUNDS "Run finished.wav", Opt),
    B(FIELD(Event2Message), false, Opt),
    B(FIELD(Event2Centered), true, Opt),
    T(FIELD(Event2File2), MESSAGES "Run finished.rtf", Opt),
    B(FIELD(Event3Sound), true, Opt),
    B(FIELD(Event3Beep), false, Opt),
    T(FIELD(Event3File), SOUNDS "Double modifications.wav", Opt),
    B(FIELD(Event4Sound), true, Opt),
    B(FIELD(Event4Beep), false, Opt),
    T(FIELD(Event4File), SOUNDS "Size differences.wav", Opt),
    B(FIELD(Event5Sound), true, Opt),
    B(FIELD(Event5Beep), false, Opt),
    T(FIELD(Event5File), SOUNDS "Preview.wav", Opt),
    B(FIELD(AutoRun), false, Opt),
    B(FIELD(AutoApp), false, Opt),
    T(FIELD(AppName), "", Opt),
    B(FIELD(AutoSense1), false, Opt),
    B(FIELD(AutoSense2), false, Opt),
    B(FIELD(AutoHook), false, Opt),
    B(FIELD(AutoExit), false, Opt),
    I(FIELD(AutoShutdown), 0, Opt, 0, 3),
    ExecList(FIELD(BeforeExecs)),
    ExecList(FIELD(AfterExecs)),
    B(FIELD(BrowseNetwork), false, Opt),
    B(FIELD(DiskInfo), false, Opt),
    I(FIELD(TimeDifference), 2, Opt, 0),
    I(FIELD(IgnoreDST), 1, Opt, 0),
    B(FIELD(UseUTC), false, Opt),
    Literal("1"),
    B(FIELD(TransferPermissions), false, Opt),
    B(FIELD(TransferOwner), false, Opt),
    B(FIELD(Recycle), true, Opt),
    B(FIELD(TrayIcon1), false, Opt),
    B(FIELD(SyncSounds), false, Opt),
    I(FIELD(OptionsPage), 0, Opt, 0),
    B(FIELD(Preview.pOpenFolders), true, Fix),
    B(FIELD(Preview.pOneLineFiles), false, Fix),
    B(FIELD(Preview.pDoubleModificationsFilter), false, Fix),
    B(FIELD(Preview.pSizeDifferencesFilter), false, Fix),
    B(FIELD(Preview.pDifferentPropertiesFilter), false, Fix),
    B(FIELD(Preview.pForwardFilter), false, Fix),
    B(FIELD(Preview.pSkipFilter), false, Fix),
    B(FIELD(Preview.pDeleteFilter), false, Fix),
    B(FIELD(Preview.pBackwardFilter), false, Fix),
    B(FIELD(Preview.pBlock1Default), false, Fix),
    I(FIELD(Preview.pBlock1Color), 0xFFFFFF, Fix),
    B(FIELD(Preview.pBlock2Default), false, Fix),
    I(FIELD(Preview.pBlock2Color), 0xE8D4D4, Fix),
    B(FIELD(Preview.pForwardDefault), false, Fix),
    I(FIELD(Preview.pForwardColor), 0x008000, Fix),
    B(FIELD(Preview.pSkipDefault), false, Fix),
    I(FIELD(Preview.pSkipColor), 0x008080, Fix),
    B(FIELD(Preview.pDeleteDefault), false, Fix),
    I(FIELD(Preview.pDeleteColor), 0x0000FF, Fix),
    B(FIELD(Preview.pBackwardDefault), false, Fix),
    I(FIELD(Preview.pBackwardColor), 0x800000, Fix),
    B(FIELD(Preview.pForcePaths), true, Fix),
    T(FIELD(Preview.pFontName), "Microsoft Sans Serif", Fix),
    I(FIELD(Preview.pFontSize), 8, Fix, 1),
    B(FIELD(Log.lActive), true, Fix),
    T(FIELD(Log.lFileName), "%MYDOCS_DRIVE%%MYDOCS_DIRECTORY%Dorvan Log.txt", Fix),
    B(FIELD(Log.lStamp), false, Fix),
    Empty(1),
    B(FIELD(Log.lDaily), false, Fix),
    B(FIELD(Log.lAppend), true, Fix),
    B(FIELD(Log.lNormal), false, Fix),
    B(FIELD(Log.lViewer1), false, Fix),
    B(FIELD(Log.lEmail1), false, Fix),
    Literal("0"),
    B(FIELD(Log.lViewer2), false, Fix),
    B(FIELD(Log.lEmail2), false, Fix),
    Literal("0"),
    I(FIELD(Log.lViewer), 0, Fix, 0, 4, Special::Viewer),
    T(FIELD(Log.lOther), "", Fix),
    T(FIELD(Log.lSwitches), "", Fix),
    T(FIELD(Log.lSenderName), "", Fix),
    T(FIELD(Log.lSenderAddress), "", Fix),
    T(FIELD(Log.lRecipient1Name), "", Fix),
    T(FIELD(Log.lRecipient1Address), "", Fix),
    T(FIELD(Log.lRecipient2Name), "", Fix),
    T(FIELD(Log.lRecipient2Address), "", Fix),
    Empty(2),
    T(FIELD(Log.lSubject), "", Fix),
    T(FIELD(Log.lServer), "", Fix),
    Literal("0"),
    Empty(3),
    ScheduleList(FIELD(Scheduleds)),
    Heading("Dorvan 6.1 Extra Data"),
    Empty(1),
    Heading("Dorvan 6.2 Extra Data"),
    I(FIELD(ShowSummary), 0, Opt, 0, 2),
    Empty(1),
    B(FIELD(ShowExtra), true, Opt),
    I(FIELD(SlowDown), 0, Opt, 0),
    B(FIELD(WakeUp), false, Opt),
    Literal("1"),
    B(FIELD(VerifyErrors), false, Opt),
    I(FIELD(Retry), 0, Opt, 0),
    B(FIELD(Log.lSearch), false, Fix),
    Heading("Dorvan 6.3 Extra Data"),
    Empty(1),
    B(FIELD(AutoMonitor), false, Opt),
    Empty(13),
    Heading("Dorvan 6.4 Extra Data"),
    T(FIELD(SrcUserName), "", Opt),
    V(FIELD(SrcPassword), "", Opt),
    T(FIELD(DestUserName), "anonymous", Opt),
    V(FIELD(DestPassword), "varko", Opt),
    T(FIELD(AlternativeLabel), "", Opt),
    B(FIELD(DirZlib), false, Opt),
    Empty(1),
    B(FIELD(DirAes), false, Opt),
    Empty(1),
    T(FIELD(DirAesMnemonic), "<Enter text here that helps you remember the key>", Opt),
    I(FIELD(DirAesStorage), 0, Opt, 0, 2),
    V(FIELD(DirAesKey), "", Opt),
    T(FIELD(DirAesFileName), "", Opt),
    B(FIELD(DirAesBinary), false, Opt),
    B(FIELD(DirAesEject), true, Opt),
    B(FIELD(Log.lLimit), false, Fix),
    I(FIELD(Log.lLimitValue), 10, Fix, 0),
    I(FIELD(Log.lLimitUnit), 1, Fix, 0, 2),
    B(FIELD(SafeCopy), true, Opt),
    Empty(1),
    Heading("Dorvan 6.5 Extra Data"),
    Empty(2),
    Heading("Dorvan 6.6 Extra Data"),
    I(FIELD(Log.lAbridge), 100, Fix, 0),
    Heading("Dorvan 6.7 Extra Data"),
    B(FIELD(DirAesShow), false, Opt),
    T(FIELD(DirAesTestFileName), "", Opt),
    Empty(1),
    T(FIELD(Log.lUserName), "", Fix),
    V(FIELD(Log.lPassword), "", Fix),
    Empty(1),
    Heading("Dorvan 6.7a Extra Data"),
    Empty(1),
    B(FIELD(SizeMode), false, Opt),
    I(FIELD(Size1Value), 0, Opt, 0),
    I(FIELD(Size1Unit), 2, Opt, 0, 4),
    I(FIELD(Size2Value), 999, Opt, 0),
    I(FIELD(Size2Unit), 2, Opt, 0, 4),
    H(FIELD(DirAesHash), Opt),
    B(FIELD(MonitorPulse), false, Opt),
    Heading("Dorvan 6.8 Extra Data"),
    B(FIELD(Preview.pPathTooLongFilter), false, Fix),
    I(FIELD(Log.lPort), 465, Fix, 0, 65535),
    Empty(2),
    B(FIELD(ClearArchiveBit), false, Opt),
    Heading("Dorvan 7.0 Extra Data"),
    B(FIELD(TrayIcon2), true, Opt),
    I(FIELD(Log.lTls), 1, Fix, 0, 2),
    I(FIELD(Log.lAuth), 2, Fix, 0, 8),
    T(FIELD(Log.lId), "", Fix),
    T(FIELD(Log.lSecret), "", Fix),
};

// Every line of a batch file after its first, in file order; all defaults are fixed.
const Spec batch[] = {
    Spec{.row = Row::BatchEntries, .kind = Kind::List, .name = "Batch.bProfiles"},
    B(FIELD(Batch.bChecksOverride), false, Fix),
    B(FIELD(Batch.bShowPreview), true, Fix),
    B(FIELD(Batch.bProblemsOverride), false, Fix),
    B(FIELD(Batch.bProblem1Message), true, Fix),
    B(FIELD(Batch.bProblem1Sound), true, Fix),
    B(FIELD(Batch.bProblem2Message), true, Fix),
    B(FIELD(Batch.bProblem2Sound), true, Fix),
    B(FIELD(Batch.bProblem3Message), true, Fix),
    B(FIELD(Batch.bProblem3Sound), true, Fix),
    B(FIELD(Batch.bProblem4Message), true, Fix),
    B(FIELD(Batch.bProblem4Sound), true, Fix),
    B(FIELD(Batch.bAutoRun), false, Fix),
    B(FIELD(Batch.bAutoHook), false, Fix),
    B(FIELD(Batch.bAutoExit), false, Fix),
    I(FIELD(Batch.bAutoShutdown), 0, Fix, 0, 3),
    B(FIELD(Batch.bTrayIcon1), false, Fix),
    ScheduleList(FIELD(Batch.bScheduleds)),
    Heading("Dorvan 6.2 Extra Data"),
    I(FIELD(Batch.bShowSummary), 0, Fix, 0, 2),
    I(FIELD(Batch.bOptionsPage), 0, Fix, 0, IntMax, Special::Keep),
    Heading("Dorvan 7.0 Extra Data"),
    B(FIELD(Batch.bTrayIcon2), true, Fix),
};

// The section "Program Options", keys in file order (the key is the field name without "p").
const Spec programOptions[] = {
    B("Splash", AT(Programm.pSplash), true, Fix),
    B("Link", AT(Programm.pLink), false, Fix),
    B("Reopen", AT(Programm.pReopen), false, Fix),
    T("LastFile", AT(Programm.pLastFile), "", Fix),
    B("Tooltips", AT(Programm.pTooltips), true, Fix),
    T("ShowA", AT(Programm.pShowA), "xdg-open", Fix),
    B("ShowTwo", AT(Programm.pShowTwo), true, Fix),
    T("ShowB", AT(Programm.pShowB), "%1", Fix),
    T("ShowC", AT(Programm.pShowC), "%2", Fix),
    T("CompareA", AT(Programm.pCompareA), "", Fix, Special::Comparer),
    T("CompareB", AT(Programm.pCompareB), "%1 %2", Fix),
    B("ShowInfo", AT(Programm.pShowInfo), true, Fix),
    B("ShowTop12", AT(Programm.pShowTop12), false, Fix),
    B("ShowRecents", AT(Programm.pShowRecents), false, Fix),
    B("ShowAutomation", AT(Programm.pShowAutomation), false, Fix),
    // The default program for documents that no program opens, kept like the other templates.
    T("OpenA", AT(Programm.pOpenA), "", Fix),
    T("OpenB", AT(Programm.pOpenB), "%1", Fix),
};

// The order of the section "Options".
const char* const optionsOrder[] = {
    "TouchSrc",
    "TouchDest",
    "Attributes",
    "ShortenPaths",
    "PathOffset",
    "CreateSrcDirs",
    "CreateDestDirs",
    "DeleteEmptySrcDirs",
    "DeleteEmptyDestDirs",
    "CreateAllSrcDirs",
    "CreateAllDestDirs",
    "TransferDirProperties",
    "AgeMode",
    "RelativeAge",
    "AbsoluteAge",
    "SizeMode",
    "Size1Value",
    "Size1Unit",
    "Size2Value",
    "Size2Unit",
    "OrphanModeD1",
    "OrphanModeD2",
    "OrphanModeB",
    "OrphanModeS1",
    "OrphanModeS2",
    "ListSkip",
    "EnforceBackward",
    "SortMode",
    "ReverseOrder",
    "MidnightHours",
    "Percentage",
    "PercentageThreshold",
    "PercentageCount",
    "DoubleModificationsWarn",
    "DoubleModificationsDefault",
    "SizeDifferencesCompare",
    "SizeDifferencesFactor",
    "SizeDifferencesWarn",
    "SizeDifferencesDefault",
    "CompareProperties",
    "ShowPreview",
    "Verify",
    "ShowSummary",
    "Problem1Message",
    "Problem1Sound",
    "Problem1Beep",
    "Problem1File",
    "Problem2Message",
    "Problem2Sound",
    "Problem2Beep",
    "Problem2File",
    "Problem3Message",
    "Problem3Sound",
    "Problem3Beep",
    "Problem3File",
    "Problem4Message",
    "Problem4Sound",
    "Problem4Beep",
    "Problem4File",
    "ShowExtra",
    "SlowDown",
    "MonitorPulse",
    "WakeUp",
    "VerifyErrors",
    "Retry",
    "Event1Sound",
    "Event1Beep",
    "Event1File1",
    "Event1Message",
    "Event1Centered",
    "Event1File2",
    "Event2Sound",
    "Event2Beep",
    "Event2File1",
    "Event2Message",
    "Event2Centered",
    "Event2File2",
    "Event3Sound",
    "Event3Beep",
    "Event3File",
    "Event4Sound",
    "Event4Beep",
    "Event4File",
    "Event5Sound",
    "Event5Beep",
    "Event5File",
    "AutoRun",
    "AutoApp",
    "AppName",
    "AutoSense1",
    "AutoSense2",
    "AutoMonitor",
    "AutoHook",
    "AutoExit",
    "AutoShutdown",
    "SrcUserName",
    "SrcPassword",
    "DestUserName",
    "DestPassword",
    "BrowseNetwork",
    "DiskInfo",
    "TimeDifference",
    "IgnoreDST",
    "UseUTC",
    "AlternativeLabel",
    "SafeCopy",
    "TransferPermissions",
    "TransferOwner",
    "ClearArchiveBit",
    "Recycle",
    "TrayIcon1",
    "TrayIcon2",
    "SyncSounds",
    "DirZlib",
    "DirAes",
    "DirAesMnemonic",
    "DirAesStorage",
    "DirAesKey",
    "DirAesFileName",
    "DirAesBinary",
    "DirAesEject",
    "DirAesShow",
    "DirAesHash",
    "DirAesTestFileName",
    "OptionsPage",
};

#undef FIELD
#undef AT
#undef SOUNDS
#undef MESSAGES

// Resolves the order of "Options" against the profile table once. A name missing from the
// table, or an option of the table missing from the order, is a programming error.
std::vector<const Spec*> buildOptions()
{
    // byName maps the name of each field row flagged Opt to its row. flagged counts those rows, so
    // a name that occurs twice in the table is counted twice even though the hash keeps only one
    // row.
    QHash<QByteArray, const Spec*> byName;
    int flagged = 0;
    for (const Spec& s : profile) {
        if (s.row == Row::Field && s.options) {
            byName.insert(QByteArray(s.name), &s);
            ++flagged;
        }
    }
    std::vector<const Spec*> result;
    for (const char* name : optionsOrder) {
        const Spec* s = byName.value(QByteArray(name));
        if (!s) {
            // qFatal ends the program by default, so a misspelt or removed option shows up on the
            // first call of optionsRows.
            qFatal("Options key %s is not an option of the profile table", name);
        }
        result.push_back(s);
    }
    // Each name of the order found one row, so equal counts mean that, given unique names, no
    // option of the table is left out of the order. An Opt row added to the table but not to the
    // order makes flagged one larger than the order's size.
    if (static_cast<int>(result.size()) != flagged)
        qFatal("The profile table has %d options, the section \"Options\" %d", flagged, int(result.size()));
    return result;
}

} // namespace

std::span<const Spec> profileRows()
{
    // The tables are static arrays, so the spans stay valid for the life of the program.
    return profile;
}

std::span<const Spec> batchRows()
{
    return batch;
}

std::span<const Spec* const> optionsRows()
{
    // The vector is built once, on the first call, with the thread-safe initialization of local
    // statics; later calls return a view of the same vector.
    static const std::vector<const Spec*> rows = buildOptions();
    return rows;
}

std::span<const Spec> programOptionsRows()
{
    return programOptions;
}

QString DefaultComparisonProgram()
{
    // Graphical programs that take the two files as their first two arguments.
    for (const char* name : {"meld", "kdiff3", "kompare", "diffuse", "tkdiff", "xxdiff"}) {
        // The names are tried in list order, and the first one that findExecutable locates wins;
        // an empty result means none was found.
        if (!ProcessLauncher::findExecutable(QString::fromLatin1(name)).isEmpty())
            return QString::fromLatin1(name);
    }
    return QString();
}

QString defaultText(const Spec& spec)
{
    // A Comparer row's default depends on which programs are installed, so it is searched for each
    // time a default is set instead of being kept in defText.
    if (spec.special == Special::Comparer)
        return DefaultComparisonProgram();
    return QString::fromUtf8(spec.defText);
}

qint32 clampValue(const Spec& spec, qint64 value)
{
    // A Viewer row is not clamped: a value outside min to max, or the value 2, becomes 0. With the
    // log viewer row's range of 0 to 4, both 7 and 2 become 0, while 3 stays 3.
    if (spec.special == Special::Viewer)
        return (value == 2 || value < spec.min || value > spec.max) ? 0 : static_cast<qint32>(value);
    // Clamping in 64 bits makes a value beyond the 32-bit range land on a bound instead of
    // wrapping. 5000000000 on a full-range row gives 2147483647, and 150 on a 0 to 100 row gives
    // 100.
    return static_cast<qint32>(std::clamp<qint64>(value, spec.min, spec.max));
}

void setDefault(const Spec& spec, cParameters& p, qint32 today)
{
    // A Keep row retains its present value when defaults are set. A row built without an accessor,
    // such as a literal, an empty line, a heading or the batch entries row, has nothing to reset.
    if (spec.special == Special::Keep || !spec.ref)
        return;
    // The builders' compile-time checks ensure that the member type matches spec.kind, and that is
    // what makes each cast below correct.
    void* target = spec.ref(p);
    switch (spec.kind) {
    case Kind::Bool:
        *static_cast<bool*>(target) = spec.defInt != 0;
        break;
    case Kind::Int:
        *static_cast<qint32*>(target) = spec.special == Special::Today ? today : static_cast<qint32>(spec.defInt);
        break;
    // An enumeration is written as its single byte, which isByteEnum required of every enumeration
    // row.
    case Kind::Enum:
        *static_cast<quint8*>(target) = static_cast<quint8>(spec.defInt);
        break;
    case Kind::Text:
    case Kind::Veiled:
        *static_cast<QString*>(target) = defaultText(spec);
        break;
    case Kind::Hash:
        *static_cast<qint64*>(target) = spec.defInt;
        break;
    case Kind::List:
        // The default of a list is empty.
        static_cast<TMyStringList*>(target)->clear();
        break;
    case Kind::None:
        break;
    }
}

QString formatValue(const Spec& spec, cParameters& p)
{
    // Unlike setDefault, this calls ref without checking it, so only rows that bind a field may be
    // passed in.
    void* target = spec.ref(p);
    switch (spec.kind) {
    case Kind::Bool:
        // Booleans are written as 1 or 0, and enumerations as the decimal value of their byte.
        return *static_cast<bool*>(target) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Int:
        return QString::number(*static_cast<qint32*>(target));
    case Kind::Enum:
        return QString::number(*static_cast<quint8*>(target));
    case Kind::Text:
        return *static_cast<QString*>(target);
    case Kind::Veiled:
        return VeilString(*static_cast<QString*>(target));
    case Kind::Hash:
        return HashToString(*static_cast<qint64*>(target));
    // Lists and rows without a kind give an empty text; this function writes single values only.
    case Kind::List:
    case Kind::None:
        break;
    }
    return {};
}

} // namespace ParameterTable
