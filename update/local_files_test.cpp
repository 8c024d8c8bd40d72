/*
 * Tests ListLocalFiles on a home folder that the UpdateTest fixture prepares and points window_
 * at. The tests check which entries become rows, how sizes and last-change times are written, and
 * that a repeated call replaces the grid rather than adding to it. Each row is compared as its
 * "name|size|time" text from RowTexts.
 */
#include "update/local_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "update/update_test_fixture.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class ListLocalFilesTest : public UpdateTest {};

TEST_F(ListLocalFilesTest, ListsNonEmptyFilesWithSizeAndTwoSecondTimes) {
    WriteHomeFile("VeltLog.exe", "12345");
    DateHomeFile("VeltLog.exe", "2008-11-27 10:15:31");  // odd second: shown as the even below
    WriteHomeFile("ux.ini", "[x]");
    DateHomeFile("ux.ini", "2008-08-05 00:00:00");        // midnight: the date alone
    WriteHomeFile("empty.dll", "");
    // The content is not empty, so only the leading dot can keep this entry out of the grid.
    WriteHomeFile(".hidden", "not listed");
    std::filesystem::create_directory(Home() / "sub");
    std::filesystem::create_directory(Home() / "readonly-dir");
    // The read-only folder is expected to be passed over like "sub"; the expectation below lists
    // neither folder.
    std::filesystem::permissions(Home() / "readonly-dir", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);

    ListLocalFiles(window_);

    // Unordered, since the test does not fix the order in which the folder search returns entries.
    EXPECT_THAT(RowTexts(window_.rgd_Local),
                UnorderedElementsAre("VeltLog.exe|5|2008-11-27 10:15:30", "ux.ini|3|2008-08-05"));
}

TEST_F(ListLocalFilesTest, SecondCallKeepsOnlyItsOwnRows) {
    WriteHomeFile("A.exe", "a");
    ListLocalFiles(window_);
    ASSERT_EQ(window_.rgd_Local.RowCount(), 1);

    std::filesystem::remove(Home() / "A.exe");
    WriteHomeFile("B.exe", "bb");
    // An even second survives the two-second resolution unchanged.
    DateHomeFile("B.exe", "2020-01-02 03:04:06");
    ListLocalFiles(window_);
    EXPECT_THAT(RowTexts(window_.rgd_Local), ElementsAre("B.exe|2|2020-01-02 03:04:06"));

    // A folder that cannot be searched empties the grid and reports nothing.
    window_.edt_HomeDir = "C:\\Kelm\\bin\\missing";
    // The folder does not exist, so the search gives no rows.
    ListLocalFiles(window_);
    EXPECT_EQ(window_.rgd_Local.RowCount(), 0);
    // A failed search shows no message box.
    EXPECT_THAT(sink_.shown, IsEmpty());
}

TEST_F(ListLocalFilesTest, FileOfTwoGibibytesOrMoreShowsItsTrueSize) {
    // Sparse: takes no disk space.
    const auto path = WriteHomeFile("Big.dat", "x");
    // 3 << 30 is 3221225472 bytes, beyond the 32-bit range, so a truncated size would show here.
    std::filesystem::resize_file(path, 3ull << 30);
    ListLocalFiles(window_);
    ASSERT_EQ(window_.rgd_Local.RowCount(), 1);
    EXPECT_EQ(window_.rgd_Local.CellText(1, 0), "3221225472");
}

}  // namespace
}  // namespace velt::update::testing
