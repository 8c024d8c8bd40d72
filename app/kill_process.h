// Stopping every running process of some image names.
#pragma once

#include <span>
#include <string_view>

namespace velt::app {

// Terminates every running process whose image name (the executable's file name with
// its extension) equals the name without regard to ASCII letter case. The calling
// process itself is never terminated; a process that cannot be terminated is left
// running, and nothing is reported. Returns once the terminated processes have
// ended (or after a short time), so that their files can be replaced at once.
void KillProcessByName(std::string_view imageName);

// The same for several names at once, from one look at the running processes (a walk
// through every process costs as much for six names as for one): the processes of
// the first name are terminated first, then those of the second, and so on.
void KillProcessesByNames(std::span<const std::string_view> imageNames);

}  // namespace velt::app
