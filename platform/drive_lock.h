// An exclusive lock held on a file of drive C: for as long as the object lives. The
// file stays open meanwhile; the system releases the lock when the process ends,
// however it ends, so a killed holder never blocks the next (flock on Linux; the
// Windows form is a file opened without sharing, or LockFileEx).
#pragma once

#include <optional>
#include <string_view>

namespace velt::platform {

class DriveLock {
public:
    // Opens (creating when missing) the file of the Windows-form path and takes its
    // lock without waiting. Empty when another process holds it; throws PathError
    // or std::system_error when the file cannot be opened at all.
    static std::optional<DriveLock> TryAcquire(std::string_view windowsPath);
    DriveLock(DriveLock&& other) noexcept;
    DriveLock& operator=(DriveLock&& other) noexcept;
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;
    ~DriveLock();

private:
    explicit DriveLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace velt::platform
