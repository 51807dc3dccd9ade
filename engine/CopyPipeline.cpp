#include "engine/CopyPipeline.h"

#include "engine/AES.h"
#include "engine/FileStreams.h"
#include "engine/KeyAcquisition.h"
#include "engine/ZlibStreams.h"
#include "foundation/FileServices.h"
#include "foundation/Parameters.h"
#include "foundation/Problems.h"
#include "foundation/RunFileServices.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/UserInterface.h"
#include "platform/DosAttrib.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"
#include "platform/TempFolder.h"
#include "platform/WinError.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace {

CopyProgress* g_progress = nullptr;

// ERROR_BAD_PATHNAME and ERROR_INVALID_NAME: the stage codes of a safe copy without a Windows code.
constexpr quint32 BadPathname = 161;

// One buffer for all copies. A copy started from within another one (an event handled while the
// outer copy pumps events) gets a buffer of its own.
class SharedBuffer
{
public:
    SharedBuffer(std::unique_ptr<char[]>& shared, bool& busy, qint64 size) : m_busy(busy)
    {
        if (busy) {
            m_own.reset(new char[static_cast<size_t>(size)]);
            m_data = m_own.get();
            m_owner = false;
            return;
        }
        if (!shared)
            shared.reset(new char[static_cast<size_t>(size)]);
        busy = true;
        m_data = shared.get();
    }
    ~SharedBuffer()
    {
        if (m_owner)
            m_busy = false;
    }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;
    char* data() const { return m_data; }

private:
    bool& m_busy;
    bool m_owner = true;
    std::unique_ptr<char[]> m_own;
    char* m_data = nullptr;
};

std::unique_ptr<char[]> g_copyBuffer;
bool g_copyBufferBusy = false;
std::unique_ptr<char[]> g_compareBuffer; // both pieces, one after the other
bool g_compareBufferBusy = false;

bool stopRequested()
{
    return fStop || fInterruption;
}

quint32 staged(bool safe, quint32 stage, quint32 code)
{
    if (!safe)
        return code;
    return stage + (code ? code : (stage == CopyReplaceStage ? BadPathname : WinError::InvalidName));
}

bool isOwnFailure(quint32 code)
{
    return code == CompressionFailed || code == DecompressionFailed || code == StreamFailed;
}

// Builds the chain for the mode, copies, and finishes every stage. Returns the result code and,
// for the pipeline's own failures, their text in `message`.
// `Worker`: on a worker thread, which touches nothing of the run: no progress, no events, no
// stop, and a buffer of its own.
// `Limit` (>= 0): the source is known to hold that many bytes; more ends the copy with
// GrownSinceListed before anything of it is shown.
constexpr quint32 GrownSinceListed = 0xFFFF0001u;

// The ends of a chain that also take the fingerprints of the bytes passing them, where asked.
class PrintingSink : public FileSink
{
public:
    PrintingSink(HostFile& file, FingerprintStream* print) : FileSink(file), m_print(print) {}
    [[nodiscard]] quint32 write(const char* data, qint64 count) override
    {
        const quint32 rc = FileSink::write(data, count);
        if (rc == 0 && m_print)
            m_print->add(data, count);
        return rc;
    }

private:
    FingerprintStream* m_print;
};

class PrintingSource : public FileSource
{
public:
    PrintingSource(HostFile& file, FingerprintStream* print) : FileSource(file), m_print(print) {}
    [[nodiscard]] quint32 read(char* data, qint64 capacity, qint64& count) override
    {
        const quint32 rc = FileSource::read(data, capacity, count);
        if (rc == 0 && m_print)
            m_print->add(data, count);
        return rc;
    }

private:
    FingerprintStream* m_print;
};

