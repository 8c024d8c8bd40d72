#include "platform/drive_config.h"

#include <fstream>
#include <sstream>
#include <string>

namespace velt::platform {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::filesystem::path> DriveFromConfigText(std::string_view text) {
    std::optional<std::filesystem::path> drive;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != kDriveKey) continue;
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // A relative folder would depend on where the launcher was started from.
        if (!value.empty() && value.front() == '/') {
            drive = std::filesystem::path(value).lexically_normal();
        } else {
            drive.reset();
        }
    }
    return drive;
}

std::optional<std::filesystem::path> DriveFromConfigFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return DriveFromConfigText(text.str());
}

const std::optional<std::filesystem::path>& MachineDrive() {
    // Read once: DriveRoot is asked for every path the launcher maps.
    static const std::optional<std::filesystem::path> drive =
        DriveFromConfigFile(std::filesystem::path(kMachineConfigFile));
    return drive;
}

}  // namespace velt::platform
