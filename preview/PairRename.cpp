/*
 * File operations that the preview's rename commands run on disk, and the texts they show. Paths
 * are built from the run's drive strings and the directory lists in Parameters, and each name
 * handed to the file system here first loses one trailing dot. MyRenameFile moves the file, the
 * look-ups report whether a name is taken and how it is spelled, CollisionMessage picks the box
 * for a clash, and JoinOrphans merges two one-sided pairs and recomputes their flags.
 */
#include "preview/PairRename.h"

#include "engine/PairDecisions.h"
#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/SystemIntegration.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/WinError.h"
#include "preview/PreviewModel.h"

namespace {

QString directoryAt(const TMyStringList& dirs, qint32 index)
{
    // An index outside the list yields an empty directory, so the path is the drive alone.
    return index >= 0 && index < dirs.count() ? dirs[index] : QString();
}

QString withoutTrailingDot(QString s)
{
    return RemoveTrailingDot(s);
}

const QString P0 = QStringLiteral(" This file was not listed in the preview but is now.");
const QString Highlighted = QStringLiteral("\r\rIt is highlighted now.");

QString nameShown(QString s)
{
    return RemoveTrailingDot(s);
}

} // namespace

QString SourceDirectory(const cCandidate* pc)
{
    return Parameters.SrcDrive0 + directoryAt(Parameters.SrcDirectories, pc->Index);
}

QString DestinationDirectory(const cCandidate* pc)
{
    return Parameters.DestDrive0 + directoryAt(Parameters.DestDirectories, pc->Index);
}

bool MyRenameFile(const QString& FromPath, const QString& FromFile, const QString& ToPath, const QString& ToFile,
                  bool IsSource, cFileInfo* Renamed)
{
    const QString s = withoutTrailingDot(FromPath + FromFile);
    const QString t = withoutTrailingDot(ToPath + ToFile);
    quint32 code = FileSystem::moveFile(s, t);
    if (code == WinError::Success) {
        FindRecord record;
        // The tag is refreshed only when a side was given and already carries a nonzero tag, and
        // only if the renamed file can be read again.
        if (Renamed && Renamed->ChangeTag != 0 && FileSystem::getInfo(t, record) == WinError::Success)
            Renamed->ChangeTag = record.changeTag;
        return true;
    }
    // Both existing-target codes are reported under the one code 12104.
    if (code == WinError::FileExists || code == WinError::AlreadyExists)
        code = 12104;
    ShowProblem(QStringLiteral("NOTRENAMED"), {nameShown(FromFile), nameShown(ToFile), IsSource}, code);
    return false;
}

bool GetFileInfo(const QString& Path, cFileInfo& fi, QString& ActualFilen)
{
    FindRecord record;
    if (FileSystem::getInfo(withoutTrailingDot(Path), record) != WinError::Success || record.isDirectory())
        return false;
    ActualFilen = record.name.left(260);
    fi.Fill(record);
    return true;
}

bool GetDirectoryInfo(const QString& Path, QString& ActualDir)
{
    QString path = Path;
    // The trailing backslash is removed before the look-up, which is made on the folder itself;
    // the name returned gets it back.
    RemoveTrailingBackslash(path, false);
    FindRecord record;
    if (FileSystem::getInfo(withoutTrailingDot(path), record) != WinError::Success || !record.isDirectory())
        return false;
    ActualDir = record.name + QLatin1Char('\\');
    return true;
}

bool CandidateFileExists(const QString& Path, const QString& Filen, cFileInfo& fi, QString& ActualFilen)
{
    return GetFileInfo(Path + Filen, fi, ActualFilen);
}

bool CandidateDirectoryExists(const QString& Path, const QString& Dir, QString& ActualDir)
{
    QString path = Path + Dir;
    return GetDirectoryInfo(EnsureTrailingBackslash(path), ActualDir);
}

bool VerifyNewFileName(const QString& Name)
{
    if (!VerifyFileName(Name))
        return false;
    // A key "name." is checked as "name"; a key that leaves nothing once its dot is removed is
    // refused here.
    const QByteArray bytes = withoutTrailingDot(Name).toUtf8();
    return !bytes.isEmpty() && FileSystem::isWindowsName(bytes.constData(), size_t(bytes.size()));
}

int GetListIndex(const cPreviewModel& model, const cCandidate* pc)
{
    // A linear walk over every row; folder rows give a null Pair and are passed over. Pairs are
    // compared by directory index and name, not by pointer.
    for (int row = 0; row < model.Count(); ++row) {
        const cCandidate* listed = model.Pair(row);
        if (listed && listed->Index == pc->Index && MySameText(listed->Filen, pc->Filen) &&
            MySameText(listed->Ext, pc->Ext))
            return row;
    }
    return -1;
}

