#include "foundation/RunFileServices.h"

#include "foundation/FileServices.h"
#include "foundation/PathServices.h"
#include "foundation/Problems.h"
#include "foundation/RunLog.h"
#include "foundation/RunPause.h"
#include "foundation/RunState.h"
#include "foundation/SystemIntegration.h"
#include "foundation/TimeServices.h"
#include "foundation/UserInterface.h"
#include "platform/DosAttrib.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/WinError.h"

#include <QLocale>

#include <optional>

namespace {

constexpr qint32 AllowChangeReadOnly = 0x1; // bit 0 of the profile's Attributes

// The writer of the sizes, dates and times of the files the log names, kept on each thread while
// the default locale stays the one it writes in.
FileTexts& logFileTexts()
{
    thread_local QLocale locale;
    thread_local std::optional<FileTexts> texts;
    const QLocale current;
    if (!texts || current != locale) {
        locale = current;
        texts.emplace();
    }
    return *texts;
}

// The log values of a deleted side: the path, and with `full` its size, date and time.
cValues deleteValues(const cDeleteSide& side, bool full)
{
    if (!full)
        return {side.Path};
    cValues values;
    SetSideLogValues(values, 1, side.Path, side.Size, side.LastWriteTime);
    return values;
}

} // namespace

void SetSideLogValues(cValues& values, int first, const QString& path, qint64 size, quint64 lastWriteTime)
{
    // The pair's time is already in the zone the profile compares in: printed as it is.
    FileTexts& texts = logFileTexts();
    QString date, time;
    texts.stamp(lastWriteTime, date, time);
    values.set(first, path);
    values.set(first + 1, texts.size(size));
    values.set(first + 2, date);
    values.set(first + 3, time);
}

quint32 MyForceDirectories(const QString& Directory, const QString& Model)
{
    const QString drive = ExtractFileDrive(Directory);
    if (Directory.size() - drive.size() > MaxPathChars) {
        // A folder that is there already needs no making.
        if (FileSystem::directoryExists(Directory))
            return 0;
        // Cutting the path would create a different folder from the one asked for.
        MyLog.Write(QStringLiteral("DIRECTORYNOTCREATED"), {Directory}, WinError::FilenameExcedRange);
        ++cError;
        return WinError::FilenameExcedRange;
    }
    const QString modelDrive = ExtractFileDrive(Model);
    const QStringList modelNames = Model.mid(modelDrive.size()).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    FileSystem::DirectoryMaking how;
    // The counterpart in Model of a folder, matched from the deepest level up.
    if (!Model.isEmpty()) {
        how.permissions = [&](qsizetype depth, qsizetype levels) {
            quint32 permissions = 0777;
            const qsizetype modelDepth = depth - (levels - modelNames.size());
            if (modelDepth < 0)
                return permissions;
            const QString model =
                modelDrive + QLatin1Char('\\') + modelNames.mid(0, modelDepth).join(QLatin1Char('\\'));
            if (FileSystem::getPermissions(model, permissions) != 0)
                permissions = 0777;
            return permissions;
        };
    }
    how.tried = [](const QString& folder, quint32 code) {
        if (code == 0) {
            MyLog.Write(QStringLiteral("DIRECTORYCREATED"), {folder});
            ++cCreateDir;
        } else {
            MyLog.Write(QStringLiteral("DIRECTORYNOTCREATED"), {folder}, code);
            ++cError;
        }
    };
    return FileSystem::makeDirectories(Directory, how);
}

quint32 RecycleFile(const QString& FileName)
{
    if (!FileSystem::fileExists(FileName))
        return WinError::FileNotFound;
    const quint32 code = FileSystem::recycleFile(FileName);
    UserInterface::instance().processEvents();
    return code;
}

bool ChangedSinceListed(const QString& Path, quint64 LastWriteTime, qint64 Size, bool SizeCounts, quint32 ChangeTag)
{
    if (LastWriteTime == 0)
        return false;
    FindRecord record;
    if (FileSystem::getInfo(Path, record) != 0 || record.isDirectory())
        return false;
    const quint64 written = Parameters.UseUTC ? record.lastWriteTime : FileTime::toLocal(record.lastWriteTime);
    return written != LastWriteTime || (SizeCounts && static_cast<qint64>(record.size) != Size) ||
           (ChangeTag != 0 && record.changeTag != ChangeTag);
}

quint32 MyDeleteFile(const cDeleteSide& Side, bool ShowSizeDateTime)
{
    quint32 result = FileReadOnly;
    bool touch = true;
    // A file written to since the scan (while the preview was open, say) holds what nobody
    // decided to delete.
    // A compressed copy is listed with the size of its contents.
    if (Side.AsListed &&
        ChangedSinceListed(Side.Path, Side.LastWriteTime, Side.Size, !Parameters.DirZlib, Side.ChangeTag)) {
        result = FileChangedSinceListed;
        touch = false;
    } else if (Side.Attributes & FileAttribute::ReadOnly) {
        if (Parameters.Attributes & AllowChangeReadOnly) {
            // Linux would unlink a read-only file anyway: when the bit cannot be cleared, the
            // file is not deleted either.
            result = FileSystem::setAttributes(Side.Path, Side.Attributes & ~FileAttribute::ReadOnly);
            touch = result == 0;
        } else {
            touch = false;
        }
    }
    if (touch)
        result = Parameters.Recycle ? RecycleFile(Side.Path) : FileSystem::deleteFile(Side.Path);

    if (result != 0) {
        MyLog.Write(QStringLiteral("FILENOTDELETED"), deleteValues(Side, ShowSizeDateTime), result);
        ++cError;
    } else {
        MyLog.Write(QStringLiteral("FILEDELETED"), deleteValues(Side, ShowSizeDateTime));
        ++cDelete;
    }
    return result;
}

bool MyDeleteDirectory(const QString& Directory)
{
    if (!FileSystem::directoryExists(Directory) || !IsDirectoryEmpty(Directory))
        return false;
    quint32 attributes = 0;
    quint32 code = FileSystem::getAttributes(Directory, attributes);
    if (code == 0 && (attributes & FileAttribute::ReadOnly)) {
        if (Parameters.Attributes & AllowChangeReadOnly)
            code = FileSystem::setAttributes(Directory, 0);
        else
            code = WinError::AccessDenied;
    }
    if (code == 0) {
        code = FileSystem::removeDirectory(Directory);
        if (code == 0 && Parameters.ShowExtra) {
            UserInterface& ui = UserInterface::instance();
            ui.setDetailLabel(Directory);
            ui.processEvents();
            if (!ui.shiftHeld())
                RunPause(Parameters.SlowDown);
            ui.setDetailLabel(QString());
            ui.processEvents();
        }
    }
    if (code != 0) {
        MyLog.Write(QStringLiteral("DIRECTORYNOTDELETED"), {Directory}, code);
        ++cError;
        return false;
    }
    MyLog.Write(QStringLiteral("DIRECTORYDELETED"), {Directory});
    ++cDeleteDir;
    return true;
}

void HandleIsDiskAlive()
{
    // The source is always tested; the destination only while the run goes on.
    for (const QString* drive : {&Parameters.SrcDrive0, &Parameters.DestDrive0}) {
        if (drive == &Parameters.DestDrive0 && fStop)
            return;
        quint32 code = 0;
        if (IsDiskAlive(*drive, code))
            continue;
        MyLog.Write(QStringLiteral("DRIVEDEAD"), {*drive}, code);
        (void)UserInterface::askProblem(QStringLiteral("DRIVEDEAD"), {*drive}, code);
        ++cError;
        fStop = true;
    }
}
