// Stopping every running process of one image name.
#pragma once

#include <string_view>

namespace velt::app {

// Terminates every running process whose image name (the executable's file name with
// its extension) equals the name without regard to ASCII letter case. The calling
// process itself is never terminated; a process that cannot be terminated is left
// running, and nothing is reported. Returns once the terminated processes have
// ended (or after a short time), so that their files can be replaced at once.
void KillProcessByName(std::string_view imageName);

}  // namespace velt::app
