#include "app/window_log.h"

#include <string>

#include "platform/codepage.h"
#include "platform/file.h"

namespace velt::app {

void LogWindowLine(std::string_view utf8Line) {
    std::string line(utf8Line);
    line += '\n';
    platform::WriteToStandardError(line);  // nowhere to log to is no error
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
