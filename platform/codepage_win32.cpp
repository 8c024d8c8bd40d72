// Code page 949 on Windows: MultiByteToWideChar and WideCharToMultiByte with code
// page 949 (Microsoft's Unified Hangul Code), never the ANSI code page.
#include "platform/codepage.h"
#include "platform/codepage_win32.h"
#include "platform/utf8_sequence.h"

#include "platform/windows_api.h"

namespace velt::platform {
namespace {

constexpr UINT kCp949 = 949;
constexpr wchar_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The whole text in one call; nothing when a byte sequence is invalid.
std::optional<std::wstring> StrictToWide(std::string_view cp949) {
    if (cp949.empty()) return std::wstring();
    const int size = static_cast<int>(cp949.size());
    const int length = ::MultiByteToWideChar(kCp949, MB_ERR_INVALID_CHARS, cp949.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(kCp949, MB_ERR_INVALID_CHARS, cp949.data(), size, wide.data(), length);
    return wide;
}

// One character's CP949 bytes; nothing when the code page lacks it.
std::optional<std::string> CharToCp949(std::wstring_view wide) {
    BOOL usedDefault = FALSE;
    char bytes[8];
    const int n = ::WideCharToMultiByte(kCp949, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                        bytes, sizeof bytes, nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(n));
}

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The code point of the well-formed UTF-8 sequence at the start of the text and its
// length; nothing for a malformed one (overlong forms, surrogates and values past
// U+10FFFF included).
std::optional<std::pair<char32_t, size_t>> DecodeUtf8(std::string_view text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    char32_t cp = 0, minimum = 0;
    if (lead < 0x80) return std::pair<char32_t, size_t>{lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair<char32_t, size_t>{cp, length};
}

// Every byte sequence decoded on its own; an invalid one becomes U+FFFD for its first
// byte, and the text goes on after that byte.
std::wstring LenientToWide(std::string_view cp949) {
    std::wstring wide;
    wide.reserve(cp949.size());
    size_t i = 0;
    while (i < cp949.size()) {
        const unsigned char c = static_cast<unsigned char>(cp949[i]);
        if (c < 0x80) {
            wide += static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        if (IsLeadByte(c) && i + 1 < cp949.size()) {
            if (auto pair = StrictToWide(cp949.substr(i, 2)); pair && pair->size() == 1) {
                wide += *pair;
                i += 2;
                continue;
            }
        }
        wide += kReplacement;
        ++i;
    }
    return wide;
}

}  // namespace

std::optional<std::wstring> Cp949ToWide(std::string_view cp949) {
    if (IsAscii(cp949)) return std::wstring(cp949.begin(), cp949.end());
    // Pair by pair, not in one call: Windows decodes some lone bytes (0x80, 0xFF) to
    // characters of its own where the code page has none.
    std::wstring wide = LenientToWide(cp949);
    if (wide.find(kReplacement) != std::wstring::npos) return std::nullopt;
    return wide;
}

std::optional<std::string> WideToCp949(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] < 0x80) {
            out += static_cast<char>(wide[i]);
            continue;
        }
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        std::optional<std::string> bytes = CharToCp949(wide.substr(i, pair ? 2 : 1));
        if (!bytes) return std::nullopt;
        out += *bytes;
        if (pair) ++i;
    }
    return out;
}

std::string WideToCp949Lossy(std::wstring_view wide) { return Utf8ToCp949(WideToUtf8(wide)); }

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    return WideToUtf8(LenientToWide(cp949));
}

std::string Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        std::optional<std::pair<char32_t, size_t>> decoded = DecodeUtf8(utf8);
        if (!decoded) {
            out += '?';
            utf8.remove_prefix(MalformedSequenceLength(utf8));
            continue;
        }
        auto [cp, length] = *decoded;
        utf8.remove_prefix(length);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF) {
            out += '?';  // CP949 has nothing outside the Basic Multilingual Plane
        } else {
            const wchar_t unit = static_cast<wchar_t>(cp);
            out += CharToCp949(std::wstring_view(&unit, 1)).value_or("?");
        }
    }
    return out;
}

}  // namespace velt::platform
