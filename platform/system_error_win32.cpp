/*
 * Maps a Windows error code to the nearest errno value in a generic-category error_code; several
 * Windows codes fold into one errno.
 */
#include "platform/system_error_win32.h"

#include <cerrno>

namespace velt::platform {

std::error_code GenericErrorOf(DWORD windowsError) {
    // Any code the switch does not list keeps EIO.
    int number = EIO;
    switch (windowsError) {
        // Success is the empty error_code, which tests false.
        case ERROR_SUCCESS: return {};
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME: number = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD: number = EACCES; break;
        // A file another process holds open without sharing, or a program that runs.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY: number = EBUSY; break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: number = EEXIST; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: number = ENOSPC; break;
        case ERROR_DIRECTORY: number = ENOTDIR; break;
        case ERROR_DIR_NOT_EMPTY: number = ENOTEMPTY; break;
        case ERROR_INVALID_HANDLE: number = EBADF; break;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER: number = EINVAL; break;
        case ERROR_FILENAME_EXCED_RANGE: number = ENAMETOOLONG; break;
        case ERROR_TOO_MANY_OPEN_FILES: number = EMFILE; break;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: number = ENOMEM; break;
        // Maps to ELOOP, the errno POSIX gives when a path has too many links to resolve.
        case ERROR_CANT_RESOLVE_FILENAME: number = ELOOP; break;
        default: break;
    }
    return {number, std::generic_category()};
}

}  // namespace velt::platform
