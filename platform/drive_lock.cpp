/*
 * Takes an exclusive flock on a file of drive C: mapped from a Windows path, and keeps its
 * descriptor in a move-only DriveLock whose destructor closes it. TryAcquire returns an empty
 * optional only when another holder has the lock; other failures throw.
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
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + host);
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return DriveLock(fd);
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw std::system_error(error, std::generic_category(), "cannot lock " + host);
}

// The moved-from object holds -1, so its destructor closes nothing.
DriveLock::DriveLock(DriveLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DriveLock& DriveLock::operator=(DriveLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DriveLock::~DriveLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velt::platform
