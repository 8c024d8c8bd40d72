#include "update/update_log.h"

#include <cerrno>

#include <unistd.h>

#include "platform/codepage.h"

namespace velt::update {

void LogLine(std::string_view utf8Line) {
    std::string line = "update: ";
    line.append(utf8Line);
    line.push_back('\n');
    // One write per line keeps lines whole when other layers log at the same time.
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log: not worth failing an update over
        done += static_cast<size_t>(n);
    }
}

std::string ForLog(std::string_view cp949) { return platform::Cp949ToUtf8(cp949); }

int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace velt::update
