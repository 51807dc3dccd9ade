/*
 * Bridges the engine to the interruption dialog: ShowInterruption packs a failed pair's texts and
 * the error code's message into one call, and InterruptionDeleteQuestion builds the Delete
 * button's question from those texts.
 */
#include "engine/Interruption.h"

#include "foundation/Problems.h"

qint32 ShowInterruption(const QString& FromDir, const QString& FromFile, const QString& FromSize,
                        const QString& FromDate, const QString& FromTime, const QString& ToDir, const QString& ToFile,
                        const QString& ToSize, const QString& ToDate, const QString& ToTime, cWorkMode WorkMode,
                        quint32 ErrorCode)
{
    UserInterface& ui = UserInterface::instance();
    // Cancel from the tray stays off while the modal dialog is open and is enabled again before
    // pending events are processed.
    ui.setTrayCancelEnabled(false);
    const UserInterface::PairTexts pair{FromDir, FromFile, FromSize, FromDate, FromTime,
                                        ToDir,   ToFile,   ToSize,   ToDate,   ToTime};
    const qint32 result = ui.interruption(pair, WorkMode, GetErrorMessage(ErrorCode));
    ui.setTrayCancelEnabled(true);
    ui.processEvents();
    return result;
}

QString InterruptionDeleteQuestion(const UserInterface::PairTexts& pair, cWorkMode mode)
{
    if (mode == wmVerify)
        return QStringLiteral("Delete this file?\r\r") + pair.fromDir + pair.fromFile;
    return QStringLiteral("Delete this file pair?\r\r") + pair.fromDir + pair.fromFile + QLatin1Char('\r') +
           pair.toDir + pair.toFile;
}
