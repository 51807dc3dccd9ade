#include "foundation/RunState.h"

#include "foundation/RunLog.h"

#include <cstdio>

qint32 cDirsSearched = 0;
qint32 cFilesExamined = 0;
qint32 cForward = 0;
qint32 cBackward = 0;
qint32 cSkip = 0;
qint32 cDelete = 0;
qint32 cCreateDir = 0;
qint32 cDeleteDir = 0;
qint32 cVerify = 0;
qint32 cPropsForward = 0;
qint32 cPropsBackward = 0;
qint32 cErrorNotConfirmed = 0;
qint32 cAutoRetry = 0;
qint32 cError = 0;

bool fStop = false;
bool fInterruption = false;
bool IsUpdating = false;
bool MuteMode = false;
bool fTerminate = false;
qint32 IsConfiguring = 0;

QString DirErrorMessage;

void ResetRunCounters()
{
    cDirsSearched = cFilesExamined = cForward = cBackward = cSkip = cDelete = 0;
    cCreateDir = cDeleteDir = cVerify = cPropsForward = cPropsBackward = 0;
    cErrorNotConfirmed = cAutoRetry = cError = 0;
}

void ReportInMuteMode(const QString& text)
{
    if (!MuteMode)
        return;
    // A name in the text (a line of a file, a path) could otherwise drive the terminal or forge
    // another line.
    std::fprintf(stderr, "Dorvan 7: %s\n", qUtf8Printable(EscapeControls(text)));
    std::fflush(stderr);
}
