// A drive C: that every user of a Linux workstation shares: handed to the group of its
// users, so that each user's launcher can update it.
#pragma once

#include <filesystem>
#include <string>

namespace velt::app {

// The drive's folders become group-writable and setgid to the group (new files
// inherit it), the files below them group-writable, the programs keeping their
// execute bits. Throws LayoutError (workstation_layout.h) for a group the machine
// does not have or a file that cannot be handed over.
void ShareDriveWithGroup(const std::filesystem::path& root, const std::string& group);

}  // namespace velt::app
