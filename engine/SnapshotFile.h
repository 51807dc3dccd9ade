#pragma once

#include "engine/SnapshotLookup.h"
#include "foundation/EraseList.h"
#include "foundation/MyStringList.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

// The snapshot file beside a profile ("<profile>.lst"): its lines, read into lists and written
// from them. What the lists mean for a run, and which pairs go into them, is cSnapshot's.
//
// One value a line, the number of blocks, then per block the source directory, the number of
// its keys and the keys, then the same for the destination directory. After the blocks, a line
// "Left different" and the number of its blocks, then per block the source directory, the
// destination directory, the number of keys and the keys of the conflicts a run kept. A reader
// of the blocks alone stops before that record; a file without it was written before the record
// existed. Then a line "Folder identities" and the number of its entries, per entry the source
// directory, its identity, the destination directory and its identity. An identity line holds
// the device and inode ("0 0" when not known), "i" where the file system keeps inode numbers or
// "p" where the folder's place on it counts instead, the file system's own identity ("-" when
// not known) and, after a blank, that place (empty where inodes are kept); a line of device and
// inode alone (an older file) knows neither the file system nor the place. A file without the
// record says nothing about which folders it described. Then a line
// "Agreed states": the number of blocks it holds states for (those of the file's first blocks),
// per block the number of its source keys and one line for each, in their order: the sizes and
// last-write times (Windows file times in UTC) at which the pair's two sides last agreed,
// "size time" where the destination's are the same, "size time size time" where they are not,
// followed by " ~" and the state's marks (1 to 7, cAgreedState::Marks) where it has any, or an
// empty line where the pair has no such state (it is not on both sides). Then the number of
// blocks of states kept for pairs that the blocks do not list on both sides, per block the source
// and the destination directory, the number of pairs, and per pair its state line and its key (a
// kept conflict's state there is the one its sides were kept apart at). A state line may end with
// a kept conflict's change tags (" T" and 16 hex digits), then the fingerprints of the sides not
// yet sure (" S" for the source, " D" for the destination, each with 32 hex digits). Then, where
// the file says it, a line "Recorded at" and the moment the states were recorded. A
// file without the record was written before it existed. Written as
// UTF-8 with a byte-order mark and CR LF, through a temporary file renamed over the name (a link
// that has taken the name is replaced, never written through); read with any byte-order mark, or
// without one as UTF-8 when valid, else Windows-1252 (the older 8-bit form). Reading never trusts
// a count beyond the lines left.

// One directory of one side with the keys of the files that were in it.
class cSnapItem
{
public:
    explicit cSnapItem(const QString& ADirectory) : Directory(ADirectory) {}

    QString Directory;     // relative to its drive, leading and trailing backslash
    TMyStringList FileExt; // the keys (name with extension), unsorted, in file order; they share
                           // the file's text and live no longer than it
};

// One directory pair with the keys of the conflicts that a run kept: pairs it skipped as
// double modifications, left as two different versions or with one side only.
class cLeftItem
{
public:
    cLeftItem(const QString& ASrcDirectory, const QString& ADestDirectory)
        : SrcDirectory(ASrcDirectory), DestDirectory(ADestDirectory)
    {
    }

    QString SrcDirectory, DestDirectory;
    TMyStringList FileExt;
};

// The identities of the folders a snapshot describes, by directory. A directory is looked up by
// its own spelling first: two folders whose names differ only in case are two folders on this
// host, and neither may stand for the other. Where no entry has that spelling, the one entry
// spelled otherwise only in case answers (a side's folder named as the other side spells it);
// where several are, none does.
class FolderIdentities
{
public:
    // Keeps the first identity noted for a directory.
    void note(const QString& directory, const FolderIdentity& identity);
    // The identity recorded for `directory`, or null.
    const FolderIdentity* find(const QString& directory) const;
    bool isEmpty() const { return m_exact.isEmpty(); }
    void clear()
    {
        m_exact.clear();
        m_folded.clear();
    }

private:
    QHash<QString, FolderIdentity> m_exact;
    QHash<QString, std::optional<FolderIdentity>> m_folded; // empty where several spellings fold alike
};

