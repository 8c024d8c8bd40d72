#include "app/kill_process.h"

#include <chrono>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

// SIGKILL takes effect asynchronously; an executable that is still mapped cannot be
// rewritten in place, so the caller waits for the processes to end.
constexpr auto kEndWait = std::chrono::seconds(3);

}  // namespace

void KillProcessByName(std::string_view imageName) { KillProcessesByNames({&imageName, 1}); }

void KillProcessesByNames(std::span<const std::string_view> imageNames) {
    const pid_t self = platform::CurrentProcessId();
    const std::vector<platform::ProcessEntry> running = platform::ProcessSnapshot();
    std::vector<platform::ProcessHandle> signalled;
    for (std::string_view imageName : imageNames) {
        for (const platform::ProcessEntry& p : running) {
            if (p.pid == self || !platform::SameTextAscii(p.imageName, imageName)) continue;
            // The process seen in the snapshot may have ended and its id gone to another
            // since: the handle is checked to be still that program, and the signal goes
            // through the handle, which a newcomer with the same id never gets.
            std::optional<platform::ProcessHandle> process = platform::ProcessHandle::Open(p.pid);
            if (!process) continue;
            const std::optional<std::string> name = process->ImageName();
            if (!name || !platform::SameTextAscii(*name, imageName)) continue;
            if (process->Terminate()) signalled.push_back(std::move(*process));
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    for (const platform::ProcessHandle& process : signalled) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        process.WaitForEnd(std::max(left, std::chrono::milliseconds(0)));
    }
}

}  // namespace velt::app