// `sourcePrint`, `targetPrint`: where given, they take the bytes read from the source file and
// written to the target file. A header rewritten at the end leaves `targetPrint` unusable: the
// target's print is then dropped (`targetPrintLost`).
quint32 runChain(HostFile& source, HostFile& target, qint64& Size, int zip, int crypt, const QByteArray& Key,
                 qint32 KeySize, bool ShowProgress, bool FixSize, bool Worker, qint64 Limit, QString& message,
                 FingerprintStream* sourcePrint = nullptr, FingerprintStream* targetPrint = nullptr,
                 bool* targetPrintLost = nullptr)
{
    PrintingSink fileSink(target, targetPrint);
    PrintingSource fileSource(source, sourcePrint);
    WriteSink* writeEnd = &fileSink;
    ReadSource* readEnd = &fileSource;
    std::optional<TEncryptStream> encryptor;
    std::optional<TCompressStream> compressor;
    std::optional<TDecryptStream> decryptor;
    std::optional<TDecompressStream> decompressor;

    char header[ZlibHeaderSize];
    qint64 headerSize = 0;
    if (zip == 1) {
        // The size the header says; rewritten at the end only where the source's differs.
        headerSize = Size;
        WriteZlibHeader(header, Size);
        if (const quint32 rc = target.write(header, ZlibHeaderSize))
            return rc;
        if (targetPrint)
            targetPrint->add(header, ZlibHeaderSize);
    } else if (zip == 2) {
        qint64 got = 0;
        if (const quint32 rc = source.read(header, ZlibHeaderSize, got))
            return rc;
        if (sourcePrint)
            sourcePrint->add(header, got);
        if (got < ZlibHeaderSize) {
            message = QStringLiteral("The file is shorter than the header of a compressed file");
            return StreamFailed;
        }
        headerSize = ReadZlibHeaderSize(header);
        Size = headerSize;
    }
    if (crypt != 0) {
        if (KeySize <= 0 || Key.size() * 8 < KeySize) {
            message = QStringLiteral("Invalid key size");
            return StreamFailed;
        }
        if (crypt == 1) {
            encryptor.emplace(*writeEnd, Key.constData(), static_cast<quint32>(KeySize));
            writeEnd = &*encryptor;
        } else {
            decryptor.emplace(*readEnd, Key.constData(), static_cast<quint32>(KeySize));
            readEnd = &*decryptor;
        }
    }
    if (zip == 1) {
        compressor.emplace(*writeEnd);
        writeEnd = &*compressor;
    } else if (zip == 2) {
        decompressor.emplace(*readEnd);
        readEnd = &*decompressor;
    }

    std::optional<SharedBuffer> shared;
    char* data = nullptr;
    const auto buffer = [&] {
        if (!data) {
            if (Worker) {
                // One buffer per thread for all its copies, not a block of 1 MiB taken and
                // given back for every small file (a copy between two file systems).
                thread_local std::unique_ptr<char[]> workerBuffer;
                if (!workerBuffer)
                    workerBuffer.reset(new char[static_cast<size_t>(CopyBlockSize)]);
                data = workerBuffer.get();
            } else {
                shared.emplace(g_copyBuffer, g_copyBufferBusy, CopyBlockSize);
                data = shared->data();
            }
        }
        return data;
    };
    qint64 totalRead = 0;
    qint64 totalWritten = 0;
    quint32 rc = 0;
    // A plain copy lets the kernel move the data where it can (no copy through the process, and
    // file systems that share extents copy almost nothing); pieces stay the same size, so
    // progress and stop work as for any copy.
    bool inKernel = zip == 0 && crypt == 0 && !sourcePrint && !targetPrint;
    // A plain copy of a file with holes keeps them, as cp does: a hole is passed over on both
    // sides as a piece of its own, and the data between holes is copied in pieces that end at
    // the next hole. Compressed and encrypted copies hold every byte.
    bool holes = zip == 0 && crypt == 0 && source.mayHaveHoles();
    bool anyHole = false;
    qint64 dataLeft = 0; // bytes of data before the next hole
    for (;;) {
        qint64 count = 0;
        qint64 piece = CopyBlockSize;
        if (holes && dataLeft == 0) {
            rc = source.skipHole(target, count, dataLeft);
            if (rc == WinError::NotSupported) {
                holes = false;
                rc = 0;
            } else if (rc) {
                break;
            }
        }
        if (holes)
            piece = std::min(piece, dataLeft);
        const bool hole = count > 0;
        if (hole) {
            anyHole = true;
            totalRead += count;
            for (FingerprintStream* print : {sourcePrint, targetPrint})
                if (print)
                    print->addZeros(count);
        } else if (inKernel) {
            rc = target.copyFrom(source, piece, count);
            if (rc == WinError::NotSupported) {
                inKernel = false; // both files stand where the kernel left them: go on by hand
                continue;
            }
            if (rc)
                break;
            totalRead += count;
            if (count == 0)
                break;
        } else {
            rc = readEnd->read(buffer(), piece, count);
            if (rc) {
                message = readEnd->errorMessage();
                break;
            }
            if (count < 0) {
                rc = CopyNegativeRead;
                break;
            }
            if (count == 0)
                break;
            totalRead += count;
            rc = writeEnd->write(buffer(), count);
            if (rc) {
                message = writeEnd->errorMessage();
                break;
            }
        }
        if (holes && !hole)
            dataLeft -= count;
        totalWritten += count;
        if (totalWritten != totalRead) {
            rc = CopyTotalMismatch;
            break;
        }
        if (Limit >= 0 && totalRead > Limit) {
            rc = GrownSinceListed;
            break;
        }
        if (Worker) {
            // A worker copies one piece: a file that has grown since the scan is left to the
            // loop, which shows its progress and can stop it.
            if (totalRead > CopyBlockSize) {
                rc = CopyStopped;
                break;
            }
            continue;
        }
        if (ShowProgress && g_progress)
            g_progress->ShowProgress(totalRead, count);
        UserInterface::pumpEvents();
        if (stopRequested()) {
            rc = CopyStopped;
            break;
        }
    }
    // A hole at the end has no data that would give the copy its length.
    if (!rc && anyHole)
        rc = target.setSize(totalRead);
    Size = totalRead;
    if (rc)
        return rc;

    // The end of the compressed stream and the cipher's last block are data like any other: a
    // failure to write them is a failed copy.
    for (WriteSink* stage : {static_cast<WriteSink*>(compressor ? &*compressor : nullptr),
                             static_cast<WriteSink*>(encryptor ? &*encryptor : nullptr)}) {
        if (!stage)
            continue;
        if ((rc = stage->finish())) {
            message = stage->errorMessage();
            return rc;
        }
    }
    if (zip == 1 && FixSize && totalRead != headerSize) {
        // The source changed size since it was measured: the header holds what was compressed.
        WriteZlibHeader(header, totalRead);
        if ((rc = target.seek(2)) || (rc = target.write(header + 2, ZlibHeaderSize - 2)))
            return rc;
        if (targetPrintLost)
            *targetPrintLost = true;
    }
    if (zip == 2 && totalRead != headerSize) {
        message = QStringLiteral("The size of the decompressed data (%1 bytes) differs from the size in the header "
                                 "(%2 bytes)")
                      .arg(totalRead)
                      .arg(headerSize);
        return DecompressionFailed;
    }
    return 0;
}

} // namespace

