#include "update/update_log.h"

#include "platform/codepage.h"
#include "platform/log_line.h"

namespace velt::update {

void LogLine(std::string_view utf8Line) {
    std::string line = "update: ";
    line.append(utf8Line);
    line.push_back('\n');
    // One write per line keeps lines whole when other layers log at the same time;
    // nowhere to log is not worth failing an update over.
    platform::WriteLogText(line);
}

std::string ForLog(std::string_view cp949) { return platform::Cp949ToUtf8(cp949); }

int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace velt::update
