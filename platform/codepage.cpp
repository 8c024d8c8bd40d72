// What the code page conversions of every operating system share.
#include "platform/codepage.h"

namespace velt::platform {

// Walks the text one sequence at a time and returns false at the first malformed one, even after
// valid non-ASCII sequences; pure ASCII, empty text included, also gives false.
bool IsNonAsciiUtf8(std::string_view text) {
    bool nonAscii = false;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        size_t length;
        // Only the second byte gets a narrowed range; the later bytes need just the 10xxxxxx form.
        // For example, E0 80 AF fails because 0x80 is below 0xA0.
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
        } else {
            return false;
        }
        // Checked before text[i + 1] is read: "EA B8" at the end leaves 2 bytes for a length of 3.
        if (text.size() - i < length) return false;
        const unsigned char second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return nonAscii;
}

}  // namespace velt::platform
