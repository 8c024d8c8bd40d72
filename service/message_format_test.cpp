/*
 * Checks the header field fitting and the date, time and address texts against fixed expected
 * strings. The fitting cases cover exact fits, cuts, padding, empty values and an embedded 0x00.
 */
#include "service/message_format.h"

#include <gtest/gtest.h>

#include <string>

namespace velt::service {
namespace {

using namespace std::string_literals;

TEST(MessageFormat, HeaderFieldsArePaddedAndCutToTheirWidths) {
    const struct {
        int index;
        std::string value;
        std::string field;
    } cases[] = {
        {kPersonalNumber, "000000000", "000000000"},
        {kPersonalNumber, "123456789012", "123456789"},
        {kScreenNumber, "KMVER", "KMVER "},
        {kServiceNameField, "OMAN0307R6XY", "OMAN0307R6"},
        {kCallKind, "", " "},
        {kReserved, "", "        "},
        {kScreenNumber, "AB\0CD"s, "AB    "},
    };
    // Each case is streamed with its input value on failure, so the failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(FitHeaderField(c.index, c.value), c.field) << c.value;
}

TEST(MessageFormat, DateTimeAndAddressTexts) {
    const velt::platform::DateTime t{2008, 8, 5, 7, 3, 9, 45};
    EXPECT_EQ(RequestDateText(t), "20080805");
    EXPECT_EQ(RequestTimeText(t), "070309045");
    EXPECT_EQ(FormatWorkstationAddress({192, 168, 0, 7}), "192.168.000.007");
    EXPECT_EQ(FormatWorkstationAddress({10, 0, 0, 255}), "010.000.000.255");
    // Only the length is checked because the address depends on the host. Either a real address or
    // the all-zero fallback gives 15 bytes.
    EXPECT_EQ(LookUpWorkstationAddress().size(), 15u);
}

}  // namespace
}  // namespace velt::service
