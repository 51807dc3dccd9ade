#pragma once

#include "foundation/MessageValues.h"
#include "foundation/UserInterface.h"

#include <QString>

#include <exception>
#include <optional>

// Problems and questions named by a message key: the key's sound, whether its box is shown,
// its text, kind, buttons, caption and help topic, and the answer. The boxes go through the
// user-interface seam. Besides: the texts of result codes, the box for an unexpected
// exception, the event and problem sounds and the run-event windows.

// The modal results of the boxes.
enum cModalResult : qint32
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};
// The modal result of a button of the seam.
qint32 ModalResultOf(UserInterface::Button button);

// Shows the box of the key with its values (or returns the key's fixed answer when the box is
// switched off) and returns the modal result; 0 for an unknown key. While the box is open the
// tray's Cancel item is disabled and the copy window's timer blocked. Whether the problem
// counts as an error of the run is the caller's decision.
qint32 ShowProblem(const QString& Information, const cValues& Values = {}, quint32 ErrorCode = 0);

// The box ShowProblem shows for the key with its values; an empty request for an unknown key.
UserInterface::MessageRequest ProblemBox(const QString& Information, const cValues& Values = {}, quint32 ErrorCode = 0);

// The text of a result code: a Windows code, the program's own codes, with the stages 0x4000
// (preparing the temporary file) and 0x8000 (replacing the old file) of the safe copy.
QString GetErrorMessage(quint32 ErrorCode);

// Reports an unexpected exception in routine `Dlg`; never ends the program.
void MakeMessage(const QString& ExceptionMessage, const QString& Dlg);
void MakeMessage(const std::exception& E, const QString& Dlg);
// "No printer installed."
void NoPrinter(const QString& Caption);

// Plays an event or problem sound: nothing when `Sound` is false, the simple beep when `Beep`
// is true, else the sound file (its variables resolved) when it exists.
void HandleSound(bool Sound, bool Beep, const QString& FileName);
// Shows a run-event window (when `Messag` is true): closes `KillWnd` and an open `EventWnd`
// first, then shows `EventWnd` with the sound file's name resolved.
void HandleMessage(bool Messag, bool Centered, const QString& FileName, std::optional<UserInterface::RunEvent> KillWnd,
                   UserInterface::RunEvent EventWnd);
// A file whose last-write time cannot be used: logs it, asks whether to exclude it, counts
// the error and returns the answer.
qint32 HandleInvalidStamp(const QString& Path, const QString& Filen, quint64 ft);

// The application title (the captions of the program's own boxes) and the caption of the boxes
// of a run: the profile's file name, " - " and "Dorvan 7".
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
QString RunCaption();

// The mask that matches the file key `Filen` and nothing else; empty when the mask language
// cannot say so (a "*" or "?" in the name, which has no escape there).
QString ExactFileMask(const QString& Filen);