void SetCopyProgress(CopyProgress* progress)
{
    g_progress = progress;
}

namespace {

// One try of a copy into a new temporary file in `folder`. The source's size, last write and
// change times are taken when it is opened, before the first read, and again after the last
// one: a difference means the copy holds parts of two versions, and it ends with
// `sourceChanged` set (no temporary file is left). Only an unchanged copy gets the source's
// times, which therefore always belong to the contents.
quint32 copyOnce(const QString& SourceFilePath, const QString& folder, const QString& name, qint64& Size, int zip,
                 int crypt, const QByteArray& Key, qint32 KeySize, bool CopySafely, bool ShowProgress, bool FixSize,
                 CopyFinish* Finish, bool Worker, bool useKnown, const QString& stageFolder, HostFile& target,
                 QString& tempPath, QString& message, bool& sourceChanged, bool& knownDiffered)
{
    sourceChanged = false;
    knownDiffered = false;
    quint32 rc = WinError::NotSupported;
    if (Finish && Finish->NewTarget)
        rc = target.createUnnamed(stageFolder.isEmpty() ? folder : stageFolder);
    // Away from the target's folder only a file without a name is made: whatever stands in the
    // way is left to the copy made in the target's folder, with its own result.
    if (!stageFolder.isEmpty() && (rc != 0 || !Finish || !Finish->NewTarget))
        return CopyStopped;
    if (rc == WinError::NotSupported)
        rc = target.createTemporary(folder, tempPath);
    if (rc) {
        if (CopySafely && (rc == WinError::PathNotFound || rc == WinError::FileNotFound))
            return CopyTempStage + BadPathname;
        return staged(CopySafely, CopyTempStage, rc);
    }

    try {
        HostFile source;
        rc = useKnown ? source.openReadKnown(SourceFilePath, Finish->KnownSize, Finish->KnownChangeTag)
                      : source.openRead(SourceFilePath);
        if (!rc && Size > CopyBlockSize)
            source.adviseSequential();
        // A plain copy stores the bytes it reads: one fingerprint serves both files.
        std::optional<FingerprintStream> sourcePrint, targetPrint;
        bool targetPrintLost = false;
        if (Finish && Finish->WantPrints) {
            sourcePrint.emplace();
            if (zip != 0 || crypt != 0)
                targetPrint.emplace();
        }
        if (!rc)
            rc = runChain(source, target, Size, zip, crypt, Key, KeySize, ShowProgress, FixSize, Worker,
                          useKnown ? Finish->KnownSize : -1, message, sourcePrint ? &*sourcePrint : nullptr,
                          targetPrint ? &*targetPrint : nullptr, &targetPrintLost);
        if (!rc && sourcePrint) {
            Finish->SourcePrint = sourcePrint->result();
            Finish->CopyPrint =
                targetPrint ? (targetPrintLost ? cFingerprint() : targetPrint->result()) : Finish->SourcePrint;
        }
        if (rc == GrownSinceListed) {
            // Changed since the scan: copied again, the usual way.
            sourceChanged = knownDiffered = true;
            rc = StreamFailed;
        }
        if (!rc)
            rc = source.changedSinceOpen(sourceChanged);
        if (!rc && sourceChanged) {
            knownDiffered = source.knownFactsUsed();
            rc = StreamFailed;
            message = QStringLiteral("The file changed while it was being copied; the copy was discarded");
        }
        // The times go on after the last write; the flush, the close and the rename keep them.
        if (!rc && Finish) {
            Finish->StampCode = target.copyTimesFrom(source);
            Finish->LastAccessTime = source.lastAccessTime();
            Finish->LastWriteTime = source.lastWriteTime();
            Finish->SourceSize = source.sizeWhenOpened();
        }
        // A new file's mode, as cp gives it: the source's, limited by the umask. Until now it was
        // private to its owner.
        if (!rc) {
            const bool attributes = Finish && Finish->SetAttributes;
            quint32 wanted = attributes ? Finish->Attributes : 0;
            if (attributes && Finish->ReadDosBits) {
                constexpr quint32 DosBits = FileAttribute::Archive | FileAttribute::System;
                wanted = (wanted & ~DosBits) | source.dosBits();
                Finish->Attributes = wanted;
            }
            const quint32 modeRc =
                target.setNewFileMode(source.permissions(), attributes, wanted, name.startsWith(QLatin1Char('.')));
            if (attributes)
                Finish->AttributesCode = modeRc;
        }
        if (!rc && CopySafely)
            rc = target.flush();
        // The stamp as the new file's file system keeps it, once the file is complete: the
        // rename or link that gives it its name leaves it as it is.
        if (!rc && Finish && Finish->WantState && Finish->StampCode == 0 &&
            target.currentFacts(Finish->CopySize, Finish->CopyWriteTime) != 0)
            Finish->CopyWriteTime = 0;
        (void)source.close(); // a file only read: nothing to lose when its close fails
    } catch (const std::exception& e) {
        rc = StreamFailed;
        message = QString::fromUtf8(e.what());
    }
    return rc;
}

// A copy up to its complete temporary file: everything of MyCopyFile but the replacing. On a
// failure the temporary file is gone; `message` holds the text of the pipeline's own failures.
// A source that changed during the copy is copied once more; a second change fails the copy.
// On success the temporary file is handed over in `Keep`, still open (and a named one locked):
// commitTemporary closes it and puts it in the target's place.
quint32 copyToTemporary(const QString& SourceFilePath, const QString& DestFilePath, qint64& Size, int zip, int crypt,
                        const QByteArray& Key, qint32 KeySize, bool CopySafely, bool ShowProgress, bool FixSize,
                        CopyFinish* Finish, bool Worker, QString& tempPath, QString& message, HostFile& Keep,
                        const QString& stageFolder = QString())
{
    if (Finish) {
        Finish->StampCode = 1;
        Finish->AttributesCode = 1;
        Finish->LastAccessTime = Finish->LastWriteTime = 0;
        Finish->CopyWriteTime = 0;
        Finish->SourcePrint = Finish->CopyPrint = cFingerprint();
    }
    const qsizetype slash = DestFilePath.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return staged(CopySafely, CopyTempStage, CopySafely ? BadPathname : WinError::PathNotFound);
    const QString folder = DestFilePath.left(slash + 1);
    const QString name = DestFilePath.mid(slash + 1);
    const qint64 expected = Size;

    quint32 rc = 0;
    // The scan's facts stand for those of the opening on the first try of a plain copy; when
    // they differ at the end (the file changed since the scan, or during the copy), that try
    // does not count.
    bool useKnown = Finish && Finish->KnownChangeTag != 0 && Finish->KnownSize == expected && zip == 0 && crypt == 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        HostFile target;
        bool sourceChanged = false;
        bool knownDiffered = false;
        Size = expected;
        message.clear();
        tempPath.clear();
        rc = copyOnce(SourceFilePath, folder, name, Size, zip, crypt, Key, KeySize, CopySafely, ShowProgress, FixSize,
                      Finish, Worker, useKnown, stageFolder, target, tempPath, message, sourceChanged, knownDiffered);
        if (knownDiffered)
            --attempt;
        useKnown = false;
        // A source saved since the scan bears a stamp of this run's time: the state the copy
        // leaves will mark it not yet sure, whatever the scan's stamp foretold.
        if (sourceChanged && Finish && Finish->WantState)
            Finish->WantPrints = true;
        if (!rc) {
            Keep = std::move(target);
            return 0;
        }
        (void)target.close(); // the copy failed already
        if (isOwnFailure(rc) && message.isEmpty())
            message = QStringLiteral("Unknown failure");
        if (!tempPath.isEmpty())
            (void)FileSystem::deleteFile(tempPath);
        tempPath.clear();
        if (!sourceChanged || (!Worker && stopRequested()))
            break;
    }
    return rc;
}

