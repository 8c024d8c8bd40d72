/*
 * LogWindowLine passes a line on to WriteLogLine, and MessageLogLine turns CP949 message text into
 * a UTF-8 log line.
 */
#include "app/window_log.h"

#include <string>

#include "app/run_log.h"
#include "platform/codepage.h"

namespace velt::app {

void LogWindowLine(std::string_view utf8Line) { WriteLogLine(utf8Line); }

std::string MessageLogLine(std::string_view cp949Text) {
    std::string line = "message: ";
    // Escaping carriage returns keeps a multi-line message on one log line: "a\rb" becomes
    // message: a\rb.
    for (char c : velt::platform::Cp949ToUtf8(cp949Text)) {
        if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

}  // namespace velt::app