cCollisionMessage CollisionMessage(bool SelSource, bool SelDest, bool FoundSource, bool FoundDest, const QString& Name,
                                   bool NotListed)
{
    using Kind = UserInterface::MessageKind;
    const QString name = nameShown(Name);
    const QString p0 = NotListed ? P0 : QString();
    const auto fileIn = [&](const char* side) {
        return QStringLiteral("There already is a file\r\r  %1\r\rin the %2.").arg(name, QLatin1String(side)) + p0 +
               Highlighted;
    };
    const auto special = [&](const char* there, const char* here, const char* key, const char* command) {
        return QStringLiteral("There is a file\r\r  %1\r\rin the %2.").arg(name, QLatin1String(there)) + p0 +
               QStringLiteral("\r\rYou can rename the file in the %1 nevertheless. It is better, however, to use "
                              "Dorvan's special rename commands for such cases.\r\rThe files are highlighted now.")
                   .arg(QLatin1String(here)) +
               QStringLiteral(" After OK, press %1 for \"%2\".").arg(QLatin1String(key), QLatin1String(command));
    };
    // Only the destination is being renamed: a file found only in the source is a case for the
    // special rename and gets an information box naming Ctrl+F6; any other find is an error.
    if (SelDest && !SelSource) {
        if (FoundSource && !FoundDest)
            return {Kind::Information, special("source", "destination", "Ctrl+F6", "Rename destination like source")};
        return {Kind::Error, fileIn("destination")};
    }
    // The mirror case for a source-only rename, pointing to Shift+F6.
    if (SelSource && !SelDest) {
        if (FoundDest && !FoundSource)
            return {Kind::Information, special("destination", "source", "Shift+F6", "Rename source like destination")};
        return {Kind::Error, fileIn("source")};
    }
    // With both sides selected, or neither, a find on both sides clashes with a whole pair;
    // otherwise the error names the side where the file was found.
    if (FoundSource && FoundDest)
        return {
            Kind::Error,
            QStringLiteral("There already is a file pair\r\r  %1\r\rand\r\r  %1\r\rin source and destination.")
                    .arg(name) +
                (NotListed ? QStringLiteral(" This file pair was not listed in the preview but is now.") : QString()) +
                Highlighted};
    return {Kind::Error, fileIn(FoundSource ? "source" : "destination")};
}

UserInterface::Button PreviewMessage(const QString& text, UserInterface::MessageKind kind, unsigned buttons)
{
    UserInterface::MessageRequest request;
    request.caption = RunCaption();
    request.text = text;
    request.kind = kind;
    // The Help button is always added to the buttons asked for.
    request.buttons = buttons | UserInterface::Help;
    request.helpTopic = QStringLiteral("List");
    return UserInterface::instance().messageBox(request);
}

qint32 JoinOrphans(cCandidate* kept, const cCandidate* dropped, bool RenamedSource)
{
    const cParameters& p = Parameters;
    // Only the renamed side is taken from dropped; the other side stays as kept had it.
    if (RenamedSource)
        kept->SrcFileInfo = dropped->SrcFileInfo;
    else
        kept->DestFileInfo = dropped->DestFileInfo;
    const cFileInfo& src = kept->SrcFileInfo;
    const cFileInfo& dest = kept->DestFileInfo;
    // A skipped pair reads its size and stamp from the source, as the comparison makes it.
    kept->Size = src.Size;
    kept->Stamp = src.LastWriteTime;

    quint16 flags = cfSkip | cfContents;
    const qint32 T = CompareFileTimeEx(src.LastWriteTime, dest.LastWriteTime);
    // Equal stamps with unequal sizes always mark a size difference; with unequal stamps it is
    // marked only when that check is on and one size exceeds factor times the other. Example:
    // factor 2, sizes 100 and 300: 2 * 100 = 200 < 300, so it is marked.
    if (T == 0) {
        if (src.Size != dest.Size)
            flags |= cfSizeDifference;
    } else if (p.SizeDifferencesCompare) {
        const qint64 factor = p.SizeDifferencesFactor;
        if (factor * dest.Size < src.Size || factor * src.Size < dest.Size)
            flags |= cfSizeDifference;
    }
    const cFileInfo& renamed = RenamedSource ? src : dest;
    // A LastRun whose high 32 bits are zero marks nothing; otherwise a renamed side written at or
    // after LastRun is marked as modified twice.
    if ((p.LastRun >> 32) != 0 && renamed.LastWriteTime >= p.LastRun)
        flags |= cfDoubleModification;
    if (p.CompareProperties) {
        if (src.Attributes != dest.Attributes)
            flags |= cfDifferentProperties;
        bool equal = true;
        quint32 code1 = 0;
        quint32 code2 = 0;
        const QString name = kept->Filen + kept->Ext;
        // The security check marks a difference only when it succeeds and finds the two unequal;
        // its two error codes are not used.
        if (CompareSecurity(withoutTrailingDot(SourceDirectory(kept) + name),
                            withoutTrailingDot(DestinationDirectory(kept) + name), equal, code1, code2) &&
            !equal)
            flags |= cfDifferentProperties;
    }
    kept->Flags = flags;
    // Runs last because it may force the pair into skip with path-too-long, over the flags just
    // set.
    cPreviewModel::SetMaxPath(kept, withoutTrailingDot(kept->Filen + kept->Ext));
    return T;
}
