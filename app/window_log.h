// The launcher's own log lines on standard error: UTF-8, one line per event, each
// written whole so that lines of the programs it starts never cut into them.
#pragma once

#include <string>
#include <string_view>

namespace velt::app {

// Writes the line and a line feed.
void LogWindowLine(std::string_view utf8Line);

// A message box as the log shows it: "message: " and the text in UTF-8, each carriage
// return written as the two characters \r.
std::string MessageLogLine(std::string_view cp949Text);

}  // namespace velt::app
