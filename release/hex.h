// Bytes as lowercase hexadecimal text and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt::release {

std::string ToHex(std::string_view bytes);

// Nothing unless the text is an even number of hexadecimal digits (either case) and
// nothing else: no blanks, no prefix.
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace velt::release
