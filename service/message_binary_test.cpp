/*
 * Checks TKmMessageBinary on hand-built payloads: the bytes it yields, that a moved-in string is
 * kept in place rather than copied, and that every malformed payload throws, leaves no data and
 * keeps the last Size.
 */
#include "service/message_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "service/convert_error.h"

namespace velt::service {
namespace {

using namespace std::string_literals;

TEST(TKmMessageBinary, DecodesTheAnnouncedBytes) {
    struct Case {
        const char* name;
        std::string payload;
        std::string data;
    };
    // The cases cover bytes such as 0x00 and 0x1F inside the data, an announced length of zero,
    // and trailing bytes past N that must not count as data.
    const Case cases[] = {
        {"bytes of every kind", "\x14" "00000004\0\x01\x1F\xFF"s, "\0\x01\x1F\xFF"s},
        {"empty", "\x14" "00000000", ""},
        {"bytes past the announced length are not data", "\x14" "00000002abc", "ab"},
    };
    for (const Case& c : cases) {
        TKmMessageBinary binary;
        // An lvalue is passed here, so Decode works on its own copy and the case table stays
        // intact.
        binary.Decode(c.payload);
        EXPECT_EQ(binary.Size, static_cast<int64_t>(c.data.size())) << c.name;
        EXPECT_EQ(binary.DataView(), c.data) << c.name;
    }
}

TEST(TKmMessageBinary, AdoptsAMovedPayloadWithoutCopying) {
    std::string payload = "\x14" "00000400" + std::string(400, 'z');
    // The buffer address is taken before the move so that it can be compared with where the
    // decoded data lies.
    const char* bytes = payload.data();
    TKmMessageBinary binary;
    binary.Decode(std::move(payload));
    EXPECT_EQ(binary.DataView().data(), bytes + 9);
    // TakeData yields exactly the 400 data bytes, and the decoder holds nothing afterwards.
    EXPECT_EQ(binary.TakeData(), std::string(400, 'z'));
    EXPECT_TRUE(binary.DataView().empty());
}

TEST(TKmMessageBinary, MalformedPayloadRaisesAndEmptiesData) {
    // The faults are non-digit length characters, blanks, five bytes announced but four held, a
    // length cut to four digits (shorter than the nine-byte prefix), and an empty payload.
    const std::string faults[] = {
        "\x14" "0000x004abcd",   // not digits
        "\x14" "   4abcd",       // blanks are not digits
        "\x14" "00000005abcd",   // shorter than 9 + Size
        "\x14" "0000",           // length cut off
        "",
    };
    for (const std::string& payload : faults) {
        TKmMessageBinary binary;
        // A valid one-byte decode first sets Size to 1, so the checks below show that a throw
        // leaves Size unchanged but Data empty.
        binary.Decode("\x14" "00000001x");
        EXPECT_THROW(binary.Decode(payload), EConvertError) << payload;
        EXPECT_EQ(binary.Size, 1) << payload;
        EXPECT_TRUE(binary.DataView().empty()) << payload;
    }
}

}  // namespace
}  // namespace velt::service
