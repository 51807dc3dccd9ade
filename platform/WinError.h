#pragma once

#include <QtGlobal>

// The Windows result codes that the program's texts know, and the one place where a host
// errno becomes such a code. Every file operation of the program returns one of these (or one
// of the program's own codes, 2000 and up), 0 meaning success.
namespace WinError {

constexpr quint32 Success = 0;
constexpr quint32 InvalidFunction = 1;
constexpr quint32 FileNotFound = 2;
constexpr quint32 PathNotFound = 3;
constexpr quint32 TooManyOpenFiles = 4;
constexpr quint32 AccessDenied = 5;
constexpr quint32 InvalidHandle = 6;
constexpr quint32 NotEnoughMemory = 8;
constexpr quint32 InvalidDrive = 15;
constexpr quint32 NotSameDevice = 17;
constexpr quint32 NoMoreFiles = 18;
constexpr quint32 WriteProtect = 19;
constexpr quint32 NotReady = 21;
constexpr quint32 GenFailure = 31;
constexpr quint32 SharingViolation = 32;
constexpr quint32 LockViolation = 33;
constexpr quint32 HandleEof = 38;
constexpr quint32 HandleDiskFull = 39;
constexpr quint32 NotSupported = 50;
constexpr quint32 BadNetPath = 53;
constexpr quint32 NetworkBusy = 54;
constexpr quint32 UnexpectedNetworkError = 59;
constexpr quint32 FileExists = 80;
constexpr quint32 InvalidParameter = 87;
constexpr quint32 BrokenPipe = 109;
constexpr quint32 DiskFull = 112;
constexpr quint32 SemTimeout = 121;
constexpr quint32 InvalidName = 123;
constexpr quint32 DirNotEmpty = 145;
constexpr quint32 Busy = 170;
constexpr quint32 AlreadyExists = 183;
constexpr quint32 FilenameExcedRange = 206;
constexpr quint32 FileTooLarge = 223;
constexpr quint32 Directory = 267;
constexpr quint32 NotAReparsePoint = 4390;
constexpr quint32 CantResolveFilename = 1921;
constexpr quint32 Cancelled = 1223;
constexpr quint32 NoAssociation = 1155;  // no program is associated with the document
constexpr quint32 RequestAborted = 1235; // the program's "stopped by the user"
constexpr quint32 PrivilegeNotHeld = 1314;
constexpr quint32 DiskQuotaExceeded = 1295;
constexpr quint32 NotAFile = 12107; // the program's own: a FIFO, socket or device where a file belongs

// What the operation was looking for when the host said ENOENT: the object itself (2) or
// a folder on the way to it (3).
enum class Missing
{
    File,
    Path
};

// Maps a host errno to the Windows code. ENOENT becomes 2 or 3 as `missing` says.
[[nodiscard]] quint32 fromErrno(int err, Missing missing = Missing::File);

} // namespace WinError