// The old file goes only now, in one step with the new one taking its place; the recycle bin
// keeps it when the profile asks for that.
// A new target (`NewTarget`) is never replaced: the temporary file only takes a name that is
// free (FileExists otherwise).
quint32 replaceByTemporary(const QString& tempPath, const QString& DestFilePath, bool CopySafely, bool NewTarget)
{
    if (NewTarget) {
        const quint32 rc = FileSystem::moveFile(tempPath, DestFilePath);
        if (rc)
            (void)FileSystem::deleteFile(tempPath);
        return rc ? staged(CopySafely, CopyReplaceStage, rc) : 0;
    }
    bool recycled = false;
    quint32 rc = 0;
    // Only the file of exactly this name is the old one: a twin whose name differs only in
    // case (which this host allows) is another file and stays where it is.
    if (CopySafely && Parameters.Recycle && FileSystem::fileExistsExactly(DestFilePath)) {
        rc = RecycleFile(DestFilePath);
        if (rc && rc != WinError::FileNotFound) {
            (void)FileSystem::deleteFile(tempPath);
            return CopyReplaceStage + rc;
        }
        recycled = rc == 0;
    }
    rc = FileSystem::replaceFile(tempPath, DestFilePath);
    if (rc) {
        // With the old file in the recycle bin the new one stays in the temporary file, the only
        // copy of the current contents at the destination.
        if (!recycled)
            (void)FileSystem::deleteFile(tempPath);
        return staged(CopySafely, CopyReplaceStage, rc);
    }
    return 0;
}

