#pragma once

#include "foundation/UserInterface.h"

#include <QString>
#include <QStringList>

struct cParameters;

// The check dialogs after the scan: paths too long, double modifications and size
// differences. This is their model: what each dialog is called, which pairs it lists and how,
// and what it writes back. The dialogs change only the run's copies of the settings (the
// "This" fields of the parameters), never the profile, and only when closed with OK.

using CheckKind = UserInterface::CheckKind;

// The longest path the program handles correctly; longer ones are listed and skipped.
constexpr qint32 MaxCheckedPathLength = 260;

// The items of a check dialog's default action, stored as their index: 0 "Keep newer
// version", 1 "Forward", 2 "Skip", 3 "Backward", 4 "None" (the pairs stay as the scan left them).
constexpr qint32 CheckDefaultNone = 4;
QStringList CheckDefaultActions();

// "Path Too Long", "Double Modifications", "Size Differences".
QString CheckDialogTitle(CheckKind kind);
// "PathTooLong" for the first, "Checks" for the two others.
QString CheckDialogHelpTopic(CheckKind kind);
// The window caption: title, " - ", the profile's file name without folder, " - ", "Dorvan 7".
QString CheckDialogCaption(CheckKind kind);
// Whether the dialog offers a default action (all but the path-too-long dialog).
bool CheckDialogHasDefault(CheckKind kind);

// The information texts above the list.
QString PathTooLongInfo();
QString DoubleModificationsInfo(const cParameters& p);
QString SizeDifferencesInfo(const cParameters& p);

// Measures the source and destination path of every pair of `Candidates`; each one longer
// than MaxCheckedPathLength sets the pair's path-too-long bit and gives the line
// "[%03d] %s" (length, path), so a pair can give two lines. Events are pumped once per 1000
// pairs.
QStringList MarkPathsTooLong(const cParameters& p);

// One line per pair of `Candidates` whose flags hold `flag` (double modification or size
// difference): its source directory, with "\" + CommonDirectory + "\" cut off its front when
// it begins with it (ASCII letters folded; nothing cut when CommonDirectory is empty), then
// Filen + Ext.
QStringList CheckedPairLines(const cParameters& p, quint16 flag);

// Shows the check dialog of `kind` through the user-interface seam with `info` and `lines`,
// starting from the run's values of `p` (ThisShowPreview, the dialog's filter field and its
// default field). OK (1) writes the choices back into those fields; Cancel (2) leaves them.
// The tray's Cancel item is disabled while the dialog is open. Returns 1 or 2.
qint32 ShowCheckDialog(cParameters& p, CheckKind kind, const QString& info, const QStringList& lines);
