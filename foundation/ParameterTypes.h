#pragma once

#include <QtGlobal>

// The enumerations of the settings object. Their ordinals are stored in profiles, batch files
// and the settings file: do not reorder, only append.

// stored in profiles: do not reorder
enum cFileType : quint8
{
    ftUnknown,
    ftProfile,
    ftBatch
};

// How the destination directory varies from run to run.
// stored in profiles: do not reorder
enum cVariationMode : quint8
{
    vmFixed,
    vmCalendar,
    vmDayOfWeek,
    vmEvenOdd,
    vmGenerations,
    vmUserName,
    vmCalendarWeek,
};
constexpr int cVariationModeMax = vmCalendarWeek;

// The age filter; a profile stores the ordinal plus 4 when the condition is inverted.
// stored in profiles: do not reorder
enum cAgeMode : quint8
{
    amNoLimit,
    amRelative,
    amAbsolute,
    amLastRun
};

// What happens to a file found on one side only.
// stored in profiles: do not reorder
enum cOrphanMode : quint8
{
    omForward,
    omSkip,
    omDelete,
    omBackward,
    omForwardBackward,
    omLookup,
    omOnly,
};
constexpr int cOrphanModeMax = omOnly;

// The preview's sort order.
// stored in profiles: do not reorder
enum cSortMode : quint8
{
    smPath,
    smName,
    smType,
    smSize,
    smStamp,
    smCategory
};
constexpr int cSortModeMax = smCategory;

// When a batch goes on after an entry.
// stored in batch files: do not reorder
enum cContinueMode : quint8
{
    cmAlways,
    cmSuccess,
    cmFailure
};
constexpr int cContinueModeMax = cmFailure;

// What started a run.
enum cCallType : quint8
{
    ctManually,
    ctOpen,
    ctApp,
    ctSense,
    ctMonitor,
    ctHook,
    ctScheduler
};

// The outcome of a run.
enum cResultType : quint8
{
    rtOK,
    rtCancel,
    rtError
};

// The sections of the program settings file that ReadIni/WriteIni handle. The values are
// fixed; 4 is unused.
enum cIniMode : quint8
{
    imProgramm = 0,
    imOptions = 1,
    imTopTwelve = 2,
    imOldFiles = 3,
    imMainFrm = 5,
    imViewLogDlg = 6,
    imExpressSetupDlg = 7,
    imListDlg = 8,
    imHardcopyDlg = 9,
    imMultiRenameDlg = 10,
    imKeyDlg = 11,
    imCopyWnd = 12,
    imRunStartedWnd = 13,
    imRunFinishedWnd = 14,
    imMailCommWnd = 15,
};

// The font style set of the built-in log viewer, as stored (bits 1, 2, 4, 8).
enum cFontStyle : quint8
{
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};