// Whether the target was written to since the scan listed it (the user saved it while the
// preview was open, say): replacing it would lose what nobody compared. A compressed target is
// listed with the size of its contents, so only its time counts.
bool targetChanged(const QString& DestFilePath, const CopyFinish* Finish, int zip)
{
    return Finish && !Finish->NewTarget &&
           ChangedSinceListed(DestFilePath, Finish->TargetWriteTime, Finish->TargetSize, zip != 1,
                              Finish->TargetChangeTag);
}

// Closes a complete temporary file and puts it in the target's place: a file without a name
// is linked to the target's name (never over a file), a named one replaces the target.
// With `crossDevice`, a file without a name made in another folder than the target's that
// cannot be linked there, as that lies on another file system, sets it and ends in CopyStopped.
quint32 commitTemporary(HostFile& file, QString& tempPath, const QString& DestFilePath, bool CopySafely, bool NewTarget,
                        bool* crossDevice = nullptr)
{
    if (file.isUnnamed()) {
        const quint32 rc = file.linkTo(DestFilePath);
        if (rc) {
            (void)file.close(); // the file goes with its descriptor
            if (crossDevice && rc == WinError::NotSameDevice) {
                *crossDevice = true;
                return CopyStopped;
            }
            return staged(CopySafely, CopyReplaceStage, rc);
        }
        if (const quint32 closeRc = file.close()) {
            // The name was made by this copy an instant ago and replaced nothing.
            (void)FileSystem::deleteFile(DestFilePath);
            return closeRc;
        }
        return 0;
    }
    file.unmarkTemporary();
    if (const quint32 closeRc = file.close()) {
        if (!tempPath.isEmpty())
            (void)FileSystem::deleteFile(tempPath);
        tempPath.clear();
        return closeRc;
    }
    const quint32 rc = replaceByTemporary(tempPath, DestFilePath, CopySafely, NewTarget);
    tempPath.clear();
    return rc;
}

