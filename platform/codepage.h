// Code page 949 (Microsoft's Unified Hangul Code) to and from UTF-8. Texts stay CP949
// inside the program; they become UTF-8 only where a person sees them.
#pragma once

#include <string>
#include <string_view>

namespace velt::platform {

// Bytes that are not valid CP949 become U+FFFD.
std::string Cp949ToUtf8(std::string_view cp949);

// Characters CP949 cannot carry become '?'.
std::string Utf8ToCp949(std::string_view utf8);

}  // namespace velt::platform
