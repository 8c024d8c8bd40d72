#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace velt::platform {
namespace {

TEST(CodePageTest, ConvertsMicrosoftsCp949BothWays) {
    struct Case {
        const char* cp949;
        const char* utf8;
    };
    const Case cases[] = {
        {"\x8C\x63", "\xEB\x98\xA0"},                                                 // 똠, an extended syllable
        {"\xB1\xE2\xBA\xBB\xC1\xA4\xBA\xB8", "\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4"},  // 기본정보
        {"ver 20081127_1", "ver 20081127_1"},
        {"C:\\Kelm\\\xB1\xE2.ini", "C:\\Kelm\\\xEA\xB8\xB0.ini"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Cp949ToUtf8(c.cp949), c.utf8);
        EXPECT_EQ(Utf8ToCp949(c.utf8), c.cp949);
    }
}

TEST(CodePageTest, ReplacesWhatCannotBeConverted) {
    // Invalid CP949 bytes each become U+FFFD and the text goes on after them.
    EXPECT_EQ(Cp949ToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Cp949ToUtf8("\x8C\x63\x8C"), "\xEB\x98\xA0\xEF\xBF\xBD");  // cut after a lead byte
    // Characters CP949 lacks, and malformed UTF-8, become '?'.
    EXPECT_EQ(Utf8ToCp949("a\xF0\x9F\x98\x80" "b"), "a?b");                   // an emoji
    EXPECT_EQ(Utf8ToCp949("\xC3" "b\xEB\x98\xA0"), "?b\x8C\x63");            // a lone lead byte
    EXPECT_EQ(Utf8ToCp949("\xEB\x98\xA0\xEB\x98"), "\x8C\x63?");              // cut off at the end
}

}  // namespace
}  // namespace velt::platform
