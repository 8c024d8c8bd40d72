// One open file or socket descriptor of our own: closed when it goes, moved but never
// copied, so that no path through a function can leak it or close it twice.
#pragma once

#include <utility>

namespace velt::platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool IsOpen() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return IsOpen(); }

    // Hands the descriptor over to the caller, who closes it.
    int Release() noexcept { return std::exchange(fd_, -1); }

    // Closes the one held (if any) and holds fd instead.
    void Reset(int fd = -1) noexcept;

    // Closes now and says whether the close went well: a write that the system only
    // reports as failed at close (a full disk on some file systems) is not lost.
    // True when nothing was open.
    bool Close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace velt::platform