// What a reader hears while it reads the blocks, and whether it is to stop.
class cSnapshotReadProgress
{
public:
    virtual ~cSnapshotReadProgress() = default;
    // The number of blocks the file announces.
    virtual void begin(qint64 blocks) { (void)blocks; }
    // Before each block.
    virtual void beforeBlock() {}
    // After each block, with the number read so far.
    virtual void afterBlock(qint64 read) { (void)read; }
    // Reading ends early (what was read stays, no record is taken).
    virtual bool stopped() const { return false; }
};

// The contents of one snapshot file.
class cSnapshotFile
{
public:
    // Loads the file into the lists (emptied first). Returns 0, the Windows code of the failed
    // read (2 for a missing file), 2003 for an invalid name. A malformed file is no error: what
    // could be read stays.
    [[nodiscard]] quint32 Read(const QString& FileName, cSnapshotReadProgress& progress);
    // Reads the lines of `text`, as Read does with the file's.
    void Parse(QString text, cSnapshotReadProgress& progress);
    // Empties every list.
    void ClearFile();

    cEraseList<cSnapItem> Src;
    cEraseList<cSnapItem> Dest;
    cEraseList<cLeftItem> Left;
    // The identities of the folders the file describes; empty for a file without them.
    FolderIdentities SrcFolders, DestFolders;
    // The file read has no record of the pairs left different: it was written before the
    // record existed.
    bool WithoutRecord = false;
    // The file has the record of the states at which pairs agreed.
    bool KeepsStates = false;
    // That record is damaged (cut, a count that is no number or does not match, a line that is
    // no state or holds a size or a stamp no file can have): the states it lost are unknown,
    // those of the blocks before the damage stay.
    bool StatesDamaged = false;
    // A fingerprint of that record is damaged, or what follows a state's numbers otherwise (its
    // marks, tags and fingerprints out of order, repeated or unreadable), or the moment the record
    // was made (missing beside fingerprints, or ahead of the clock): the states stay, the sides
    // concerned are read again.
    bool PrintsDamaged = false;
    // Whether the file keeps any state of the blocks.
    bool AnyAgreedState() const { return !m_states.empty(); }
    // How many states the blocks keep, known or not: the places StateAt gives lie below it.
    size_t AgreedStateCount() const { return m_states.size(); }
    // The place of the state of the key `key` of the block `block` among the blocks' states, or
    // -1 where it has none.
    qsizetype StateAt(int block, qsizetype key) const;
    // The state at the place `at` (StateAt).
    cAgreedState AgreedState(qsizetype at) const;
    // The state of the key `key` of the block `block`, where it has one.
    std::optional<cAgreedState> StateOf(int block, qsizetype key) const
    {
        const qsizetype at = StateAt(block, key);
        return at < 0 ? std::nullopt : std::optional<cAgreedState>(AgreedState(at));
    }
    // The states of the record kept for pairs that the blocks do not list on both sides.
    struct KeptState
    {
        QString SrcDirectory, DestDirectory, FileExt;
        cAgreedState State;
    };
    std::vector<KeptState> KeptStates;
    // The moment the run that wrote the file recorded its states (a Windows file time in UTC, by
    // this computer's clock); 0 where the file does not say.
    quint64 RecordedAt = 0;

private:
    void readStates(QStringView record, const cSnapshotReadProgress& progress);
    void forgetStates();

    // The text of the file last read: the keys of the lists are views into it.
    QString m_text;
    // The blocks' states, block after block: one for each key of the block's `Src` item (unknown
    // where the pair was not on both sides). Nearly every pair has one, so each is kept small: a
    // destination's size and time that differ from the source's, and the few fingerprints and
    // change tags, are kept apart.
    struct StoredState
    {
        qint64 SrcSize = 0;
        quint64 SrcTime = 0;
        qint32 dest = -1;        // the place of the destination's size and time in m_stateDests, -1: the source's
        quint32 extras : 29 = 0; // the place of its fingerprints and tags in m_stateExtras plus one, 0: none
        quint32 Marks : 3 = 0;
    };
    static_assert(sizeof(StoredState) == 24);
    struct StateExtras
    {
        cFingerprint SrcPrint, DestPrint;
        quint32 SrcTag = 0, DestTag = 0;
    };
    void addAgreedState(const cAgreedState& state);
    std::vector<StoredState> m_states;
    std::vector<StateExtras> m_stateExtras;
    std::vector<std::pair<qint64, quint64>> m_stateDests;
    // Where each block's states begin in m_states, and how many it has (0 where its number
    // did not match its keys, or a line of it is no state).
    struct StateBlock
    {
        qsizetype start, count;
        bool damaged = false; // a line of it is no state
    };
    std::vector<StateBlock> m_stateBlocks;
    // The number of blocks the record says it holds states for.
    qint64 m_stateBlocksSaid = 0;
};

