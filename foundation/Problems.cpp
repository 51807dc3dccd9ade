/*
 * Turns keyed problems into sounds and message boxes, and result codes into text. ShowProblem
 * flushes the run log, looks the key up in ProblemTable, lets soundAndShowing play the row's sound
 * and decide from the Parameters switches whether the box appears, then builds it with ProblemBox
 * and maps the pressed button to a modal result with ModalResultOf. GetErrorMessage checks its
 * lookup tables in a fixed order, and that order decides whether "Error N" and the safe-copy
 * prefix stay in the text. HandleInvalidStamp strings these together: it logs, asks through the
 * seam, counts the error, may add an exclusion mask to the profile and may stop the run.
 */
#include "foundation/Problems.h"

#include "foundation/Parameters.h"
#include "foundation/PathServices.h"
#include "foundation/ProblemTable.h"
#include "foundation/RunLog.h"
#include "foundation/RunState.h"
#include "foundation/SoundPlayer.h"
#include "foundation/Variables.h"
#include "platform/FileSystem.h"

namespace {

// Caption of every Caption::Title row and of the exception box; SetApplicationTitle can replace it
// at run time, so callers always read it through ApplicationTitle.
QString applicationTitle = QStringLiteral("Dorvan 7");

// The Windows codes whose texts the program words itself.
const char* ownWindowsText(quint32 code)
{
    // Checked first by GetErrorMessage, and the text is appended after "Error N - ". A code found
    // here is therefore never looked up in systemText.
    switch (code) {
    case 0:
        return "Success.";
    case 2:
        return "File not found.";
    case 3:
        return "Path not found or path too long.";
    case 4:
        return "Too many open files.";
    case 5:
        return "File/directory read-only/hidden/system or insufficient permissions.";
    case 15:
        return "Drive not found.";
    case 19:
        return "Disk read-only.";
    case 20:
        return "Cannot find the device specified.";
    case 21:
        return "Device not ready.";
    case 23:
        return "CRC error.";
    case 26:
        return "Disk is not a DOS disk.";
    case 29:
        return "Cannot write to device.";
    case 30:
        return "Cannot read from device.";
    case 31:
        return "General failure.";
    case 32:
        return "File is being used by another process.";
    case 33:
        return "Another process has locked the file.";
    case 36:
        return "Too many files opened for sharing.";
    case 51:
        return "Remote computer not available.";
    case 53:
        return "Network path not found.";
    case 54:
        return "Network busy.";
    case 64:
        return "Network name no longer available.";
    case 65:
        return "Network access denied.";
    case 67:
        return "Network share not found.";
    case 111:
        return "File name too long.";
    case 112:
        return "No more space on disk.";
    case 123:
        return "Invalid name.";
    case 161:
        return "Path invalid.";
    case 206:
        return "Path too long.";
    case 1231:
        return "Network unreachable.";
    default:
        return nullptr;
    }
}

// The program's own codes: their text is the whole message.
const char* ownCodeText(quint32 code)
{
    // The text found here replaces the whole message and drops "Error N" and any safe-copy prefix.
    // For example, 0x4000 | 2000 loses its bit, becomes 2000 and yields only "Files have different
    // sizes."
    switch (code) {
    case 1235:
        return "User request.";
    case 2000:
        return "Files have different sizes.";
    case 2001:
        return "File contents are not identical.";
    case 2002:
        return "Invalid file format.";
    case 2003:
        return "The snapshot is not available as long as the profile is yet untitled.";
    case 2004:
        return "Nothing read.";
    case 2005:
        return "Nothing written.";
    case 2010:
        return "Read and written are different.";
    case 2011:
        return "Read and written total are different.";
    case 2012:
        return "Cannot read permissions and owner.";
    case 12101:
        return "Unknown file error.";
    case 12102:
        return "File read-only.";
    case 12103:
        return "New and old name are identical.";
    case 12104:
        return "Name already exists in this directory.";
    case 12106:
        return "The file changed since it was listed, so it was not deleted.";
    case 12107:
        return "Not a file but a pipe, a socket or a device.";
    case 12301:
        return "The program xdg-open, which opens files and folders with the desktop's programs, is not installed "
               "(package xdg-utils).";
    default:
        return nullptr;
    }
}

// The system's message texts, as Windows gives them, for the further codes that the host layer
// produces (without their trailing full stop).
const char* systemText(quint32 code)
{
    // Consulted last, after the two tables above and the 12105–12203 cases. GetErrorMessage adds
    // the full stop these texts lack.
    switch (code) {
    case 1:
        return "Incorrect function";
    case 6:
        return "The handle is invalid";
    case 8:
        return "Not enough memory resources are available to process this command";
    case 17:
        return "The system cannot move the file to a different disk drive";
    case 18:
        return "There are no more files";
    case 38:
        return "Reached the end of the file";
    case 39:
        return "The disk is full";
    case 50:
        return "The request is not supported";
    case 59:
        return "An unexpected network error occurred";
    case 80:
        return "The file exists";
    case 87:
        return "The parameter is incorrect";
    case 109:
        return "The pipe has been ended";
    case 121:
        return "The semaphore timeout period has expired";
    case 145:
        return "The directory is not empty";
    case 170:
        return "The requested resource is in use";
    case 183:
        return "Cannot create a file when that file already exists";
    case 223:
        return "The file size exceeds the limit allowed and cannot be saved";
    case 267:
        return "The directory name is invalid";
    case 1155:
        return "No application is associated with the specified file for this operation";
    case 1223:
        return "The operation was canceled by the user";
    case 1295:
        return "The disk quota was exceeded";
    case 1314:
        return "A required privilege is not held by the client";
    case 1921:
        return "The name of the file cannot be resolved by the system";
    case 4390:
        return "The file or directory is not a reparse point";
    default:
        return nullptr;
    }
}

// Any group other than 1, 2 or 3 reads group 4's switch.
bool groupMessage(int group)
{
    const cParameters& p = Parameters;
    switch (group) {
    case 1:
        return p.Problem1Message;
    case 2:
        return p.Problem2Message;
    case 3:
        return p.Problem3Message;
    default:
        return p.Problem4Message;
    }
}

// As in groupMessage, any group outside 1 to 3 plays group 4's sound, and HandleSound decides
// between silence, the beep and the file.
void groupSound(int group)
{
    const cParameters& p = Parameters;
    switch (group) {
    case 1:
        HandleSound(p.Problem1Sound, p.Problem1Beep, p.Problem1File);
        break;
    case 2:
        HandleSound(p.Problem2Sound, p.Problem2Beep, p.Problem2File);
        break;
    case 3:
        HandleSound(p.Problem3Sound, p.Problem3Beep, p.Problem3File);
        break;
    default:
        HandleSound(p.Problem4Sound, p.Problem4Beep, p.Problem4File);
        break;
    }
}

// Plays the row's sound and says whether its box is to be shown.
bool soundAndShowing(const ProblemTable::Row& row, const cValues& v)
{
    using ProblemTable::Showing;
    // The sound is always played before the box is decided, so a problem whose box is switched off
    // can still be heard.
    switch (row.showing) {
    case Showing::Always:
        return true;
    case Showing::Group1:
        groupSound(1);
        return groupMessage(1);
    case Showing::Group2:
        groupSound(2);
        return groupMessage(2);
    case Showing::Group3:
        groupSound(3);
        return groupMessage(3);
    case Showing::Group4:
        groupSound(4);
        return groupMessage(4);
    case Showing::Group3Run:
        // A dialog's check button passes no second value: its box is always shown, silently.
        if (v.at(2).isNull())
            return true;
        groupSound(3);
        return groupMessage(3);
    case Showing::Batch:
        // The batch uses only the simple beep, never a sound file.
        if (Parameters.Batch.bProblem3Sound)
            UserInterface::instance().beep();
        return Parameters.Batch.bProblem3Message;
    case Showing::Group3Sound:
        groupSound(3);
        return true;
    }
    // Reached only by a value outside the enumerators; such a row is shown.
    return true;
}

// For boxes that are not in the table: no log flush, no sound, no tray or timer blocking and no
// default button.
qint32 showBox(const QString& caption, const QString& text, UserInterface::MessageKind kind, unsigned buttons,
               const QString& topic)
{
    UserInterface::MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.helpTopic = topic;
    return ModalResultOf(UserInterface::instance().messageBox(request));
}

} // namespace

