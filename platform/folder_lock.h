// An advisory lock on a folder, taken on the folder itself: shared by the readers of
// what it holds, exclusive for the one writer that switches its contents, so that a
// reader sees the folder as it was before the switch or after it, never in between.
// Only processes that take the lock are held back; it is released with the object
// (or when the process ends, however it ends).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>
#include <system_error>

#include "platform/unique_fd.h"

namespace velt::platform {

class FolderLock {
public:
    enum class Mode { Shared, Exclusive };

    // Waits as long as it takes. Throws std::system_error when the folder cannot be
    // opened or locked.
    static FolderLock Take(const std::filesystem::path& folder, Mode mode);
    // Waits at most maxWait; nothing when the lock is still held the other way then.
    // Throws std::system_error as Take does.
    static std::optional<FolderLock> TakeWithin(const std::filesystem::path& folder, Mode mode,
                                                std::chrono::milliseconds maxWait);


private:
    explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;  // closing the last descriptor releases the lock
};

}  // namespace velt::platform
