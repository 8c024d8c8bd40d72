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

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF) and holds at least one non-ASCII character: such a file was written
// in UTF-8, since Korean text in CP949 is almost never also valid UTF-8.
bool IsNonAsciiUtf8(std::string_view text);

}  // namespace velt::platform
