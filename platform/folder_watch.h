// Tells a reader that keeps what it read from a folder whether it must look again.
// Anything created, written, renamed, removed or re-attributed in the folder after the
// watch was set shows as a change at the next ask; so does the folder itself being
// renamed or removed (the watch then moves to whatever folder is under the name), and
// anything the system could not report. A folder reached through a symbolic link (the
// link could be pointed elsewhere unseen), or one that cannot be watched, reports a
// change at every ask: the reader then looks every time, as it would without a watch.
#pragma once

#include <filesystem>

#include "platform/unique_fd.h"

namespace velt::platform {

class FolderWatch {
public:
    explicit FolderWatch(std::filesystem::path folder);  // never throws

    // Whether anything may have changed since the previous ask (or since the watch
    // was set). A change made before the call returns is reported by this call or an
    // earlier one. One system call when nothing changed. Not for two threads at once.
    bool ChangedSinceLastAsked();

    bool Works() const { return static_cast<bool>(fd_); }

private:
    void Set();

    std::filesystem::path folder_;
    bool linked_ = false;
    UniqueFd fd_;  // the kernel's queue of the folder's changes; none when unwatched
};

}  // namespace velt::platform
