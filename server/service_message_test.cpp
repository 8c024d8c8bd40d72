/*
 * Checks the message functions against requests built by the test helper and against the grid
 * decoder. It covers parsing of well-formed and broken requests, reply headers for short requests,
 * grid encoding limits and binary prefixes.
 */
#include "server/service_message.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "server/test_support.h"
#include "service/message_grid.h"

namespace velt::server {
namespace {

using testing::LauncherRequest;

TEST(ParseRequest, TakesTheParametersOfWellFormedRequests) {
    const std::string fileList = LauncherRequest("OMAN0307R6", {"42", "D", "20080805"});
    // 88 bytes is the 74-byte minimum plus "42", "D" and "20080805", each followed by its 0x1F (3
    // + 2 + 9).
    ASSERT_EQ(fileList.size(), 88u);
    struct Case {
        const char* what;
        std::string data;
        std::vector<std::string> params;
    } cases[] = {
        {"the launcher's file-list request", fileList, {"42", "D", "20080805"}},
        {"no parameters", LauncherRequest("S", {}), {}},
        {"empty parameters", LauncherRequest("S", {"", "x", ""}), {"", "x", ""}},
        {"a NUL inside a parameter is kept", LauncherRequest("S", {std::string("a\0b", 3)}),
         {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto request = ParseRequest(c.data);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->header, c.data.substr(0, 69));
        EXPECT_EQ(request->params, c.params);
    }
}

TEST(ParseRequest, RefusesWhatIsNotARequest) {
    const std::string good = LauncherRequest("S", {"42"});
    std::string noMark = good;
    // Offset 70 lies inside the end mark that follows the 69-byte header, so only the mark test
    // fails.
    noMark[70] = '#' + 1;
    // The last-parameter case drops the separator and the closing byte and puts back only the
    // closing byte, so "42" is left with no 0x1F after it.
    struct Case {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 69)},
        {"no end mark", noMark},
        {"no terminator", good.substr(0, good.size() - 1)},
        {"last parameter not ended", good.substr(0, good.size() - 2) + '\0'},
        {"garbage", std::string(200, 'x')},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseRequest(c.data).has_value()) << c.what;
}

TEST(BuildReply, KeepsTheRequestHeaderAndSetsTheStatus) {
    const std::string request = LauncherRequest("OMAN0307R5", {"42", "a.zip"});
    const std::string ok = BuildReply(request, true, {"one", "", "three"});
    std::string expectedHeader = request.substr(0, 69);
    EXPECT_EQ(ok, expectedHeader + "one\x1F\x1Fthree");  // nothing after the last field

    const std::string failed = BuildReply(request, false, {"why"});
    expectedHeader[57] = 'N';
    EXPECT_EQ(failed, expectedHeader + "why");

    // A request too short to carry a header gets one of blanks.
    const std::string shortOne = BuildReply("abc", false, {});
    // "abc" is padded with blanks to the full 69 bytes, and byte 57 still takes the status
    // although the request never reached it.
    EXPECT_EQ(shortOne.size(), 69u);
    EXPECT_EQ(shortOne.substr(0, 3), "abc");
    EXPECT_EQ(shortOne.substr(3, 54), std::string(54, ' '));
    EXPECT_EQ(shortOne[57], 'N');
}

TEST(EncodeGrid, KeepsEveryColumnForTheLaunchersDecoder) {
    // The closing row ends in empty cells: the decoder must still see five columns,
    // or every row after the first would be read shifted.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "hash", "a.exe.zip", "10", "2008-08-05 12:00:00"},
        {"END", "", "", "", ""},
    };
    const std::string payload = EncodeGrid(rows);
    // The payload starts with the row count in five digits.
    EXPECT_EQ(payload.substr(0, 5), "00002");
    service::TKmMessageGrid grid;
    grid.Decode(payload);
    EXPECT_EQ(grid.Rows, 2);
    EXPECT_EQ(grid.Columns, 5);
    ASSERT_EQ(grid.Cells.size(), 10u);
    EXPECT_EQ(grid.Cell(0, 2), "a.exe.zip");
    EXPECT_EQ(grid.Cell(1, 0), "END");
    EXPECT_EQ(grid.Cell(1, 4), "");

    // An empty grid is only its count.
    EXPECT_EQ(EncodeGrid({}), "00000");
    EXPECT_THROW(EncodeGrid({{"a\x1E"}}), std::invalid_argument);
    EXPECT_THROW(EncodeGrid({{std::string("a\0", 2)}}), std::invalid_argument);
    EXPECT_THROW(EncodeGrid({{"\x14"}}), std::invalid_argument);
    // 100000 rows is one past the five-digit count, refused by EncodeGrid's own check before the
    // release encoder runs.
    EXPECT_THROW(EncodeGrid(std::vector<std::vector<std::string>>(100000)), std::length_error);
}

TEST(BinaryPayloadPrefix, MarkerAndEightDigits) {
    EXPECT_EQ(BinaryPayloadPrefix(0), "\x14" "00000000");
    EXPECT_EQ(BinaryPayloadPrefix(1234), "\x14" "00001234");
    EXPECT_EQ(BinaryPayloadPrefix(99999999), "\x14" "99999999");
    // 100000000 needs nine digits, one more than the prefix holds.
    EXPECT_THROW(BinaryPayloadPrefix(100000000), std::length_error);
}

}  // namespace
}  // namespace velt::server
