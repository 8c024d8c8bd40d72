#include "platform/log_line.h"

#include <atomic>

#include "platform/file.h"

namespace velt::platform {
namespace {

std::atomic<LogCopy> logCopy{nullptr};

}  // namespace

void SetLogCopy(LogCopy copy) { logCopy = copy; }

void WriteLogText(std::string_view line) {
    WriteToStandardError(line);  // nowhere to log to is no error
    if (const LogCopy copy = logCopy.load()) copy(line);
}

}  // namespace velt::platform
