// The launcher window's log lines: UTF-8, one line per event, to standard error and
// the run's log file (see run_log.h).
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
