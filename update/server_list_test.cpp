/*
 * Runs LoadServerFileList and ListServerArchives against a scripted server. The fixture's Load
 * calls both, using the unsigned limits. The tests cover the name filter, the unread last row, the
 * failure status, short rows, a call that decodes nothing, and each unsigned limit with its error
 * text.
 */
#include "update/server_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "update/update_error.h"
#include "update/update_test_fixture.h"
#include "update/update_test_server.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Five cells, so the name, size and date land at cells 2, 3 and 4, where ListServerArchives reads
// them.
std::vector<std::string> FileRow(const std::string& name, const std::string& size = "10",
                                 const std::string& date = "2008-11-27 10:00:00") {
    return {"1", "sha", name, size, date};
}
// The last row of the list, which ListServerArchives never reads.
const std::vector<std::string> kClosingRow = {"END", "", "", "", ""};

class LoadServerFileListTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        server_.Connect(client_);
    }
    // The call, then the reading of an unsigned list, as the release check does.
    void Load() {
        LoadServerFileList(window_);
        ListServerArchives(window_, &kUnsignedFileListLimits);
    }
    TestUpdateServer server_{"127.0.0.50"};
};

// Only exact names pass. Spaces, a folder prefix, a missing ".zip" and other programs are dropped,
// while case-changed names, odd sizes and empty dates are kept as sent.
TEST_F(LoadServerFileListTest, ListsOnlyTheFourProgramsArchivesAsSent) {
    server_.SetFileList({
        FileRow("VeltAuct.exe.zip", "100", "2008-11-27 10:00:01"),
        FileRow("libkm.dll.zip"),
        FileRow("VELTLOG.EXE.ZIP", "200"),
        FileRow(" VeltLog.exe.zip"),
        FileRow("VeltLog.exe.zip "),
        FileRow("bin\\QuilLup.exe.zip"),
        FileRow("Fennlog.exe"),
        FileRow("VeltControl.exe.zip"),
        FileRow("ding.wav.zip"),
        FileRow("QuilLup.exe.zip", "x", ""),
        FileRow("quillup.exe.zip", "x", ""),
        FileRow("Fennlog.exe.zip", "4", "2009-01-01"),
        kClosingRow,
    });
    // A stale row; the expected rows do not include it, so the grid was replaced.
    AddRow(window_.rgd_Server_List, "left from before", "", "");

    Load();

    EXPECT_THAT(RowTexts(window_.rgd_Server_List),
                ElementsAre("VeltAuct.exe.zip|100|2008-11-27 10:00:01",
                            "VELTLOG.EXE.ZIP|200|2008-11-27 10:00:00", "QuilLup.exe.zip|x|",
                            "quillup.exe.zip|x|", "Fennlog.exe.zip|4|2009-01-01"));
    EXPECT_THAT(sink_.shown, IsEmpty());
    // The reply stays available for a later check of the release.
    EXPECT_EQ(window_.ServerList.rows, 13);
    EXPECT_EQ(window_.ServerList.columns, 5);
    ASSERT_EQ(window_.ServerList.fields.size(), 1u);
    EXPECT_EQ(window_.ServerList.fields[0].substr(0, 5), "00013");
}

