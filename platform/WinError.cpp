/*
 * Turns a host errno into the Windows result code the program reports. Several errnos share one
 * code, and only ENOENT depends on the caller's Missing argument.
 */
#include "platform/WinError.h"

#include <cerrno>

namespace WinError {

quint32 fromErrno(int err, Missing missing)
{
    switch (err) {
    case 0:
        return Success;
    // The host does not say what was missing, so the caller decides whether it was the object
    // itself (2) or a folder on its path (3).
    case ENOENT:
        return missing == Missing::File ? FileNotFound : PathNotFound;
    case ENOTDIR:
        return PathNotFound;
    case EACCES:
    case EPERM:
    // Opening a folder as a file gives EISDIR, reported as 5 like the permission errors.
    case EISDIR:
        return AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return SharingViolation;
    case EAGAIN:
        return LockViolation;
    case EEXIST:
        return FileExists;
    case ENOSPC:
        return DiskFull;
    case EDQUOT:
        return DiskQuotaExceeded;
    case EINVAL:
        return InvalidParameter;
    case ENAMETOOLONG:
        return FilenameExcedRange;
    case ENOTEMPTY:
        return DirNotEmpty;
    case EXDEV:
        return NotSameDevice;
    case EROFS:
        return WriteProtect;
    case EIO:
        return GenFailure;
    case EMFILE:
    case ENFILE:
        return TooManyOpenFiles;
    case ENOMEM:
        return NotEnoughMemory;
    case EBADF:
        return InvalidHandle;
    case EFBIG:
        return FileTooLarge;
    case ELOOP:
        return CantResolveFilename;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
        return NotReady;
    case ETIMEDOUT:
        return SemTimeout;
    case ENOTSUP:
        return NotSupported;
    case EPIPE:
        return BrokenPipe;
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNREFUSED:
        return BadNetPath;
    case ECONNRESET:
    case ECONNABORTED:
    case ENETDOWN:
    case ENETUNREACH:
        return UnexpectedNetworkError;
    case EILSEQ:
        return InvalidName;
    case ECANCELED:
    // An interrupted call is reported as the program's own stop-by-user code.
    case EINTR:
        return RequestAborted;
    // Any errno not listed here becomes the general failure 31.
    default:
        return GenFailure;
    }
}

} // namespace WinError
