#include "platform/drive_config.h"

#include "platform/config_text.h"

#include <string>

namespace velt::platform {

std::optional<std::filesystem::path> DriveFromConfigText(std::string_view text) {
    const std::optional<std::string> value = ConfigValue(text, kDriveKey);
    // A relative folder would depend on where the launcher was started from.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value).lexically_normal();
}

std::optional<std::filesystem::path> DriveFromConfigFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) return std::nullopt;
    return DriveFromConfigText(*text);
}

const std::optional<std::filesystem::path>& MachineDrive() {
    // Read once: DriveRoot is asked for every path the launcher maps.
    static const std::optional<std::filesystem::path> drive =
        DriveFromConfigFile(std::filesystem::path(kMachineConfigFile));
    return drive;
}

}  // namespace velt::platform