namespace SnapshotFile {

// The program's own code for an invalid name in a snapshot's file name, in place of the system's.
quint32 mapInvalidName(quint32 code);

// "A" to "Z" folded, as MySameText compares.
QString foldedText(QString text);
// The text that tells a directory pair apart: directory names hold no line break.
QString directoryPair(const QString& SrcDirectory, const QString& DestDirectory);
// The text that tells a pair of a directory pair apart, folded.
QString conflictKey(const QString& SrcDirectory, const QString& DestDirectory, const QString& key);

// The record of the kept conflicts as it is written: one block per directory pair, in the order
// its first conflict came, each conflict once (compared as MySameText compares).
class LeftRecord
{
public:
    bool contains(const QString& SrcDirectory, const QString& DestDirectory, const QString& key) const;
    void add(const QString& SrcDirectory, const QString& DestDirectory, const QString& key);

private:
    friend class Writer;
    struct Block
    {
        QString SrcDirectory, DestDirectory;
        std::vector<QString> keys;
    };
    std::vector<Block> m_blocks;
    QHash<QString, int> m_blockOf;
    QSet<QString> m_added;
};

// A key written in two pieces (a pair's name and extension), without joining them first.
struct KeyPieces
{
    QStringView name, ext;
};

// The text of a snapshot file, made in place in the order of the file: the blocks, then the
// record of kept conflicts, then the folders' identities.
class Writer
{
public:
    // `room`: about how many characters the blocks will take. With `agreedStatePairs` the file
    // keeps the record of the states at which pairs agreed, with room for about that many.
    explicit Writer(qsizetype room, std::optional<qsizetype> agreedStatePairs = std::nullopt);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // `states`, where the file keeps the record: one for each of `srcKeys`, unknown where none.
    void addBlock(const QString& SrcDirectory, const std::vector<KeyPieces>& srcKeys, const QString& DestDirectory,
                  const std::vector<KeyPieces>& destKeys, const std::vector<cAgreedState>& states = {});
    // A state kept for a pair that the blocks do not list on both sides, where the file keeps the
    // record.
    void addKeptState(const QString& SrcDirectory, const QString& DestDirectory, const QString& key,
                      const cAgreedState& state);
    void setRecord(const LeftRecord& record);
    // The moment the states are recorded, written after them where the file keeps them.
    void setRecordedAt(quint64 moment) { m_recordedAt = moment; }
    // The record of the folders' identities, with room for about `entries` of them; a file whose
    // writer never begins it has no such record.
    void beginIdentities(qsizetype entries);
    void addIdentities(const QString& SrcDirectory, const FolderIdentity& src, const QString& DestDirectory,
                       const FolderIdentity& dest);
    // The whole text; the writer is done with it.
    QString take();
    // The same as UTF-8 with a byte-order mark, the form the file is written in, made piece by
    // piece without the whole text.
    QByteArray takeUtf8();

private:
    class Text;
    // Calls `put` with each piece of the text in order, letting each go once put.
    template <class Put>
    void eachPiece(Put put);
    // About how many characters the text takes.
    qsizetype length() const;

    std::unique_ptr<Text> m_blocks, m_record, m_identities, m_states;
    qint64 m_blockCount = 0;
    qint64 m_identityCount = 0;
    quint64 m_recordedAt = 0;
    std::vector<cSnapshotFile::KeptState> m_kept;
};

// Writes the text as the file `FileName`: a new file renamed over the name, replacing a
// read-only old file too, and a link that has taken the name rather than the file it points to.
// Returns 0 or the Windows code of the failure; the old file then stays as it was. A failure to
// flush the folder after the new file took the name goes to `folderFlushCode`.
[[nodiscard]] quint32 save(const QString& FileName, const QString& text, quint32* folderFlushCode = nullptr);
// The same with the bytes of the file (UTF-8 with its byte-order mark, see Writer::takeUtf8).
[[nodiscard]] quint32 saveUtf8(const QString& FileName, const QByteArray& bytes, quint32* folderFlushCode = nullptr);

} // namespace SnapshotFile
