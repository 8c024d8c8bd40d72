// Settings files of "KEY=VALUE" lines, the form systemd's EnvironmentFile reads and
// the files in /etc/velt take: a line starting with "#" is a comment, blanks around
// the key and the value and one pair of quotes around the value are dropped, and the
// last line of a key wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt::platform {

// The value of the key in the text; nothing when no line sets it.
std::optional<std::string> ConfigValue(std::string_view text, std::string_view key);

}  // namespace velt::platform
