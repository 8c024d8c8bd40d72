// Processes: a snapshot from /proc, termination, detached start.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace velt::platform {

struct ProcessEntry {
    pid_t pid = 0;
    // The file name (no folder) of the executable the process runs; for a script
    // started through its interpreter, the script's file name.
    std::string imageName;
};

// Every process the system shows. Processes that vanish meanwhile are left out.
std::vector<ProcessEntry> ProcessSnapshot();

// SIGKILL; false when the process could not be signalled (gone, another user's).
bool TerminateProcess(pid_t pid);

// Starts the program of a Windows-form path (no arguments) detached: no wait, no
// zombie, the current directory inherited. False when it could not be started
// (missing file, not executable, not mappable).
bool StartDetached(std::string_view windowsProgramPath);

}  // namespace velt::platform