qint32 ModalResultOf(UserInterface::Button button)
{
    // Any button not listed gives mrNone (0), the same value ShowProblem returns for an unknown
    // key.
    switch (button) {
    case UserInterface::Yes:
        return mrYes;
    case UserInterface::No:
        return mrNo;
    case UserInterface::Ok:
        return mrOk;
    case UserInterface::Cancel:
        return mrCancel;
    case UserInterface::Abort:
        return mrAbort;
    case UserInterface::Retry:
        return mrRetry;
    case UserInterface::Ignore:
        return mrIgnore;
    case UserInterface::All:
        return mrAll;
    case UserInterface::NoToAll:
        return mrNoToAll;
    case UserInterface::YesToAll:
        return mrYesToAll;
    case UserInterface::Close:
        return mrClose;
    default:
        return mrNone;
    }
}

QString ApplicationTitle()
{
    return applicationTitle;
}

void SetApplicationTitle(const QString& title)
{
    applicationTitle = title;
}

QString RunCaption()
{
    // A profile file named Daily.dvp, for example, gives the caption "Daily.dvp - Dorvan 7".
    return ExtractFileName(Parameters.ProfileName) + QStringLiteral(" - Dorvan 7");
}

UserInterface::MessageRequest ProblemBox(const QString& Information, const cValues& Values, quint32 ErrorCode)
{
    UserInterface::MessageRequest request;
    // For an unknown key every field keeps its default, including an empty key, so callers can
    // tell that nothing was found.
    if (const ProblemTable::Row* row = ProblemTable::find(Information)) {
        request.caption = row->caption == ProblemTable::Caption::Title ? ApplicationTitle() : RunCaption();
        request.text = ProblemTable::text(Information, Values, ErrorCode);
        request.kind = ProblemTable::kind(*row);
        request.buttons = row->buttons;
        request.defaultButton = row->defaultButton;
        // A row without its own help topic uses the key itself as the topic.
        request.helpTopic = row->topic ? QString::fromUtf16(row->topic) : Information;
        request.key = Information;
    }
    return request;
}

