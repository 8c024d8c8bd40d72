/*
 * Keeps the copy in an atomic function pointer, so it can be set while other threads log, without
 * a lock.
 */
#include "platform/log_line.h"

#include <atomic>
#include <string>

#include "platform/file.h"

namespace velt::platform {
namespace {

std::atomic<LogCopy> logCopy{nullptr};

}  // namespace

void SetLogCopy(LogCopy copy) { logCopy = copy; }

void WriteLogText(std::string_view line) {
    WriteToStandardError(line);  // nowhere to log to is no error
    // Loaded once, so the test and the call use the same pointer.
    if (const LogCopy copy = logCopy.load()) copy(line);
}

void WriteLogLine(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line).push_back('\n');
    WriteLogText(text);
}

}  // namespace velt::platform
