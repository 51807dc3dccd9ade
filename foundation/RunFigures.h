#pragma once

#include <QStringList>
#include <QtGlobal>

class cParameters;

// The figures of a run: the counts of its planned actions with the space each side will have
// afterwards (`Calculate`), and the summary of its counters (`WriteSummary`).

// One file pair as the figures read it: its flag word (exactly one of forward 0x1, skip 0x2,
// delete 0x4, backward 0x8; contents 0x10) and its two sides. A side exists when the upper 32
// bits of its last-write time are not 0 (`SideExists`).
struct cPairFigures
{
    quint16 Flags = 0;
    bool SrcExists = false;
    qint64 SrcSize = 0;
    bool DestExists = false;
    qint64 DestSize = 0;
};

inline bool SideExists(quint64 LastWriteTime)
{
    return (LastWriteTime >> 32) != 0;
}

// Gathers the figures pair by pair; `Store` writes them into the settings object.
class cRunFigures
{
public:
    void Add(const cPairFigures& pair);
    // Sets the fourteen counts, `TransferSize`, `SrcFinal` and `DestFinal` (from `SrcFree`,
    // `DestFree` and `SourceEqualsDestination`), and clears `SrcString`, `DestString`,
    // `SrcLacking` and `DestLacking`.
    void Store(cParameters& p) const;

private:
    qint32 m_forward = 0, m_forwardOrphan = 0, m_forwardPair = 0;
    qint32 m_skip = 0, m_skipOrphanSrc = 0, m_skipOrphanDest = 0, m_skipPair = 0;
    qint32 m_delete = 0, m_deleteOrphanSrc = 0, m_deleteOrphanDest = 0, m_deletePair = 0;
    qint32 m_backward = 0, m_backwardOrphan = 0, m_backwardPair = 0;
    qint64 m_transferSize = 0;
    qint64 m_neededSrc = 0, m_neededDest = 0, m_freedSrc = 0, m_freedDest = 0;
};

// Recomputes the run figures of `p` over the pair list `Pairs` (the run's `Candidates`, or any
// range); `figuresOf` turns one element into its `cPairFigures`. The pair model lives in the
// engine, which depends on this library, hence the template.
template <class PairList, class FiguresOf>
void Calculate(cParameters& p, const PairList& Pairs, FiguresOf figuresOf)
{
    cRunFigures figures;
    for (const auto& pair : Pairs)
        figures.Add(figuresOf(pair));
    figures.Store(p);
}

// Appends the summary of the run counters to `Lines`: "Summary:", then one line per counter
// ("%40s: %10.0n"); the counters of options the profile does not use are left out. Nothing
// happens without a list.
void WriteSummary(const cParameters& p, QStringList* Lines);
// The summary's line of the run's errors, as `WriteSummary` writes it, with `cError` as it is now.
QString ErrorsSummaryLine();

// Makes the log's entry "SUMMARY" write the summary of `Parameters`. Called once at start-up.
void RegisterRunSummary();
