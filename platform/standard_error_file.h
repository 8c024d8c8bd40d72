// The process's standard error into a log file, for a server run without a journal:
// appended to, so that several runs and a rotation tool can share it, and opened
// again (after the tool moved it away) without a restart. Linux only.
#pragma once

#include <filesystem>
#include <system_error>

namespace velt::platform {

// Opens the file for appending (made with mode 0640 when missing; a link in the last
// part of the path is refused) and makes it the process's standard error, in one
// step for every thread writing to it. On an error, standard error stays as it was.
std::error_code RedirectStandardErrorTo(const std::filesystem::path& file);

}  // namespace velt::platform