qint32 ShowProblem(const QString& Information, const cValues& Values, quint32 ErrorCode)
{
    // What the run logged so far is on disk before anyone waits on a box.
    MyLog.Flush();
    UserInterface& ui = UserInterface::instance();
    // The tray's Cancel and the copy timer stay blocked for the whole call, even for an unknown
    // key. They are released in the reverse order before the single return.
    ui.setTrayCancelEnabled(false);
    ui.setCopyTimerBlocked(true);
    qint32 result = mrNone;
    if (const ProblemTable::Row* row = ProblemTable::find(Information)) {
        if (soundAndShowing(*row, Values)) {
            const qint32 answer = ModalResultOf(ui.messageBox(ProblemBox(Information, Values, ErrorCode)));
            // With answerIsBox false, whatever the user presses is reported as mrOk.
            result = row->answerIsBox ? answer : mrOk;
        } else {
            // The box is switched off, so the row's fixed answer is returned as though the user
            // had chosen it, and no box appears.
            result = row->answerIsBox ? row->fixedAnswer : mrOk;
        }
    }
    ui.setCopyTimerBlocked(false);
    ui.setTrayCancelEnabled(true);
    return result;
}

QString GetErrorMessage(quint32 ErrorCode)
{
    QString r;
    quint32 code = ErrorCode;
    // Only one prefix is used. If both bits are set, 0x4000 wins and 0x8000 stays in the code:
    // 0xC002 becomes "Copy safely: Temporary file: Error 32770 (no error description available)".
    if (code & 0x4000) {
        r = QStringLiteral("Copy safely: Temporary file: ");
        code &= ~quint32(0x4000);
    } else if (code & 0x8000) {
        r = QStringLiteral("Copy safely: Rename: ");
        code &= ~quint32(0x8000);
    }
    // For example, 0x8020 (0x8000 | 32) gives "Copy safely: Rename: Error 32 - File is being used
    // by another process."
    r += QStringLiteral("Error %1").arg(code);
    if (const char* text = ownWindowsText(code))
        return r + QStringLiteral(" - ") + QString::fromLatin1(text);
    if (const char* text = ownCodeText(code))
        return QString::fromLatin1(text);
    switch (code) {
    case 12105:
        return r + QStringLiteral(" - Cannot delete file to Recycle bin.");
    case 12201:
        // The three archive codes drop "Error N" and any prefix, and quote DirErrorMessage as it
        // stands at the moment of the call.
        return QStringLiteral("Compression failed - ") + DirErrorMessage + u'.';
    case 12202: {
        QString d = QStringLiteral("Decompression failed - ") + DirErrorMessage + u'.';
        // With AES on in the profile, a failed decompression also suggests a wrong key.
        if (Parameters.DirAes)
            d += QStringLiteral(" Are the decryption key and its size correct?");
        return d;
    }
    case 12203:
        return QStringLiteral("Copying failed - ") + DirErrorMessage + u'.';
    default:
        break;
    }
    if (const char* text = systemText(code))
        return r + QStringLiteral(" - ") + QString::fromLatin1(text) + u'.';
    // A code found in no table still names its number.
    return r + QStringLiteral(" (no error description available)");
}

