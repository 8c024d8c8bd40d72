// The update engine's log: one line per event, in UTF-8, on standard error and in the
// program's copy of its log (platform/log_line.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::update {

// Writes "update: " and the line (UTF-8) and a line feed, in one write.
void LogLine(std::string_view utf8Line);

// A CP949 text (a file name from the server or the disk) for the log.
std::string ForLog(std::string_view cp949);

// Milliseconds since start, for "in N ms".
int64_t ElapsedMs(std::chrono::steady_clock::time_point start);

}  // namespace velt::update
