#include "release/grid_payload.h"

#include <gtest/gtest.h>

namespace velt::release {
namespace {

TEST(GridPayloadTest, EndsEveryCellSoThatEmptyCellsSurvive) {
    const std::string payload = EncodeGridPayload({{"1", "a"}, {"END", ""}});
    EXPECT_EQ(payload, "00002" "1\x1E" "a\x1E" "END\x1E" "\x1E");
    auto grid = DecodeGridPayload(payload);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rows, 2u);
    EXPECT_EQ(grid->cells, (std::vector<std::string>{"1", "a", "END", ""}));
    EXPECT_EQ(EncodeGridPayload({}), "00000");
}

TEST(GridPayloadTest, RefusesWhatThePayloadCannotCarry) {
    for (char reserved : {'\0', '\x14', '\x1E', '\x1F'})
        EXPECT_THROW(EncodeGridPayload({{std::string("a") + reserved + "b"}}),
                     std::invalid_argument)
            << int(reserved);
    EXPECT_NO_THROW(EncodeGridPayload(std::vector<GridRow>(99999, GridRow{"x"})));
    EXPECT_THROW(EncodeGridPayload(std::vector<GridRow>(100000, GridRow{"x"})),
                 std::invalid_argument);
}

TEST(GridPayloadTest, SplitsCellsAsTheLauncherDoes) {
    struct Case {
        std::string payload;
        size_t rows;
        std::vector<std::string> cells;
    } cases[] = {
        {"00000", 0, {}},
        {"00002a\x1E" "1\x1E" "b\x1E" "2", 2, {"a", "1", "b", "2"}},
        {"00001a\x1E\x1E" "c", 1, {"a", "", "c"}},
        {"00001\x1E" "a", 1, {"", "a"}},
        {"00001a\x1E", 1, {"a"}},
    };
    for (const Case& c : cases) {
        auto grid = DecodeGridPayload(c.payload);
        ASSERT_TRUE(grid) << c.payload;
        EXPECT_EQ(grid->rows, c.rows) << c.payload;
        EXPECT_EQ(grid->cells, c.cells) << c.payload;
    }
    for (std::string bad : {"", "0001", "0001x", "-0001a", " 0001a"})
        EXPECT_FALSE(DecodeGridPayload(bad)) << bad;
}

}  // namespace
}  // namespace velt::release
