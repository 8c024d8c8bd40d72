#include "platform/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace velt::platform {

namespace {

constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

bool ReachedThroughLink(const std::filesystem::path& folder) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error).lexically_normal();
    if (error) return false;
    const auto canonical = std::filesystem::canonical(absolute, error);
    return !error && canonical != absolute;
}

}  // namespace

FolderWatch::FolderWatch(std::filesystem::path folder) : folder_(std::move(folder)) {
    linked_ = ReachedThroughLink(folder_);
    Set();
}

void FolderWatch::Set() {
    fd_ = UniqueFd();
    if (linked_) return;
    UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) return;
    if (::inotify_add_watch(fd.Get(), folder_.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW) < 0) return;
    fd_ = std::move(fd);
}

bool FolderWatch::ChangedSinceLastAsked() {
    if (!fd_) {
        Set();  // the folder may be there now
        return true;
    }
    // Events are queued when the change is made, so an empty queue means nothing
    // changed. A queue longer than the buffer is read on at the next ask, which
    // reports a change again.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = ::read(fd_.Get(), events, sizeof events);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return false;
        bool watchEnded = got <= 0;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) watchEnded = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        // The folder was renamed or removed: watch the one under its name now, if any.
        if (watchEnded) Set();
        return true;
    }
}

}  // namespace velt::platform
