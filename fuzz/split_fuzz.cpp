// SplitBytes and SplitText on any bytes. Besides never crashing: the fields joined
// by the separator give back the data up to where the scan stopped, no field holds
// a separator outside an escape, and without an escape byte both splitters agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "service/convert_error.h"
#include "service/field_split.h"

namespace {

using velt::service::ByteSet;

std::string Join(const std::vector<std::string>& fields, char separator) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) joined.push_back(separator);
        joined += fields[i];
    }
    return joined;
}

// What a split of data must give back when joined: the data up to the first NUL
// (the scan's end), less one separator right before that end.
std::string_view ExpectedJoin(std::string_view data, char separator) {
    data = data.substr(0, data.find('\0'));
    if (!data.empty() && data.back() == separator) data.remove_suffix(1);
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the separator, the second a white-space byte (0 = none).
    const char separator = static_cast<char>(bytes[0]);
    const auto blank = static_cast<unsigned char>(bytes[1]);
    if (separator == '\0') return 0;
    const std::string_view data(reinterpret_cast<const char*>(bytes) + 2, size - 2);
    const ByteSet separators{static_cast<unsigned char>(separator)};
    ByteSet whiteSpace;
    if (blank != 0) whiteSpace.Add(blank);

    std::vector<std::string> text;
    const int textCount = velt::service::SplitText(separators, whiteSpace, data, &text);
    FUZZ_REQUIRE(textCount == static_cast<int>(text.size()), "SplitText count");
    for (const std::string& field : text) {
        FUZZ_REQUIRE(field.find(separator) == std::string::npos, "separator inside a text field");
        FUZZ_REQUIRE(field.find('\0') == std::string::npos, "NUL inside a text field");
    }
    if (blank == 0) {
        FUZZ_REQUIRE(Join(text, separator) == ExpectedJoin(data, separator),
                     "SplitText fields do not join back to the text");
    }

    std::vector<std::string> fields;
    bool converted = true;
    try {
        const int count = velt::service::SplitBytes(separators, whiteSpace, data, &fields);
        FUZZ_REQUIRE(count == static_cast<int>(fields.size()), "SplitBytes count");
    } catch (const velt::service::EConvertError&) {
        converted = false;
    }
    const bool hasEscape = data.find('\x14') != std::string_view::npos;
    if (!hasEscape) {
        FUZZ_REQUIRE(converted, "SplitBytes failed without an escape byte");
        FUZZ_REQUIRE(fields == text, "SplitBytes and SplitText disagree without escapes");
    } else if (converted && blank == 0 && separator != '\x14') {
        // The joined fields are a prefix of the data that ends where the scan stopped:
        // at the end, or at a NUL outside any escape.
        const std::string joined = Join(fields, separator);
        FUZZ_REQUIRE(data.substr(0, joined.size()) == joined, "SplitBytes fields are not the data");
        std::size_t stop = joined.size();
        if (stop < data.size() && data[stop] == separator) ++stop;
        FUZZ_REQUIRE(stop == data.size() || data[stop] == '\0', "SplitBytes stopped early");
    }

    // A null target adds nothing and says so.
    FUZZ_REQUIRE(velt::service::SplitText(separators, whiteSpace, data, nullptr) == 0, "null target");
    return 0;
}