// The copy is dropped: its target changed since the scan.
quint32 discardForChangedTarget(HostFile& file, QString& tempPath)
{
    (void)file.close();
    if (!tempPath.isEmpty())
        (void)FileSystem::deleteFile(tempPath);
    tempPath.clear();
    DirErrorMessage = QStringLiteral("The target changed since it was listed, so it was not replaced");
    return StreamFailed;
}

} // namespace

quint32 MyCopyFile(const QString& SourceFilePath, const QString& DestFilePath, qint64& Size, qint32 Zip, qint32 Crypt,
                   const QByteArray& Key, qint32 KeySize, bool CopySafely, bool ShowProgress, bool FixSize,
                   CopyFinish* Finish)
{
    // The six modes; any other combination copies plainly.
    const int zip = (Zip == 1 || Zip == 2) && (Crypt == 0 || Crypt == Zip) ? Zip : 0;
    const int crypt = (Crypt == 1 || Crypt == 2) && (Zip == 0 || Zip == Crypt) ? Crypt : 0;
    QString tempPath, message;
    HostFile file;
    const quint32 rc = copyToTemporary(SourceFilePath, DestFilePath, Size, zip, crypt, Key, KeySize, CopySafely,
                                       ShowProgress, FixSize, Finish, false, tempPath, message, file);
    if (rc) {
        if (isOwnFailure(rc))
            DirErrorMessage = message;
        return rc;
    }
    if (targetChanged(DestFilePath, Finish, zip))
        return discardForChangedTarget(file, tempPath);
    return commitTemporary(file, tempPath, DestFilePath, CopySafely, Finish && Finish->NewTarget);
}

void StageCopy(const QString& SourceFilePath, const QString& DestFilePath, bool CopySafely, StagedCopy& Staged)
{
    Staged.Size = Staged.ExpectedSize;
    try {
        Staged.Code =
            copyToTemporary(SourceFilePath, DestFilePath, Staged.Size, 0, 0, QByteArray(), 0, CopySafely, false, false,
                            &Staged.Finish, true, Staged.TempPath, Staged.Message, Staged.File, Staged.StageFolder);
    } catch (const std::exception& e) {
        // Nothing may leave a worker thread; the temporary file, if any, was made and removed
        // inside, where every other failure is caught.
        Staged.Code = StreamFailed;
        Staged.Message = QString::fromUtf8(e.what());
    } catch (...) {
        Staged.Code = StreamFailed;
        Staged.Message = QStringLiteral("Unknown failure");
    }
}

