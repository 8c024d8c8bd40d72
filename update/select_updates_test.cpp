/*
 * Table-driven checks of SelectUpdates. Each case fills the server and local grids and compares
 * rgd_Compare row by row as "name|size|date" texts. Further checks call DateTimeTextAfter directly
 * on the byte-wise order, prefixes and letter case.
 */
#include "update/select_updates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "update/update_test_fixture.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAreArray;

// One grid row as three cell texts, in the column order SelectUpdates reads: name, size,
// date-time.
struct Row {
    const char* name;
    const char* size;
    const char* date;
};

struct SelectionCase {
    const char* what;
    std::vector<Row> server;
    std::vector<Row> local;
    std::vector<std::string> selected;  // "name|size|date"
};

// The expected rows show the rules: names match without regard to case, equal texts are not
// selected, a date alone sorts below the same date with 00:00:00, duplicates are kept, and the
// first local match decides.
const SelectionCase kCases[] = {
    {"empty server list", {}, {{"VeltLog.exe", "1", "2008-01-01"}}, {}},
    {"missing local file",
     {{"VeltLog.exe.zip", "100", "2008-11-27 10:00:00"}},
     {},
     {"VeltLog.exe.zip|100|2008-11-27 10:00:00"}},
    {"letter case: the local file matches, the row keeps the server's case and .zip",
     {{"VELTLOG.EXE.ZIP", "100", "2008-11-27 10:00:00"}, {"QuilLup.exe.ZIP", "7", "2009-01-01"}},
     {{"veltlog.exe", "5", "2008-01-01"}, {"quillup.EXE", "5", "2009-01-01"}},
     {"VELTLOG.EXE.zip|100|2008-11-27 10:00:00"}},
    {"equal texts and a newer local file are not selected",
     {{"VeltLog.exe.zip", "1", "2008-11-27 10:00:00"}, {"Fennlog.exe.zip", "2", "2008-11-27 10:00:00"}},
     {{"VeltLog.exe", "5", "2008-11-27 10:00:00"}, {"Fennlog.exe", "5", "2008-11-27 10:00:02"}},
     {}},
    {"an older local file is selected",
     {{"VeltAuct.exe.zip", "3", "2008-11-27 10:00:02"}},
     {{"VeltAuct.exe", "5", "2008-11-27 10:00:00"}},
     {"VeltAuct.exe.zip|3|2008-11-27 10:00:02"}},
    {"local midnight (date alone) is below the server's 00:00:00, every run",
     {{"VeltLog.exe.zip", "1", "2008-11-27 00:00:00"}},
     {{"VeltLog.exe", "5", "2008-11-27"}},
     {"VeltLog.exe.zip|1|2008-11-27 00:00:00"}},
    {"an odd server second stays above the installed even second",
     {{"VeltLog.exe.zip", "1", "2008-11-27 10:15:31"}},
     {{"VeltLog.exe", "5", "2008-11-27 10:15:30"}},
     {"VeltLog.exe.zip|1|2008-11-27 10:15:31"}},
    {"the same archive listed twice is selected twice",
     {{"VeltLog.exe.zip", "1", "2009-01-01"}, {"VeltLog.exe.zip", "2", "2009-01-01"}},
     {{"VeltLog.exe", "5", "2008-01-01"}},
     {"VeltLog.exe.zip|1|2009-01-01", "VeltLog.exe.zip|2|2009-01-01"}},
    {"the first matching local row decides",
     {{"VeltLog.exe.zip", "1", "2009-01-01"}},
     {{"VELTLOG.EXE", "5", "2010-01-01"}, {"VeltLog.exe", "5", "2000-01-01"}},
     {}},
    {"a size that is not a number is carried over; texts compare as bytes",
     {{"VeltLog.exe.zip", "n/a", "\xB0\xA1"}},  // a CP949 lead byte sorts above digits
     {{"VeltLog.exe", "5", "2099-12-31 23:59:58"}},
     {"VeltLog.exe.zip|n/a|\xB0\xA1"}},
    {"a name of four characters or fewer has an empty file name",
     {{".zip", "1", "2009-01-01"}},
     {},
     {".zip|1|2009-01-01"}},
};

// The shared fixture provides window_ with its grids, and AddRow and RowTexts to fill and read
// them.
class SelectUpdatesTest : public UpdateTest {};

TEST_F(SelectUpdatesTest, SelectsMissingAndOlderFilesByText) {
    for (const SelectionCase& c : kCases) {
        SCOPED_TRACE(c.what);
        window_.rgd_Server_List.Clear();
        window_.rgd_Local.Clear();
        // A leftover row is added before each call; the expected lists never contain it, which
        // proves the grid is replaced.
        AddRow(window_.rgd_Compare, "stale.zip", "1", "x");  // replaced, not kept
        for (const Row& r : c.server) AddRow(window_.rgd_Server_List, r.name, r.size, r.date);
        for (const Row& r : c.local) AddRow(window_.rgd_Local, r.name, r.size, r.date);

        SelectUpdates(window_);

        EXPECT_THAT(RowTexts(window_.rgd_Compare), ElementsAreArray(c.selected));
    }
}

TEST(DateTimeTextOrderTest, ComparesUnsignedBytesAndShorterPrefixIsSmaller) {
    EXPECT_TRUE(DateTimeTextAfter("2008-11-27 00:00:00", "2008-11-27"));
    EXPECT_FALSE(DateTimeTextAfter("2008-11-27", "2008-11-27 00:00:00"));
    EXPECT_FALSE(DateTimeTextAfter("2008-11-27", "2008-11-27"));
    // 0x80 is above 0x7F only when the bytes are read as unsigned; a signed char would reverse
    // this.
    EXPECT_TRUE(DateTimeTextAfter("\x80", "\x7F"));
    // 'a' (0x61) is above 'B' (0x42), so the plain byte value decides.
    EXPECT_TRUE(DateTimeTextAfter("a", "B"));  // no regard for letter case
    // Any text is after the empty text, since the empty text is a prefix of everything.
    EXPECT_TRUE(DateTimeTextAfter("x", ""));
}

}  // namespace
}  // namespace velt::update::testing
