#include "app/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/winpath.h"

namespace velt::app {
namespace {

std::mutex logMutex;
int logFd = -1;  // guarded by logMutex
uint64_t logBytes = 0;
uint64_t logMaxBytes = 0;
bool logCut = false;

void WriteWhole(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere to log to
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
}

std::filesystem::path RunFile(const std::filesystem::path& folder, int run) {
    std::string name(kRunLogName);
    if (run > 0) name += "." + std::to_string(run);
    return folder / (name + ".log");
}

std::string LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

// Closes the file; logMutex is held.
void CloseLocked() {
    if (logFd >= 0) ::close(logFd);
    logFd = -1;
}

}  // namespace

std::filesystem::path OpenRunLogFile(RunLogLimits limits) {
    std::filesystem::path folder;
    try {
        folder = platform::HostPath(kRunLogFolder);
    } catch (const platform::PathError&) {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The oldest kept run goes, the others move up by one, this run's file is new.
    for (int run = limits.runsKept - 1; run >= 1; --run) {
        std::filesystem::rename(RunFile(folder, run - 1), RunFile(folder, run), ec);
    }
    const std::filesystem::path file = RunFile(folder, 0);
    // Group-writable: on a drive the users of a workstation share, the next user's
    // launcher starts the file anew.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                          0664);
    if (fd < 0) return {};
    std::lock_guard lock(logMutex);
    CloseLocked();
    logFd = fd;
    logBytes = 0;
    logMaxBytes = limits.maxFileBytes;
    logCut = false;
    const std::string header = LocalTime("%Y-%m-%d %H:%M:%S") + " VeltControl run, process " +
                               std::to_string(::getpid()) + "\n";
    WriteWhole(logFd, header);
    logBytes += header.size();
    return file;
}

void CloseRunLogFile() {
    std::lock_guard lock(logMutex);
    CloseLocked();
}

void WriteLogLine(std::string_view utf8Line) {
    std::string line(utf8Line);
    line += '\n';
    WriteWhole(STDERR_FILENO, line);

    std::lock_guard lock(logMutex);
    if (logFd < 0 || logCut) return;
    std::string stamped = LocalTime("%H:%M:%S ") + line;
    // A line goes in only with room left for the note after it: one note instead of
    // the rest of the run, so that a looping run cannot fill the drive.
    constexpr std::string_view kCutNote = "(the rest of this run's log is on standard error only: the file is full)\n";
    if (logBytes + stamped.size() + kCutNote.size() > logMaxBytes) {
        logCut = true;
        stamped = kCutNote;
        if (logBytes + stamped.size() > logMaxBytes) return;
    }
    WriteWhole(logFd, stamped);
    logBytes += stamped.size();
}

}  // namespace velt::app