void MakeMessage(const QString& ExceptionMessage, const QString& Dlg)
{
    // Goes through showBox, not the table, so it plays no sound and is shown whatever the problem
    // switches say. Each "\r\r" separates paragraphs.
    showBox(ApplicationTitle(),
            QStringLiteral("Error \"%1\" occurred in routine %2!\r\rPlease contact the manufacturer. Contact "
                           "information is available via the Help button.")
                .arg(ExceptionMessage, Dlg),
            UserInterface::MessageKind::Error, UserInterface::Ok | UserInterface::Help, QStringLiteral("Contact"));
}

void MakeMessage(const std::exception& E, const QString& Dlg)
{
    // The exception's what() text is decoded with the local 8-bit encoding.
    MakeMessage(QString::fromLocal8Bit(E.what()), Dlg);
}

void NoPrinter(const QString& Caption)
{
    // The caller chooses the caption; the box has no help topic.
    showBox(Caption, QStringLiteral("No printer installed."), UserInterface::MessageKind::Information,
            UserInterface::Ok, QString());
}

void HandleSound(bool Sound, bool Beep, const QString& FileName)
{
    const QString fileName = ResolveVariables(FileName);
    if (!Sound)
        return;
    UserInterface& ui = UserInterface::instance();
    // The beep takes precedence over the sound file.
    if (Beep) {
        ui.beep();
        return;
    }
    QString host;
    // An empty name, a missing file or a failed conversion to a host path (a nonzero code) all
    // stay silent, with no message.
    if (fileName.isEmpty() || !FileSystem::fileExists(fileName) || FileSystem::toHostPath(fileName, host) != 0)
        return;
    // SyncSounds decides whether the player waits; processEvents afterwards lets the interface
    // catch up.
    SoundPlayer::instance().play(host, Parameters.SyncSounds);
    ui.processEvents();
}

void HandleMessage(bool Messag, bool Centered, const QString& FileName, std::optional<UserInterface::RunEvent> KillWnd,
                   UserInterface::RunEvent EventWnd)
{
    const QString fileName = ResolveVariables(FileName);
    if (!Messag)
        return;
    UserInterface& ui = UserInterface::instance();
    // The other window closes first, and processEvents after each close lets it finish before the
    // next window opens.
    if (KillWnd) {
        ui.closeRunEvent(*KillWnd);
        ui.processEvents();
    }
    // Any open instance of EventWnd is closed, so showRunEvent always opens it anew.
    ui.closeRunEvent(EventWnd);
    ui.processEvents();
    QString error;
    // A failure to show the window is reported as an unexpected error of routine "RUN EVENT".
    if (!ui.showRunEvent(EventWnd, Centered, fileName, error))
        MakeMessage(error, QStringLiteral("RUN EVENT"));
    ui.processEvents();
}

QString ExactFileMask(const QString& Filen)
{
    // "a.txt" gives "a.txt"; "a*.txt", "a?.txt" and "" give an empty mask, which
    // HandleInvalidStamp takes to mean "exclude nothing".
    if (Filen.isEmpty() || Filen.contains(u'*') || Filen.contains(u'?'))
        return QString();
    return Filen;
}

qint32 HandleInvalidStamp(const QString& Path, const QString& Filen, quint64 ft)
{
    cSystemTime st;
    // A time with the top bit set, or one that cannot be converted, is replaced by one fixed time,
    // so the log and the box still receive a value.
    if (static_cast<qint64>(ft) < 0 || !FileTimeToSystemTime(ft, st))
        st = cSystemTime{30000, 1, 0, 1, 0, 0, 0, 0};
    const QString path = Path + Filen;
    // The same path and time go to the log entry and to the box.
    const cValues values{path, st};
    MyLog.Write(QStringLiteral("INVALIDSTAMP1"), values);
    // Whether the user is asked: only an answer given in the box may change the profile.
    const bool asked = Parameters.Problem3Message;
    // The box goes through the seam's askProblem, which receives the same key and values.
    const qint32 answer = UserInterface::askProblem(QStringLiteral("INVALIDSTAMP1"), values);
    // Counted as an error of the run, whatever the answer.
    ++cError;
    if (answer == mrYes) {
        const QString mask = ExactFileMask(Filen);
        if (asked && !mask.isEmpty()) {
            // A mask already in the list is not added twice. IsDirty and SourceAltered mark the
            // profile as changed.
            if (Parameters.ExcludeFiles.indexOf(mask) < 0) {
                Parameters.ExcludeFiles.add(mask);
                Parameters.IsDirty = true;
                Parameters.SourceAltered = true;
            }
        }
        // Unattended, nothing is excluded: the file itself is already left out, and a mask
        // names every file of that name in the whole tree, which the run would then pass over
        // without a word.
    }
    // An answer may stop the run, but never takes back a stop the user already asked for.
    if (answer == mrCancel)
        fStop = true;
    return answer;
}
