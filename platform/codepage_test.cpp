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

namespace velt::platform {
namespace {

TEST(CodePageTest, TellsUtf8TextFromCp949Text) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"[\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4]\r\nuser_samuso_cd=5512\r\n", true},  // 기본정보 in UTF-8
        {Utf8ToCp949("[\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4]\r\n"), false},            // ... in CP949
        {"plain ASCII only\r\n", false},                        // nothing tells the encoding
        {"\xF0\x9F\x98\x80 U+1F600", true},
        {"\xC0\xAF overlong slash", false},
        {"\xE0\x80\xAF overlong slash", false},
        {"\xED\xA0\x80 surrogate", false},
        {"\xF4\x90\x80\x80 past U+10FFFF", false},
        {"truncated \xEA\xB8", false},
        {"\x8C\x63 CP949 extended syllable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNonAsciiUtf8(c.text), c.utf8);
    }
}

}  // namespace
}  // namespace velt::platform
