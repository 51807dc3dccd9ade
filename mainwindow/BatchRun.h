#pragma once

#include "foundation/ParameterTypes.h"

#include <QList>
#include <QString>

#include <functional>

class cParameters;

// The batch loop of the run command: each entry's profile is read into the settings object in
// turn, the batch's overrides are applied, the entry runs, and its continue mode decides whether
// the batch goes on. The batch's own file identity is restored afterwards and, when every entry
// that ran succeeded, the batch's time of the last successful run is stored. The windows come in
// as hooks; questions go through the user-interface seam.
struct BatchRunHooks
{
    // One entry's run (the main window's RunUpdate) with the entry's continue mode.
    std::function<cResultType(quint8 cm)> runEntry;
    // The caption of the info panel's file-name label, and setting it (fitted to the label).
    std::function<QString()> fileLabel;
    std::function<void(const QString& caption)> setFileLabel;
    // The main window's UpdateMenu once the batch is restored.
    std::function<void()> updateMenu;
};

struct BatchRunOutcome
{
    // The entries (0-based) whose run started, in order.
    QList<qsizetype> ran;
    // Entries whose profile could not be read.
    QList<qsizetype> unread;
    // Every entry that ran succeeded (unread entries do not count against it).
    bool success = true;
    // The batch's last successful run was stored.
    bool lastRunStored = false;
    // The answer Yes to "BATCHCANCELED" ended the batch.
    bool canceled = false;
    // The batch as a whole, for the program's exit status: rtError when an entry had errors or
    // could not be read, else rtCancel when an entry was stopped, else rtOK.
    cResultType result = rtOK;
};

// Runs the batch now open in `p` (which must be the settings object `Parameters`, since the
// engine reads that). The caller has checked that it has entries, cleared fStop and set
// IsUpdating.
BatchRunOutcome RunBatch(cParameters& p, const BatchRunHooks& hooks);
