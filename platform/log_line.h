// Where every layer's log lines go: standard error, and a copy to whatever the program
// adds (the launcher keeps its run's log in a file on the drive). The lower layers log
// through here so that their lines reach that copy too.
#pragma once

#include <string_view>

namespace velt::platform {

// Takes a copy of each line (UTF-8, with its line feed). Called on the thread that
// logs, one line at a time from any thread: it must guard what it writes to.
using LogCopy = void (*)(std::string_view line);

// Sets (or, with nullptr, removes) the copy; lines logged from then on reach it.
void SetLogCopy(LogCopy copy);

// Writes the line (UTF-8, ending with a line feed) to standard error in one write, and
// hands it to the copy.
void WriteLogText(std::string_view line);

// The same for a line without its line feed: the feed is added before the one write.
void WriteLogLine(std::string_view line);

}  // namespace velt::platform
