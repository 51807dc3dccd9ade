/*
 * Gives each check dialog its texts and the run's settings it edits, builds the lines it lists
 * from `Candidates`, and shows it. `filterField` and `defaultField` map a kind to the
 * `cParameters` fields the dialog reads and writes, so `ShowCheckDialog` handles the three kinds
 * with one path. `MarkPathsTooLong` must run before a path-too-long dialog, because it both sets
 * cfPathTooLong and returns the lines. For the two other kinds the scan has already set the flags,
 * and `CheckedPairLines` only reads them.
 */
#include "engine/CheckDialogs.h"

#include "engine/Candidates.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/ProgramSettings.h"

namespace {

// Each of the three kinds has a filter field; `ShowCheckDialog` reads and writes it through this
// pointer.
bool* filterField(cParameters& p, CheckKind kind)
{
    switch (kind) {
    case CheckKind::PathTooLong:
        return &p.ThisPathTooLongFilter;
    case CheckKind::DoubleModifications:
        return &p.ThisDoubleModificationsFilter;
    case CheckKind::SizeDifferences:
        return &p.ThisSizeDifferencesFilter;
    }
    return nullptr;
}

// Null for the path-too-long kind, which has no default action. `ShowCheckDialog` then sends -1
// and writes nothing back.
qint32* defaultField(cParameters& p, CheckKind kind)
{
    switch (kind) {
    case CheckKind::PathTooLong:
        return nullptr;
    case CheckKind::DoubleModifications:
        return &p.ThisDoubleModificationsDefault;
    case CheckKind::SizeDifferences:
        return &p.ThisSizeDifferencesDefault;
    }
    return nullptr;
}

// The length is padded with zeros to at least three digits: a 261-character path gives "[261] "
// followed by the path, and a 1040-character one gives "[1040] ".
QString pathLine(const QString& path)
{
    return QStringLiteral("[%1] %2").arg(path.size(), 3, 10, QLatin1Char('0')).arg(path);
}

} // namespace

QStringList CheckDefaultActions()
{
    return {QStringLiteral("Keep newer version"), QStringLiteral("Forward"), QStringLiteral("Skip"),
            QStringLiteral("Backward"), QStringLiteral("None")};
}

QString CheckDialogTitle(CheckKind kind)
{
    switch (kind) {
    case CheckKind::PathTooLong:
        return QStringLiteral("Path Too Long");
    case CheckKind::DoubleModifications:
        return QStringLiteral("Double Modifications");
    case CheckKind::SizeDifferences:
        return QStringLiteral("Size Differences");
    }
    return QString();
}

QString CheckDialogHelpTopic(CheckKind kind)
{
    return kind == CheckKind::PathTooLong ? QStringLiteral("PathTooLong") : QStringLiteral("Checks");
}

QString CheckDialogCaption(CheckKind kind)
{
    return CheckDialogTitle(kind) + QStringLiteral(" - ") + RunCaption();
}

bool CheckDialogHasDefault(CheckKind kind)
{
    return kind != CheckKind::PathTooLong;
}

QString PathTooLongInfo()
{
    return QStringLiteral("For these files the path plus file name in source and/or destination is longer than %1 "
                          "characters. In the brackets you see the exact length.")
        .arg(MaxCheckedPathLength);
}

QString DoubleModificationsInfo(const cParameters& p)
{
    return QStringLiteral("Since the last successful run %1 the following files have been modified both in the "
                          "source and in the destination:")
        .arg(PrintLastRun(p.LastRun, true));
}

QString SizeDifferencesInfo(const cParameters& p)
{
    return QStringLiteral("The following files differ in size by more than a factor of %1, or they have different "
                          "sizes in spite of identical date-time stamps:")
        .arg(p.SizeDifferencesFactor);
}

QStringList MarkPathsTooLong(const cParameters& p)
{
    QStringList lines;
    UserInterface& ui = UserInterface::instance();
    for (int i = 0; i < Candidates.Count(); ++i) {
        cCandidate* c = Candidates[i];
        // The paths are measured without being built: only one too long is written out.
        const qsizetype name = c->Filen.size() + c->Ext.size();
        const QString& srcDir = p.SrcDirectories[c->Index];
        const QString& destDir = p.DestDirectories[c->Index];
        // The limit is strictly exceeded: a path of exactly 260 characters passes. Each side is
        // tested on its own, so one pair can give two lines.
        if (p.SrcDrive0.size() + srcDir.size() + name > MaxCheckedPathLength) {
            c->Flags |= cfPathTooLong;
            lines << pathLine(p.SrcDrive0 + srcDir + c->Filen + c->Ext);
        }
        if (p.DestDrive0.size() + destDir.size() + name > MaxCheckedPathLength) {
            c->Flags |= cfPathTooLong;
            lines << pathLine(p.DestDrive0 + destDir + c->Filen + c->Ext);
        }
        // Counting from i + 1 pumps events after the 1000th, 2000th and later pairs, not at pair
        // 0.
        if ((i + 1) % 1000 == 0)
            ui.processEvents();
    }
    return lines;
}

QStringList CheckedPairLines(const cParameters& p, quint16 flag)
{
    QString common = p.CommonDirectory;
    // Both ends are stripped, then wrapped in one backslash each, so "Docs\" and "\Docs" both
    // become "\Docs\".
    RemoveLeadingBackslash(common, false);
    RemoveTrailingBackslash(common, false);
    const QString prefix = common.isEmpty() ? QString() : QLatin1Char('\\') + common + QLatin1Char('\\');
    const QString foldedPrefix = AsciiLower(prefix);
    QStringList lines;
    for (int i = 0; i < Candidates.Count(); ++i) {
        const cCandidate* c = Candidates[i];
        if (!(c->Flags & flag))
            continue;
        QString dir = p.SrcDirectories[c->Index];
        // Only the first prefix.size() characters are compared, so a directory shorter than the
        // prefix is never cut. Example: "\Docs\Sub\" with prefix "\docs\" becomes "Sub\".
        if (!prefix.isEmpty() && AsciiLower(dir.left(prefix.size())) == foldedPrefix)
            dir.remove(0, prefix.size());
        lines << dir + c->Filen + c->Ext;
    }
    return lines;
}

qint32 ShowCheckDialog(cParameters& p, CheckKind kind, const QString& info, const QStringList& lines)
{
    UserInterface::CheckRequest request;
    request.kind = kind;
    request.info = info;
    request.files = lines;
    request.showPreview = p.ThisShowPreview;
    request.filter = *filterField(p, kind);
    const qint32* def = defaultField(p, kind);
    // -1 tells the dialog that there is no default to show.
    request.defaultAction = def ? *def : -1;

    UserInterface& ui = UserInterface::instance();
    // The tray's Cancel is re-enabled whichever way the dialog closes.
    ui.setTrayCancelEnabled(false);
    const bool ok = ui.checkDialog(request);
    ui.setTrayCancelEnabled(true);
    // On Cancel, ShowPreview, the filter and the default all keep their run values.
    if (!ok)
        return mrCancel;
    p.ThisShowPreview = request.showPreview;
    *filterField(p, kind) = request.filter;
    if (qint32* field = defaultField(p, kind)) {
        // An index outside 0..CheckDefaultNone leaves the stored default unchanged.
        if (request.defaultAction >= 0 && request.defaultAction <= CheckDefaultNone)
            *field = request.defaultAction;
    }
    return mrOk;
}
