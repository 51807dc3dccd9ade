#pragma once

#include "foundation/EraseList.h"

#include <QString>
#include <QtGlobal>

struct FindRecord;

// The data model of a run: every file the scan keeps becomes a file pair (`cCandidate`), the
// sorted pairs are grouped into folders (`cFolder`), and the preview and the copy loop work on
// the two global lists `Candidates` and `Folders`, which the run creates and frees.

// One side of a file pair as the scan found it. Plain value; the pair owns its copies.
// A side whose last-write time has 0 in its upper 32 bits does not exist (all fields 0).
class cFileInfo
{
public:
    cFileInfo() = default;
    explicit cFileInfo(const FindRecord& wfd) { Fill(wfd); }

    void Clear() { *this = cFileInfo(); }
    // Attributes and size of the record; the last-write time converted to local file time
    // (the offset in force now) unless the profile's UseUTC is set.
    void Fill(const FindRecord& wfd);
    // The one existence test of the program.
    bool Exists() const { return (LastWriteTime >> 32) != 0; }
    // LastWriteTime as a date-time, for display: its calendar fields to the millisecond, no
    // zone conversion (a missing side gives 1 January 1601). Derived, not stored: a pair is
    // kept for every file of a run.
    double Stamp() const;

    quint32 Attributes = 0;
    quint32 ChangeTag = 0;     // FindRecord::changeTag (change time and identity); 0 when not known
                               // (fills the padding)
    quint64 LastWriteTime = 0; // Windows file time, local (or UTC with UseUTC)
    qint64 Size = 0;
};

// The common base of the preview's two kinds of rows; `ID` tells them apart.
class cGeneric
{
public:
    QChar ID;

protected:
    explicit cGeneric(QChar AnID) : ID(AnID) {}
    ~cGeneric() = default;
};

// The flag word of a pair. The low four bits are its category: exactly one is set.
enum cCandidateFlag : quint16
{
    cfForward = 0x0001,
    cfSkip = 0x0002,
    cfDelete = 0x0004,
    cfBackward = 0x0008,
    cfContents = 0x0010,
    cfSizeDifference = 0x0020,
    cfDoubleModification = 0x0040,
    cfDifferentProperties = 0x0080,
    cfPathTooLong = 0x0100,
    cfVerify = 0x0200,
    cfDone = 0x0400,
    // The two sides' names differ only in case: a copy onto the destination replaces the
    // entry there under its own name.
    cfCaseFolded = 0x0800,
    // A synchronisation sends the side that changed since the two sides last agreed against
    // the order of their stamps (a file put back from an older copy): that side is the newer
    // version of the pair.
    cfChangedSide = 0x1000,
};
constexpr quint16 cfCategory = cfForward | cfSkip | cfDelete | cfBackward;

// One file pair. Created by the scan (and the preview's renaming); owned by `Candidates`.
class cCandidate : public cGeneric
{
public:
    // `Size` and `Stamp` come from the side the category reads: forward the source, skip and
    // delete the source when it exists else the destination, backward the destination.
    cCandidate(qint32 AnIndex, const QString& AFilen, const QString& AnExt, const cFileInfo& ASrcFileInfo,
               const cFileInfo& ADestFileInfo, quint16 AFlags);

    // Pairs are made by the hundred thousand and freed together: they come from blocks of
    // their own, without the allocator's header and rounding per pair. Any thread.
    static void* operator new(size_t size);
    static void operator delete(void* pair, size_t size) noexcept;

    // Flags first: it fills the room after `ID`, which keeps a pair at 120 bytes (a 128-byte
    // block of memory instead of 144, for every pair of a run).
    quint16 Flags;
    qint32 Index;  // position in Parameters.SrcDirectories and DestDirectories
    QString Filen; // the key without its extension
    QString Ext;   // the extension with its dot; "." for a name without one
    qint64 Size = 0;
    quint64 Stamp = 0; // Windows file time of the side the category reads
    cFileInfo SrcFileInfo;
    cFileInfo DestFileInfo;
};
static_assert(sizeof(void*) != 8 || sizeof(cCandidate) == 120);

// A run of consecutive pairs of the sorted list; made by `MakeFolders`, owned by `Folders`.
class cFolder : public cGeneric
{
public:
    cFolder(const QString& ATitle, qint32 AFirst, bool AnOpen, qint32 ADirectoryIndex)
        : cGeneric(QLatin1Char('F')), Title(ATitle), First(AFirst), Open(AnOpen), DirectoryIndex(ADirectoryIndex)
    {
    }

    QString Title;
    qint32 First;
    qint32 Last = 0;
    quint16 Flags = 0;
    bool Open;
    qint32 DirectoryIndex; // grouping by directory: the pairs' index, else -1
    qint32 ForwardCount = 0;
    qint32 SkipCount = 0;
    qint32 DeleteCount = 0;
    qint32 BackwardCount = 0;
};

// The run's lists; empty between runs.
extern cEraseList<cCandidate> Candidates;
extern cEraseList<cFolder> Folders;

// The order of the pair list under Parameters.ThisSortMode and ThisReverseOrder: negative when
// `Item1` sorts first. Texts compare by the user locale, ignoring case.
qint32 CandidatesCompare(const cCandidate* Item1, const cCandidate* Item2);
// Sorts `Candidates` in the order of `CandidatesCompare`, with the collation keys of every
// text computed once instead of at each comparison.
void SortCandidates();
// Cuts the sorted `Candidates` into `Folders` by Parameters.ThisSortMode.
void MakeFolders();
// Recounts the categories of every folder.
void CalculateFolders();
// Whether any pair copies contents (forward or backward with cfContents).
bool HasCopiesToDo();
