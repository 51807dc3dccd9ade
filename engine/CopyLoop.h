#pragma once

#include <QString>
#include <QtGlobal>

class cParameters;

// The two pair loops of a run's second half, shared by RunExecution.cpp: copying every pair
// of `Candidates` through the copy pipeline with its retry and interruption protocol, and
// verifying the copies. Both open the copy window and close it again; `CopyWindowOpen` says
// whether it is open, so that an exception in the middle can close it.

// The copy pass from the copy window on: every pair skipped, deleted, copied or given its properties.
void CopyPairs(cParameters& p, bool& CopyWindowOpen);
// The verify pass from its first pause on: every pair with the verify bit compared with its origin.
void VerifyPairs(cParameters& p, bool& CopyWindowOpen);
