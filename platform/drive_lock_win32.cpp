// The drive lock on Windows: LockFileEx on the whole file. The handle is not
// inherited, so the programs the holder starts do not keep the lock; the system
// releases it when the holder ends, however it ends.
#include "platform/drive_lock.h"

#include <system_error>

#include "platform/codepage_win32.h"
#include "platform/handle_win32.h"
#include "platform/system_error_win32.h"
#include "platform/winpath.h"

namespace velt::platform {

std::optional<DriveLock> DriveLock::TryAcquire(std::string_view windowsPath) {
    const std::filesystem::path host = HostPath(windowsPath);
    // Shared for reading and writing: the lock, not the open, keeps a second holder out,
    // so a look at the file by anyone else is never mistaken for a holder.
    UniqueFd fd = HoldHandle(::CreateFileW(host.c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!fd) throw std::system_error(LastWindowsError(), "cannot open " + WideToCp949Lossy(host.wstring()));
    OVERLAPPED whole{};
    if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &whole))
        return DriveLock(std::move(fd));
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::nullopt;
    throw std::system_error(GenericErrorOf(error), "cannot lock " + WideToCp949Lossy(host.wstring()));
}

}  // namespace velt::platform
