/*
 * Tests the workstation records end to end. Calls are noted under request headers built as a
 * launcher builds them, then read back through All after a save and a load into a fresh instance,
 * and shown through RecordsTable and RecordsJson. A second test drives the two bounds and the
 * replacement of bytes that could break a line of the file, a table cell or a JSON string.
 */
#include "server/workstation_records.h"

#include <gtest/gtest.h>

#include "platform/temp_drive.h"
#include "service/message_format.h"

namespace velt::server {
namespace {

// A request header as a launcher sends it, with the workstation's address and the
// user's personal number.
std::string Header(const std::string& address, const std::string& user) {
    // Fields left unset stay empty strings for JoinRequestHeader to lay out, and the substr keeps
    // the header at no more than kHeaderSize bytes.
    std::array<std::string, service::kHeaderFieldCount> fields;
    fields[service::kRequestDate] = "20260617";
    fields[service::kRequestTime] = "093000000";
    fields[service::kWorkstationAddress] = address;
    fields[service::kPersonalNumber] = user;
    fields[service::kServiceNameField] = "OMAN0307R6";
    return service::JoinRequestHeader(fields).substr(0, service::kHeaderSize);
}

TEST(WorkstationRecords, KeepsEachWorkstationsLastListCallAndDownloadsAcrossASave) {
    platform::testing::TempFolder folder;
    WorkstationRecords records;
    records.NoteListCall("10.0.0.5", Header("010.000.000.005", "E1234"), "6", 1000);
    records.NoteDownload("10.0.0.5", Header("010.000.000.005", "E1234"), {"VeltLog.exe.zip", 1010, 420, true});
    records.NoteListCall("10.0.0.7", Header("010.000.000.007", "DEVELOPER"), "unsigned", 1100);
    records.NoteDownload("10.0.0.7", Header("010.000.000.007", "DEVELOPER"), {"VeltAuct.exe.zip", 1120, 9, false});
    records.NoteListCall("10.0.0.5", Header("010.000.000.005", "E1234"), "7", 1200);
    ASSERT_TRUE(records.Changed());
    ASSERT_TRUE(records.Save(folder.path() / "workstations"));
    // Save resets Changed. Everything checked below comes from a new instance that only loaded the
    // file, so each expectation also checks what the file carries.
    EXPECT_FALSE(records.Changed());

    WorkstationRecords restarted;
    restarted.Load(folder.path() / "workstations");
    const std::vector<WorkstationRecord> all = restarted.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].address, "10.0.0.5");  // seen last, first
    EXPECT_EQ(all[0].headerAddress, "010.000.000.005");
    EXPECT_EQ(all[0].user, "E1234");
    EXPECT_EQ(all[0].lastListCall, 1200);
    EXPECT_EQ(all[0].releaseServed, "7");
    ASSERT_EQ(all[0].downloads.size(), 1u);
    EXPECT_EQ(all[0].downloads[0].file, "VeltLog.exe.zip");
    EXPECT_EQ(all[0].downloads[0].milliseconds, 420);
    EXPECT_FALSE(all[1].downloads.at(0).complete);

    const std::string table = RecordsTable(all);
    EXPECT_NE(table.find("ADDRESS"), std::string::npos) << table;
    // The columns are the calling address, the header's workstation address and the user, with two
    // spaces between them.
    EXPECT_NE(table.find("10.0.0.7  010.000.000.007  DEVELOPER"), std::string::npos) << table;
    EXPECT_NE(table.find("VeltAuct.exe.zip"), std::string::npos) << table;
    EXPECT_NE(table.find("broken off"), std::string::npos) << table;
    const std::string json = RecordsJson(all);
    EXPECT_NE(json.find(R"("address": "10.0.0.5", "workstation": "010.000.000.005", "user": "E1234")"),
              std::string::npos) << json;
    EXPECT_NE(json.find(R"("release": "7")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"({"file": "VeltLog.exe.zip", "ended": 1010, "milliseconds": 420, "complete": true})"),
              std::string::npos) << json;
}

TEST(WorkstationRecords, StaysBoundedAndKeepsOutsideTextHarmless) {
    WorkstationRecords records(/*maxWorkstations=*/2, /*maxDownloadsEach=*/3);
    records.NoteListCall("10.0.0.1", Header("010.000.000.001", "a"), "1", 100);
    records.NoteListCall("10.0.0.2", Header("010.000.000.002", "b"), "1", 200);
    records.NoteListCall("10.0.0.3", Header("010.000.000.003", "c"), "1", 300);  // 10.0.0.1 goes
    for (int i = 0; i < 5; ++i)
        records.NoteDownload("10.0.0.3", Header("010.000.000.003", "c"), {"f" + std::to_string(i), 400 + i, 1, true});
    // A header whose fields carry quotes, tabs and line ends cannot break a line of the
    // file, a cell of the table or a string of the JSON.
    records.NoteListCall("10.0.0.2", Header("010.000.000.002", "x\"\t\n\\y"), "1\t2", 500);

    const std::vector<WorkstationRecord> all = records.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].address, "10.0.0.2");
    // The quote, tab, line end and backslash each become one '?', so these four bytes give four
    // question marks; the tab in the release gives 1?2 the same way.
    EXPECT_EQ(all[0].user, "x????y");
    EXPECT_EQ(all[0].releaseServed, "1?2");
    ASSERT_EQ(all[1].downloads.size(), 3u);
    EXPECT_EQ(all[1].downloads.front().file, "f2");  // the last three kept
    EXPECT_EQ(all[1].downloads.back().file, "f4");
}

}  // namespace
}  // namespace velt::server
