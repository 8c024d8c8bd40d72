// Where drive C: lies when VELT_ROOT does not say: the machine-wide setting file
// /etc/velt/veltcontrol.conf, "KEY=VALUE" lines ("#" starts a comment line), whose
// DRIVE_C names the folder every user's launcher shares (the package sets
// /var/lib/veltcontrol/C). Without that file each user has a drive of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velt::platform {

inline constexpr std::string_view kMachineConfigFile = "/etc/velt/veltcontrol.conf";
inline constexpr std::string_view kDriveKey = "DRIVE_C";

// The value of DRIVE_C in the file's text, when it names an absolute folder; the last
// line wins, surrounding blanks and one pair of quotes are dropped.
std::optional<std::filesystem::path> DriveFromConfigText(std::string_view text);

// DRIVE_C of the file, or nothing when the file is missing, unreadable or has none.
std::optional<std::filesystem::path> DriveFromConfigFile(const std::filesystem::path& file);

// DRIVE_C of /etc/velt/veltcontrol.conf, read once per process.
const std::optional<std::filesystem::path>& MachineDrive();

}  // namespace velt::platform