quint32 CommitCopy(StagedCopy& Staged, const QString& DestFilePath, bool CopySafely, bool ShowProgress)
{
    if (Staged.Code) {
        if (isOwnFailure(Staged.Code))
            DirErrorMessage = Staged.Message;
        return Staged.Code;
    }
    // As the one piece of a copy made here (an empty file has none).
    if (ShowProgress && g_progress && Staged.Size > 0)
        g_progress->ShowProgress(Staged.Size, Staged.Size);
    if (targetChanged(DestFilePath, &Staged.Finish, 0))
        return discardForChangedTarget(Staged.File, Staged.TempPath);
    // Held open, and a named one so locked, until now: a run cleaning up the folder leaves it
    // alone.
    return commitTemporary(Staged.File, Staged.TempPath, DestFilePath, CopySafely, Staged.Finish.NewTarget,
                           Staged.StageFolder.isEmpty() ? nullptr : &Staged.Redo);
}

void DiscardCopy(StagedCopy& Staged)
{
    (void)Staged.File.close(); // the contents are not wanted
    if (!Staged.TempPath.isEmpty())
        (void)FileSystem::deleteFile(Staged.TempPath);
    Staged.TempPath.clear();
}

void RemoveStaleCopies(const QString& Folder, const QStringList& Names)
{
    if (Names.isEmpty())
        return;
    QString host;
    if (FileSystem::toHostPath(Folder, host) != 0)
        return;
    const QString folder = Folder.endsWith(u'\\') ? Folder : Folder + u'\\';
    for (const QString& name : Names) {
        // Held by a copy, gone, or not ours after all: nothing to do. A rename killed after it
        // had claimed its target's name leaves the claim too, an empty file under that name,
        // which other programs take for a file: one that cannot be removed is a failed deletion.
        QString claim;
        quint32 claimCode = 0;
        if (HostFile::removeStaleTemporary(host, name, &claim, &claimCode) != 0) {
            if (claimCode != 0) {
                MyLog.Write(QStringLiteral("FILENOTDELETED"), {folder + claim}, claimCode);
                ++cError;
            }
            continue;
        }
        MyLog.Write(QStringLiteral("TEMPORARYREMOVED"), {folder + name}, 0);
        if (!claim.isEmpty())
            MyLog.Write(QStringLiteral("TEMPORARYREMOVED"), {folder + claim}, 0);
    }
}

quint32 CheckDecryptingCopy(const cParameters& p, qint32 Crypt)
{
    if (Crypt != 2 || p.DirAesHash != 0)
        return 0;
    DirErrorMessage = QStringLiteral("An encrypted file is not restored while the profile stores no check value of "
                                     "its key, as a wrong key would overwrite the file with unreadable data. Enter the "
                                     "key once in the destination options to store its check value");
    return StreamFailed;
}

qint64 GetZlibSize(const QString& Path)
{
    HostFile file;
    QString key;
    quint32 code = file.openRead(Path);
    qint64 result = -1;
    if (!code) {
        char header[ZlibHeaderSize];
        qint64 got = 0;
        code = file.read(header, ZlibHeaderSize, got);
        if (!code && got < 2)
            code = WinError::HandleEof;
        else if (!code && !HasZlibSignature(header))
            key = QStringLiteral("DIRNOZLIBMARKER");
        else if (!code && got < ZlibHeaderSize)
            code = WinError::HandleEof;
        else if (!code)
            result = ReadZlibHeaderSize(header);
    }
    (void)file.close();
    if (result >= 0)
        return result;
    if (key.isEmpty())
        key = QStringLiteral("DIRZLIBFAILED");
    MyLog.Write(key, {Path}, code);
    const qint32 answer = UserInterface::askProblem(key, {Path}, code);
    // The answer decides whether the run goes on: No stops it, any other answer lets it go on.
    fStop = answer == mrNo || fTerminate;
    ++cError;
    return -1;
}

