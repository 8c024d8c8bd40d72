// An exclusive lock held on a file of drive C: for as long as the object lives. The
// file stays open meanwhile; the system releases the lock when the process ends,
// however it ends, so a killed holder never blocks the next (flock on Linux; the
// Windows form is a file opened without sharing, or LockFileEx).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "platform/unique_fd.h"

namespace velt::platform {

class DriveLock {
public:
    // Opens (creating when missing) the file of the Windows-form path and takes its
    // lock without waiting. Empty when another process holds it; throws PathError
    // or std::system_error when the file cannot be opened at all.
    static std::optional<DriveLock> TryAcquire(std::string_view windowsPath);

private:
    explicit DriveLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;  // closing the last descriptor releases the lock
};

}  // namespace velt::platform
