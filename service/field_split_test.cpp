/*
 * Tests the splitters against tables of inputs and expected fields. SplitBytes is tried plain,
 * with leading white space and with malformed escapes; SplitText is tried with its plain handling
 * of 0x14 and 0x00.
 */
#include "service/field_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/convert_error.h"

namespace velt::service {
namespace {

using namespace std::string_literals;

const ByteSet kFieldSeps{0x1F};

struct SplitCase {
    const char* name;
    std::string data;
    std::vector<std::string> fields;
};

TEST(SplitBytes, CutsBodiesIntoFields) {
    // A lone separator gives one empty field because the scan stopped at a separator, not at the
    // end. A trailing separator adds nothing. In the first escape case the length 3 takes in the
    // 0x00, 0x1F and Z, so the field runs on to the next separator.
    const std::vector<SplitCase> cases = {
        {"empty field between two separators", "A\x1F\x1F" "B\x1F", {"A", "", "B"}},
        {"separator at the start", "\x1F" "A", {"", "A"}},
        {"empty data", "", {}},
        {"terminator only", "\0"s, {}},
        {"lone separator", "\x1F", {""}},
        {"stops at the first 0x00", "A\x1F" "B\0C\x1F" "D"s, {"A", "B"}},
        {"escape keeps 0x00 and 0x1F", "\x14" "00000003\0\x1F" "Z\x1F" "X"s,
         {"\x14" "00000003\0\x1F" "Z"s, "X"}},
        {"binary payload is one whole field", "\x14" "00000004\0\x1F\x1F\xFF\x1F" "next\0"s,
         {"\x14" "00000004\0\x1F\x1F\xFF"s, "next"}},
        {"escape of zero bytes", "\x14" "00000000\x1F" "X", {"\x14" "00000000", "X"}},
        {"escape data up to the very end", "\x14" "00000002\x1F\x1F"s, {"\x14" "00000002\x1F\x1F"}},
        {"quotes and blanks are plain bytes", "\"a b\"\x1F' '", {"\"a b\"", "' '"}},
    };
    for (const SplitCase& c : cases) {
        // The target starts with one entry so that the check also proves SplitBytes appends and
        // never clears.
        std::vector<std::string> fields = {"kept"};
        const int added = SplitBytes(kFieldSeps, {}, c.data, &fields);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(fields, expected) << c.name;
        EXPECT_EQ(added, static_cast<int>(c.fields.size())) << c.name;
    }
    EXPECT_EQ(SplitBytes(kFieldSeps, {}, "A", nullptr), 0);
}

TEST(SplitBytes, SkipsWhiteSpaceBeforeEachField) {
    std::vector<std::string> fields;
    // White space is skipped only before a field: A keeps its trailing blank, the blanks between
    // two separators give an empty field, and the blank before B is dropped.
    EXPECT_EQ(SplitBytes(kFieldSeps, ByteSet{' '}, "  A \x1F  \x1F B", &fields), 3);
    EXPECT_EQ(fields, (std::vector<std::string>{"A ", "", "B"}));
}

TEST(SplitBytes, MalformedEscapeRaisesAndKeepsEarlierFields) {
    struct Fault {
        const char* name;
        std::string data;
    };
    // Each fault follows a good field. A letter or sign fails the digit check, four digits are
    // fewer than the eight needed, and lengths 9 and 99999999 exceed the 3 and 0 bytes left.
    const std::vector<Fault> faults = {
        {"letters in the length", "ok\x1F\x14" "0000x003abc"},
        {"sign in the length", "ok\x1F\x14" "-0000003abc"},
        {"length cut off by the end", "ok\x1F\x14" "0000"},
        {"data runs past the end", "ok\x1F\x14" "00000009abc"s},
        {"huge length", "ok\x1F\x14" "99999999"},
    };
    for (const Fault& f : faults) {
        std::vector<std::string> fields;
        EXPECT_THROW(SplitBytes(kFieldSeps, {}, f.data, &fields), EConvertError) << f.name;
        // The throw leaves in place the field reported before the bad escape.
        EXPECT_EQ(fields, std::vector<std::string>{"ok"}) << f.name;
    }
}

TEST(SplitText, HasNoEscapeAndEndsAtFirstNul) {
    const ByteSet cellSeps{0x1E};
    const std::vector<SplitCase> cases = {
        {"empty middle cell", "a\x1E\x1E" "c", {"a", "", "c"}},
        {"separator at the end adds none", "a\x1E" "b\x1E", {"a", "b"}},
        {"0x14 is a plain byte", "\x14" "00000009\x1E" "b", {"\x14" "00000009", "b"}},
        {"text ends at 0x00", "a\x1E" "b\0c\x1E" "d"s, {"a", "b"}},
        {"empty content", "", {}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> cells;
        EXPECT_EQ(SplitText(cellSeps, {}, c.data, &cells), static_cast<int>(c.fields.size()))
            << c.name;
        EXPECT_EQ(cells, c.fields) << c.name;
    }
}

}  // namespace
}  // namespace velt::service