TEST_F(LoadServerFileListTest, LastAnnouncedRowIsNeverRead) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> listed;
    };
    // A lone admitted row is the last announced row, so it is treated as closing and nothing is
    // listed.
    const Case cases[] = {
        {"no rows", {}, {}},
        {"one admitted row alone", {FileRow("VeltLog.exe.zip")}, {}},
        {"an admitted last row",
         {FileRow("VeltAuct.exe.zip"), FileRow("VeltLog.exe.zip")},
         {"VeltAuct.exe.zip|10|2008-11-27 10:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Added before every case, so even the cases that list nothing show that the grid was
        // cleared.
        AddRow(window_.rgd_Server_List, "left from before", "", "");
        server_.SetFileList(c.rows);
        Load();
        EXPECT_THAT(RowTexts(window_.rgd_Server_List), ::testing::ElementsAreArray(c.listed));
    }
}

TEST_F(LoadServerFileListTest, FailureStatusShowsTheServersTextAndKeepsTheGrid) {
    server_.FailFileList(Cp949("파일목록 없음"));
    AddRow(window_.rgd_Server_List, "VeltLog.exe.zip", "1", "2008-01-01");

    // The failure status keeps no reply fields, so the ListServerArchives half of Load does
    // nothing.
    Load();

    EXPECT_THAT(sink_.shown, ElementsAre(Cp949("서버파일정보 조회중 오류가 발생하였습니다") + "\r" +
                                         Cp949("파일목록 없음")));
    EXPECT_THAT(RowTexts(window_.rgd_Server_List), ElementsAre("VeltLog.exe.zip|1|2008-01-01"));
}

TEST_F(LoadServerFileListTest, RowsOfFewerThanFiveCellsAreAnErrorNamingTheRow) {
    // Two rows of three cells: the decoder's column count is 3.
    server_.SetFileList({{"1", "sha", "VeltLog.exe.zip"}, {"END", "", ""}});
    try {
        Load();
        FAIL() << "no error";
    } catch (const UpdateError& e) {
        // The row number in the text counts from 1.
        EXPECT_STREQ(e.what(), "server file list: row 1 has 3 cells, 5 needed");
    }

    // A payload that is not a grid at all ends the step too.
    server_.SetRawFileList("abc");
    EXPECT_ANY_THROW(Load());
}

TEST_F(LoadServerFileListTest, TheCallAloneReadsNothingOfTheList) {
    // What a host without the key may send: a few header bytes and a flood of cell
    // separators. Until the release check has looked at it, none of it is decoded.
    server_.SetRawFileList("00003" + std::string(100000, '\x1E') + "\x1F" "sig" +
                           std::string(100000, '\x1F'));
    AddRow(window_.rgd_Server_List, "left from before", "", "");
    LoadServerFileList(window_);
    // The payload and the signature; the flood of field separators after them is not kept.
    ASSERT_EQ(window_.ServerList.fields.size(), 2u);
    // 100005 is the five header bytes plus the 100000 separators.
    EXPECT_EQ(window_.ServerList.fields[0].size(), 100005u);
    EXPECT_EQ(window_.ServerList.fields[1], "sig");
    EXPECT_THAT(window_.ServerList.cells, IsEmpty());
    EXPECT_EQ(window_.rgd_Server_List.RowCount(), 0);
}

TEST_F(LoadServerFileListTest, AnUnsignedListIsReadOnlyWithinItsLimits) {
    const service::GridLimits& limits = kUnsignedFileListLimits;
    const std::string cell = "x\x1E";
    struct Case {
        const char* what;
        std::string payload;
        const char* error;  // the start of the error text; nullptr: read
    } const cases[] = {
        {"a release of 999 files", "01000" + [&] {
             std::string rows;
             for (int i = 0; i < 999; ++i) rows += "1\x1Esha\x1EVeltLog.exe.zip\x1E" "10\x1E" "2024-01-01\x1E";
             return rows + "END\x1E\x1E\x1E\x1E\x1E";
         }(), nullptr},
        {"too many rows", "05001", "server file list: the grid holds 5001 rows, more than the 5000"},
        {"too many cells", "00001" + [&] {
             std::string cells;
             // The loop runs from 0 to maxCells inclusive, which gives 40001 cells, one over the
             // limit.
             for (size_t i = 0; i <= limits.maxCells; ++i) cells += cell;
             return cells;
         }(), "server file list: the grid holds more than the 40000 cells"},
        {"a cell too long", "00002" + std::string(limits.maxCellBytes + 1, 'n') + "\x1E",
         "server file list: cell 1 holds 1025 bytes, more than the 1024"},
        {"a flood of separators", "00003" + std::string(limits.maxPayloadBytes, '\x1E'),
         "server file list: the grid holds 2097157 bytes, more than the 2097152"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server_.SetRawFileList(c.payload);
        LoadServerFileList(window_);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(ListServerArchives(window_, &limits));
            // All 999 rows are listed; repeated names are not merged.
            EXPECT_EQ(window_.rgd_Server_List.RowCount(), 999);
            continue;
        }
        try {
            ListServerArchives(window_, &limits);
            ADD_FAILURE() << "read";
        } catch (const UpdateError& e) {
            // rfind at position 0 tests only that the error text starts with the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
        // A refused payload leaves no decoded cells and an empty grid.
        EXPECT_THAT(window_.ServerList.cells, IsEmpty());
        EXPECT_EQ(window_.rgd_Server_List.RowCount(), 0);
    }
}

}  // namespace
}  // namespace velt::update::testing
