// The text of an INI settings file: looking a value up and setting one while every
// other byte of the file stays as it was. Texts are CP949 byte strings; section and
// key names match without regard to ASCII letter case, and the two bytes of a Korean
// character are always compared exactly (a trail byte may look like an ASCII letter).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt::app {

// The value of the key in the first section of that name, trimmed of blanks; nothing
// when the section or the key is missing.
std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key);

// The content with the key set to the value in the first section of that name: the
// key's line is replaced, or a line is added after the last line of the section, or
// the section is appended with the one key. Every other line keeps its bytes and its
// line end; new lines take the file's own line end (CR LF when it has none yet).
std::string SetIniValue(std::string_view content, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace velt::app
