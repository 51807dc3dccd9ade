/*
 * Counts a run's planned pair actions, works out the free space each side will have afterwards,
 * and turns the run counters into summary lines. `Add` takes one pair at a time and keeps running
 * totals: counts, needed, freed and transferred bytes. `Store` then copies those totals into the
 * parameters and computes the final free space. `WriteSummary` turns the counters into
 * right-aligned lines, and `RegisterRunSummary` installs it as the log's summary source.
 */
#include "foundation/RunFigures.h"

#include "foundation/Parameters.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"

#include <QLocale>

namespace {

// The category and contents bits of a pair's flag word.
constexpr quint16 ForwardBit = 0x1;
constexpr quint16 SkipBit = 0x2;
constexpr quint16 DeleteBit = 0x4;
constexpr quint16 BackwardBit = 0x8;
constexpr quint16 ContentsBit = 0x10;

// The default locale supplies the digit grouping: under an English locale 1234 becomes "1,234",
// padded on the left to ten characters.
QString summaryLine(const QString& label, qint32 count)
{
    // "%40s: %10.0n": both right-aligned, never cut; the count with thousands separators.
    return label.rightJustified(40) + QStringLiteral(": ") +
           QLocale().toString(static_cast<qint64>(count)).rightJustified(10);
}

} // namespace

void cRunFigures::Add(const cPairFigures& pair)
{
    // A side that does not exist counts as 0 bytes, whatever size it holds.
    const qint64 src = pair.SrcExists ? pair.SrcSize : 0;
    const qint64 dest = pair.DestExists ? pair.DestSize : 0;
    // In this else-if chain only the first set bit counts, in the order forward, skip, delete,
    // backward; a flag word with none of them changes nothing.
    if (pair.Flags & ForwardBit) {
        ++m_forward;
        ++(pair.DestExists ? m_forwardPair : m_forwardOrphan);
        // This is the destination's net growth: copying 100 bytes over 40 needs 60. An orphan
        // needs the full 100. A smaller source gives a negative need, which is space gained.
        m_neededDest += src - dest;
        if (pair.Flags & ContentsBit)
            m_transferSize += src;
    } else if (pair.Flags & SkipBit) {
        ++m_skip;
        // A pair where neither side exists has DestExists false, so it lands in the orphan-source
        // count.
        if (pair.SrcExists && pair.DestExists)
            ++m_skipPair;
        else if (!pair.DestExists)
            ++m_skipOrphanSrc;
        else
            ++m_skipOrphanDest;
    } else if (pair.Flags & DeleteBit) {
        ++m_delete;
        if (pair.SrcExists && pair.DestExists)
            ++m_deletePair;
        else if (!pair.DestExists)
            ++m_deleteOrphanSrc;
        else
            ++m_deleteOrphanDest;
        // Each existing side frees its own drive: deleting 30 bytes on the source and 50 on the
        // destination frees 30 and 50.
        m_freedSrc += src;
        m_freedDest += dest;
    } else if (pair.Flags & BackwardBit) {
        ++m_backward;
        ++(pair.SrcExists ? m_backwardPair : m_backwardOrphan);
        // This mirrors the forward case, with the source as the side that grows.
        m_neededSrc += dest - src;
        if (pair.Flags & ContentsBit)
            m_transferSize += dest;
    }
}

void cRunFigures::Store(cParameters& p) const
{
    p.ForwardCount = m_forward;
    p.ForwardCountOrphan = m_forwardOrphan;
    p.ForwardCountPair = m_forwardPair;
    p.SkipCount = m_skip;
    p.SkipCountOrphanSrc = m_skipOrphanSrc;
    p.SkipCountOrphanDest = m_skipOrphanDest;
    p.SkipCountPair = m_skipPair;
    p.DeleteCount = m_delete;
    p.DeleteCountOrphanSrc = m_deleteOrphanSrc;
    p.DeleteCountOrphanDest = m_deleteOrphanDest;
    p.DeleteCountPair = m_deletePair;
    p.BackwardCount = m_backward;
    p.BackwardCountOrphan = m_backwardOrphan;
    p.BackwardCountPair = m_backwardPair;
    p.TransferSize = m_transferSize;
    // Example: SrcFree 1000, freed 30+50, needed 60+20 gives 1000 on both sides. DestFree is not
    // read in this branch.
    if (p.SourceEqualsDestination) {
        // One drive: both needs come out of one free space, which gains what either side frees.
        const qint64 available = p.SrcFree + m_freedSrc + m_freedDest;
        const qint64 needed = m_neededSrc + m_neededDest;
        p.SrcFinal = available - needed;
        p.DestFinal = available - needed;
    } else {
        p.SrcFinal = p.SrcFree + m_freedSrc - m_neededSrc;
        p.DestFinal = p.DestFree + m_freedDest - m_neededDest;
    }
    p.SrcString.clear();
    p.DestString.clear();
    p.SrcLacking = false;
    p.DestLacking = false;
}

void WriteSummary(const cParameters& p, QStringList* Lines)
{
    if (!Lines)
        return;
    // The directory row appears when any one of the four creation options is on.
    const bool directories = p.CreateSrcDirs || p.CreateDestDirs || p.CreateAllSrcDirs || p.CreateAllDestDirs;
    const bool emptyDirectories = p.DeleteEmptySrcDirs || p.DeleteEmptyDestDirs;
    const bool properties = p.TransferPermissions || p.TransferOwner || p.TransferDirProperties;
    // The rows are written in table order, and a row whose shown flag is false is left out. The
    // seven rows marked true always appear.
    const struct
    {
        const char* label;
        qint32 count;
        bool shown;
    } rows[] = {
        {"Directory pairs searched", cDirsSearched, true},
        {"File pairs examined", cFilesExamined, true},
        {"Files copied forward", cForward, true},
        {"Files copied backward", cBackward, true},
        {"File pairs skipped", cSkip, true},
        {"Single files deleted", cDelete, true},
        {"Directories created", cCreateDir, directories},
        {"Empty directories deleted", cDeleteDir, emptyDirectories},
        {"File pairs compared successfully", cVerify, p.Verify},
        {"Properties transferred forward", cPropsForward, properties},
        {"Properties transferred backward", cPropsBackward, properties},
        {"Errors not confirmed", cErrorNotConfirmed, p.VerifyErrors},
        {"Automatic retries", cAutoRetry, p.Retry > 0},
        {"Errors", cError, true},
    };
    Lines->append(QStringLiteral("Summary:"));
    for (const auto& row : rows) {
        if (row.shown)
            Lines->append(summaryLine(QLatin1String(row.label), row.count));
    }
}

QString ErrorsSummaryLine()
{
    // This uses the same label and widths as the Errors row, reading cError at the moment of the
    // call.
    return summaryLine(QStringLiteral("Errors"), cError);
}

void RegisterRunSummary()
{
    // The lambda reads the global Parameters each time the log writes a summary, not at
    // registration.
    cLog::setSummary([](QStringList& Lines) { WriteSummary(Parameters, &Lines); });
}
