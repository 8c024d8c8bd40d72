#include "app/kill_process.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/process.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

// SIGKILL takes effect asynchronously; an executable that is still mapped cannot be
// rewritten in place, so the caller waits for the processes to end.
constexpr auto kEndWait = std::chrono::seconds(3);
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Ended: no longer listed, or a zombie waiting for its parent (its memory, and so its
// executable, is already released).
bool HasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return true;
    // "pid (command name) S ...": the name may hold blanks and parentheses.
    size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    char state = line[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace

void KillProcessByName(std::string_view imageName) { KillProcessesByNames({&imageName, 1}); }

void KillProcessesByNames(std::span<const std::string_view> imageNames) {
    const pid_t self = ::getpid();
    const std::vector<platform::ProcessEntry> running = platform::ProcessSnapshot();
    std::vector<pid_t> signalled;
    for (std::string_view imageName : imageNames) {
        for (const platform::ProcessEntry& p : running) {
            if (p.pid == self || !platform::SameTextAscii(p.imageName, imageName)) continue;
            if (platform::TerminateProcess(p.pid)) signalled.push_back(p.pid);
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    for (pid_t pid : signalled) {
        while (!HasEnded(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace velt::app
