/*
 * Implements FolderLock with flock on a read-only descriptor of the folder itself. Both entry
 * points open the folder first and then try flock, so a returned object always owns a descriptor
 * that already holds the lock.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace velt::platform {

namespace {

UniqueFd OpenFolder(const std::filesystem::path& folder) {
    // Without O_CLOEXEC, a program started meanwhile would inherit the descriptor and keep the
    // lock held after this object is gone.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw std::system_error(errno, std::generic_category(), "cannot open " + folder.string());
    return fd;
}

int LockOperation(FolderLock::Mode mode) { return mode == FolderLock::Mode::Shared ? LOCK_SH : LOCK_EX; }

}  // namespace

FolderLock FolderLock::Take(const std::filesystem::path& folder, Mode mode) {
    FolderLock lock(OpenFolder(folder));
    // A signal that interrupts the blocking wait gives EINTR, which retries instead of failing.
    while (::flock(lock.fd_.Get(), LockOperation(mode)) != 0) {
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + folder.string());
    }
    return lock;
}

std::optional<FolderLock> FolderLock::TakeWithin(const std::filesystem::path& folder, Mode mode,
                                                 std::chrono::milliseconds maxWait) {
    FolderLock lock(OpenFolder(folder));
    const auto giveUp = std::chrono::steady_clock::now() + maxWait;
    // A switch holds the lock for a few renames: a short sleep between tries is
    // enough, and a stuck writer costs the reader no more than maxWait.
    for (;;) {
        // With LOCK_NB, flock fails with EWOULDBLOCK at once. With maxWait 0ms, there is one try
        // and then nothing is returned.
        if (::flock(lock.fd_.Get(), LockOperation(mode) | LOCK_NB) == 0) return lock;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + folder.string());
        if (std::chrono::steady_clock::now() >= giveUp) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace velt::platform
