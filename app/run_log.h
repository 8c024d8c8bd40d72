// The launcher's log: every line goes to standard error and, once the run's log file
// is open, also to "C:\Kelm\log\VeltControl.log" on the drive, where it can be read
// after the run whatever the desktop did with standard error. Each run starts that
// file anew and keeps the runs before it as VeltControl.1.log (the one before) up to
// VeltControl.4.log; a file stops growing at 1 MiB, so the folder stays small.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/log_line.h"

namespace velt::app {

inline constexpr std::string_view kRunLogFolder = "C:\\Kelm\\log";
inline constexpr std::string_view kRunLogName = "VeltControl";

struct RunLogLimits {
    int runsKept = 5;                   // this run's file and the four before it
    uint64_t maxFileBytes = 1u << 20;  // a line that would pass it is left out, and noted once
};

// Shifts the earlier runs' files and opens a new one for this run (the folder is made
// when missing). Returns the host path of the file, or an empty path when there is
// none (the drive cannot be written): the log then goes to standard error only.
std::filesystem::path OpenRunLogFile(RunLogLimits limits = {});

// Closes the file; later lines go to standard error only.
void CloseRunLogFile();

// WriteLogLine (platform/log_line.h) writes a line (UTF-8, no line end) and a line
// feed to standard error, and to the file with the local time before it. Each line is
// written whole, so that lines of the programs the launcher starts never cut into it.
// Safe from any thread.
using platform::WriteLogLine;

}  // namespace velt::app
