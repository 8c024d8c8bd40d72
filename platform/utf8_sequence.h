// Reading UTF-8 a sequence at a time, shared by the code page conversions of every
// operating system.
#pragma once

#include <cstddef>
#include <string_view>

namespace velt::platform {

// How many bytes of a malformed UTF-8 text to replace with one '?': the lead byte and
// the continuation bytes that follow it, as far as the lead byte promises them. The
// text is not empty.
inline std::size_t MalformedSequenceLength(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const std::size_t promised = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t length = 1;
    while (length < promised && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace velt::platform
