#include "app/window_log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codepage.h"

namespace velt::app {

void LogWindowLine(std::string_view utf8Line) {
    std::string line(utf8Line);
    line += '\n';
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere to log to
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

std::string MessageLogLine(std::string_view cp949Text) {
    std::string line = "message: ";
    for (char c : velt::platform::Cp949ToUtf8(cp949Text)) {
        if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

}  // namespace velt::app
