// Settings files of "KEY=VALUE" lines, the form systemd's EnvironmentFile reads and
// the files in /etc/velt take: a line starting with "#" is a comment, blanks around
// the key and the value and one pair of quotes around the value are dropped, and the
// last line of a key wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velt::platform {

// The value of the key in the text; nothing when no line sets it.
std::optional<std::string> ConfigValue(std::string_view text, std::string_view key);

// The whole of a small file (a settings file, a key), byte for byte; nothing when it
// cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace velt::platform
