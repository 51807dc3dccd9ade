#pragma once

#include "foundation/UserInterface.h"

#include <QString>

// The answers of the interruption dialog, its modal results.
enum cInterruptionAnswer : qint32
{
    iaRetry = 11,
    iaNextFile = 12,
    iaNextFolder = 13,
    iaEnd = 14,
    iaDelete = 15,
    iaQuit = 16,
};

// Asks what to do after a copy or verification failed with `ErrorCode`: the interruption dialog
// with the pair's texts and the code's text, the tray's Cancel item disabled while it is open.
// Returns the answer, 11 to 16.
qint32 ShowInterruption(const QString& FromDir, const QString& FromFile, const QString& FromSize,
                        const QString& FromDate, const QString& FromTime, const QString& ToDir, const QString& ToFile,
                        const QString& ToSize, const QString& ToDate, const QString& ToTime, cWorkMode WorkMode,
                        quint32 ErrorCode);

// The question of the dialog's Delete button: in verify mode "Delete this file?" and the From
// file; in copy mode "Delete this file pair?", the From file and the To file.
QString InterruptionDeleteQuestion(const UserInterface::PairTexts& pair, cWorkMode mode);