quint32 CompareFilePair(const QString& FromFile, const QString& ToFile, qint64& Size, bool ShowProgress,
                        QString* Failed, cFingerprint* Print)
{
    std::optional<FingerprintStream> print;
    if (Print)
        print.emplace();
    Size = 0;
    HostFile from;
    HostFile to;
    const auto failed = [Failed](const QString& file, quint32 rc) {
        if (Failed)
            *Failed = file;
        return rc;
    };
    if (Failed)
        Failed->clear();
    if (const quint32 rc = from.openRead(FromFile))
        return failed(FromFile, rc);
    if (const quint32 rc = to.openRead(ToFile))
        return failed(ToFile, rc);
    SharedBuffer buffer(g_compareBuffer, g_compareBufferBusy, 2 * ChunkSize);
    char* first = buffer.data();
    char* second = buffer.data() + ChunkSize;
    qint64 total = 0;
    quint32 rc = 0;
    for (;;) {
        qint64 n1 = 0;
        qint64 n2 = 0;
        if ((rc = from.read(first, ChunkSize, n1)))
            return failed(FromFile, rc);
        if ((rc = to.read(second, ChunkSize, n2)))
            return failed(ToFile, rc);
        total += n2;
        if (ShowProgress && g_progress)
            g_progress->ShowProgress(total, n2);
        UserInterface::pumpEvents();
        if (stopRequested()) {
            rc = CopyStopped;
            break;
        }
        if (n1 != n2) {
            rc = CompareSizeDiffers;
            break;
        }
        if (std::memcmp(first, second, static_cast<size_t>(n1)) != 0) {
            rc = CompareContentsDiffer;
            break;
        }
        if (n1 == 0)
            break;
        if (print)
            print->add(first, n1);
    }
    Size = total;
    if (rc == 0 && print)
        *Print = print->result();
    return rc;
}

quint32 FingerprintFile(const QString& FileName, cFingerprint& Print)
{
    HostFile file;
    if (const quint32 rc = file.openRead(FileName))
        return rc;
    SharedBuffer buffer(g_compareBuffer, g_compareBufferBusy, 2 * ChunkSize);
    FingerprintStream print;
    for (;;) {
        qint64 n = 0;
        if (const quint32 rc = file.read(buffer.data(), 2 * ChunkSize, n))
            return rc;
        if (n <= 0)
            break;
        print.add(buffer.data(), n);
        UserInterface::pumpEvents();
        if (stopRequested())
            return CopyStopped;
    }
    Print = print.result();
    return 0;
}

void DirectoryMakeTempFile(const QString& Drive, const QString& Path, const QString& Filen, const QString& Ext,
                           qint64& Size, cParameters& p, bool ReportError, bool& Canceled, quint32& ec, QString& Result)
{
    Result.clear();
    Canceled = false;
    ec = 1;
    const QString backup = Drive + Path + Filen + Ext;
    if (!p.DirZlib && !p.DirAes) {
        Result = backup;
        ec = 0;
        return;
    }

    // Restored files land only in the program's own temporary folder, private to this user.
    QString relative = Path.startsWith(QLatin1Char('\\')) ? Path.mid(1) : Path;
    if (!relative.isEmpty() && !relative.endsWith(QLatin1Char('\\')))
        relative += QLatin1Char('\\');
    const QString tempRoot = MyGetTempPath(true);
    const QStringList parts = relative.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const bool climbs = parts.contains(QStringLiteral("..")) || Filen.contains(QLatin1Char('\\'));
    if (tempRoot.isEmpty()) {
        const quint32 refusal = TempFolder::ensureParent();
        ec = refusal ? refusal : WinError::PathNotFound;
    } else if (climbs) {
        ec = WinError::InvalidName;
    } else {
        QString folder = tempRoot;
        for (const QString& part : parts)
            folder += part + QLatin1Char('\\');
        if (const quint32 rc = FileSystem::makeDirectories(folder))
            ec = rc;
        if (ec == 1) {
            const QString restored = folder + Filen + Ext;
            quint32 attributes = 0;
            if (FileSystem::getAttributes(restored, attributes) == 0) {
                if (attributes & FileAttribute::ReadOnly)
                    (void)FileSystem::setAttributes(restored, attributes & ~FileAttribute::ReadOnly);
                (void)FileSystem::deleteFile(restored);
            }
            const qint32 zip = p.DirZlib ? 2 : 0;
            const qint32 crypt = p.DirAes ? 2 : 0;
            if (crypt)
                Canceled = GAK(p);
            if (!Canceled) {
                ec = MyCopyFile(backup, restored, Size, zip, crypt, p.TAK, static_cast<qint32>(p.TAK.size() * 8), false,
                                false, false);
                if (ec == 0)
                    Result = restored;
            }
        }
    }
    if (ec != 0 && !Canceled && ReportError)
        (void)UserInterface::askProblem(QStringLiteral("DIRNOTRETRIEVED"), {backup}, ec);
}
