/*
 * Takes an exclusive, non-blocking flock on the host file that a Windows-style path maps to,
 * creating the file if it is absent; the returned DriveLock owns the descriptor, and the lock
 * holds while that descriptor stays open.
 */
#include "platform/drive_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "platform/winpath.h"

namespace velt::platform {

std::optional<DriveLock> DriveLock::TryAcquire(std::string_view windowsPath) {
    const std::string host = HostPath(windowsPath).string();
    // Close-on-exec: the programs the holder starts must not inherit (and so keep)
    // the lock.
    UniqueFd fd(::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd) throw std::system_error(errno, std::generic_category(), "cannot open " + host);
    int locked;
    // A call interrupted by a signal (EINTR) is retried; any other failure leaves errno for the
    // checks below.
    do {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return DriveLock(std::move(fd));
    const int error = errno;
    // EWOULDBLOCK means another open of the file holds the lock, which is an answer rather than an
    // error.
    if (error == EWOULDBLOCK) return std::nullopt;
    throw std::system_error(error, std::generic_category(), "cannot lock " + host);
}

}  // namespace velt::platform
