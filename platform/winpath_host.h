// What the Windows-form path code (winpath.cpp) asks of the host system, one
// implementation per operating system: winpath_posix.cpp maps drive C: onto a host
// folder with case-blind matching of its own, winpath_win32.cpp onto the real drive
// (or the folder VELT_ROOT names), where the file system matches case-blind itself.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velt::platform::detail {

// Throws PathError for the path, naming it and the reason.
[[noreturn]] void FailPath(std::string_view windowsPath, std::string_view why);

// The host path of the components below drive C: ("." and ".." already resolved, each
// a CP949 name Windows allows). Throws PathError (FailPath) for a name that is not
// valid code page 949 text.
std::filesystem::path HostPathOf(const std::vector<std::string>& components,
                                 std::string_view windowsPath);

}  // namespace velt::platform::detail
