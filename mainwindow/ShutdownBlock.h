#pragma once

#include <QString>

// The reason the program gives for blocking the system's shutdown. logind cannot ask a program
// whether it may end, so the block is held from the moment a reason arises (a run starts, a
// configuration dialog opens) until it is gone, not registered when a shutdown asks. Calls go
// to the host (DoShutdownBlockReasonCreate/Destroy) only when the reason changes.
namespace ShutdownBlock {

inline const QString RunReason = QStringLiteral("A run is being executed.");
inline const QString ConfigurationReason = QStringLiteral("A configuration window is open.");
inline const QString SaveReason = QStringLiteral("Wants to know if changes are to be saved.");

// The reason that the run flags call for now: a run, then an open configuration dialog; empty
// when there is none.
QString ReasonNow();

// Holds `reason` (replacing another), or lets the block go for an empty one.
void Hold(const QString& reason);
// Holds the reason of ReasonNow, keeping a reason that a refused close left while the open file
// is still changed and unsaved.
void Sync();
// The reason held now; empty when none.
QString Held();

} // namespace ShutdownBlock
