#include "app/run_log.h"

#include <cstdio>
#include <mutex>

#include "platform/datetime.h"
#include "platform/file.h"
#include "platform/log_line.h"
#include "platform/process.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

// All guarded by logMutex.
std::mutex logMutex;
platform::File logFile;
uint64_t logBytes = 0;
uint64_t logMaxBytes = 0;
bool logCut = false;

std::filesystem::path RunFile(const std::filesystem::path& folder, int run) {
    std::string name(kRunLogName);
    if (run > 0) name += "." + std::to_string(run);
    return folder / (name + ".log");
}

// "HH:MM:SS", after the date ("YYYY-MM-DD HH:MM:SS") when withDate.
std::string LocalTime(bool withDate) {
    const platform::DateTime now = platform::Now();
    char text[32];
    if (withDate) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                      now.minute, now.second);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    }
    return text;
}

// Closes the file; logMutex is held.
void CloseLocked() {
    if (logFile.IsOpen()) logFile.Close();
    logFile = platform::File();
}

// The copy of every layer's log lines, into the run's file while it is open.
void CopyToRunLogFile(std::string_view line) {
    std::lock_guard lock(logMutex);
    if (!logFile.IsOpen() || logCut) return;
    std::string stamped = LocalTime(false) + " ";
    stamped.append(line);
    // A line goes in only with room left for the note after it: one note instead of
    // the rest of the run, so that a looping run cannot fill the drive.
    constexpr std::string_view kCutNote = "(the rest of this run's log is on standard error only: the file is full)\n";
    if (logBytes + stamped.size() + kCutNote.size() > logMaxBytes) {
        logCut = true;
        stamped = kCutNote;
        if (logBytes + stamped.size() > logMaxBytes) return;
    }
    logFile.WriteAll(stamped);
    logBytes += stamped.size();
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
    // Kept only one run: the last run's file is still there. A new file is never made
    // over a name that exists (a link planted there included).
    std::filesystem::remove(file, ec);
    // Group-writable: on a drive the users of a workstation share, the next user's
    // launcher starts the file anew.
    platform::File opened = platform::File::CreateNew(file, 0664, ec);
    if (ec) return {};
    std::lock_guard lock(logMutex);
    CloseLocked();
    logFile = std::move(opened);
    logBytes = 0;
    logMaxBytes = limits.maxFileBytes;
    logCut = false;
    const std::string header = LocalTime(true) + " VeltControl run, process " +
                               std::to_string(platform::CurrentProcessId()) + "\n";
    logFile.WriteAll(header);  // nowhere to log to is no error
    logBytes += header.size();
    platform::SetLogCopy(CopyToRunLogFile);
    return file;
}

void CloseRunLogFile() {
    platform::SetLogCopy(nullptr);
    std::lock_guard lock(logMutex);
    CloseLocked();
}

}  // namespace velt::app
