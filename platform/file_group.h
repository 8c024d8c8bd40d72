// Handing a folder tree to a group, for a drive C: that every user of a workstation
// shares, and asking whether the program runs as the superuser. Linux only: a Windows
// drive's access is the administrator's matter, not the launcher's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace velt::platform {

// The id of the named group; nothing when the machine has no such group.
std::optional<unsigned> GroupIdOf(const std::string& name);

// Gives the file or folder to the group (its owner stays) and sets its permission
// bits, without following a link in the last part of the path.
std::error_code SetGroupAndPermissions(const std::filesystem::path& path, unsigned groupId,
                                       unsigned permissions);

bool RunsAsSuperuser();

}  // namespace velt::platform
