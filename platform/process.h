// Processes: a snapshot of the running ones, termination, detached start.
#pragma once

#include <chrono>
#include <optional>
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

// The calling process.
pid_t CurrentProcessId();

// Ends it at once (SIGKILL; TerminateProcess on Windows); false when it could not be
// ended (gone, another user's). The id may have been given to another process since
// it was read: to stop a process found in a snapshot, use ProcessHandle.
bool TerminateProcess(pid_t pid);

// A handle on one process that stays tied to it: once opened, a process that ends and
// whose id is given to a new one leaves the handle pointing at the ended process, so
// terminating through it can never reach the newcomer (a pidfd on Linux; OpenProcess
// on Windows).
class ProcessHandle {
public:
    // The process that has this id now; empty when there is none (or it cannot be
    // opened). Open, then check with ImageName that it is still the one wanted.
    static std::optional<ProcessHandle> Open(pid_t pid);
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle();

    pid_t Pid() const { return pid_; }
    // The image name (as ProcessSnapshot gives it) of the process the handle holds;
    // empty when it has ended.
    std::optional<std::string> ImageName() const;
    // SIGKILL to exactly this process; false when it has ended or cannot be signalled.
    bool Terminate() const;
    // Waits until the process has ended (a zombie has ended) or the time is up; true
    // when it has ended.
    bool WaitForEnd(std::chrono::milliseconds limit) const;

private:
    ProcessHandle(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    pid_t pid_ = 0;
    int fd_ = -1;
};

// Starts the program of a Windows-form path (no arguments) detached: no wait, no
// zombie, the current directory inherited. False when it could not be started
// (missing file, not executable, not mappable).
bool StartDetached(std::string_view windowsProgramPath);

}  // namespace velt::platform
