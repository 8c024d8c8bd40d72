// The binary decoder on any payload: either the data are exactly the N bytes after
// the nine-byte prefix, N being its eight digits, or it fails with a conversion
// error, leaving no data and the earlier size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "service/convert_error.h"
#include "service/message_binary.h"

namespace {

bool EightDigits(std::string_view text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const std::string payload(reinterpret_cast<const char*>(bytes), size);
    velt::service::TKmMessageBinary binary;
    binary.Size = -5;
    const bool wellFormed = payload.size() >= 9 && EightDigits(payload.substr(1, 8)) &&
                            std::stoull(payload.substr(1, 8)) <= payload.size() - 9;
    try {
        binary.Decode(payload);
    } catch (const velt::service::EConvertError&) {
        FUZZ_REQUIRE(!wellFormed, "a well-formed payload refused");
        FUZZ_REQUIRE(binary.Size == -5, "size changed by a failed decode");
        FUZZ_REQUIRE(binary.DataView().empty(), "data kept after a failed decode");
        return 0;
    }
    FUZZ_REQUIRE(wellFormed, "a malformed payload accepted");
    const std::size_t n = std::stoull(payload.substr(1, 8));
    FUZZ_REQUIRE(binary.Size == static_cast<int64_t>(n), "size");
    FUZZ_REQUIRE(binary.DataView() == std::string_view(payload).substr(9, n), "data");
    FUZZ_REQUIRE(binary.TakeData() == payload.substr(9, n), "taken data");
    FUZZ_REQUIRE(binary.DataView().empty(), "data left after TakeData");
    return 0;
}
