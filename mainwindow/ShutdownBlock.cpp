#include "mainwindow/ShutdownBlock.h"

#include "foundation/Parameters.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "platform/PowerControl.h"

namespace ShutdownBlock {

namespace {
QString held;
} // namespace

QString ReasonNow()
{
    if (IsUpdating)
        return RunReason;
    if (IsConfiguring > 0)
        return ConfigurationReason;
    return QString();
}

void Hold(const QString& reason)
{
    // The program's own exit request lets the block go behind our back (WinExit); ask the host
    // whether it still holds one before skipping a call.
    if (reason == held && (reason.isEmpty() || PowerControl::instance().isShutdownBlocked()))
        return;
    held = reason;
    if (reason.isEmpty())
        DoShutdownBlockReasonDestroy();
    else
        DoShutdownBlockReasonCreate(reason);
}

void Sync()
{
    QString reason = ReasonNow();
    if (reason.isEmpty() && held == SaveReason && Parameters.IsDirty)
        reason = SaveReason;
    Hold(reason);
}

QString Held()
{
    return held;
}

} // namespace ShutdownBlock
