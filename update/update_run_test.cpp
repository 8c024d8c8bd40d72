// The four update steps in their order against a real release folder served over the
// call protocol, as the launcher's run sequence drives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/datetime.h"
#include "update/download_updates.h"
#include "update/local_files.h"
#include "update/select_updates.h"
#include "update/server_list.h"
#include "update/update_test_fixture.h"
#include "update/update_test_server.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Adds a release folder under the drive root and has the in-process server answer both the file
// list and every download from its real files, so no reply is scripted.
class UpdateRunTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        release_ = root_ / "release";
        std::filesystem::create_directory(release_);
        // Both run before any test body, so the server already serves the folder and the client
        // already knows the server's port when Run is first called.
        server_.ServeRelease(release_);
        server_.Connect(client_);
    }

    // Writes the content byte for byte and stamps the file's DOS date-time from a "yyyy-mm-dd
    // HH:mm:ss" text, so the date listed for it is fixed and the installed copy's date can be
    // checked against it later.
    void Publish(const std::string& name, const std::string& content, const std::string& date) {
        std::ofstream(release_ / name, std::ios::binary) << content;
        const auto dos = platform::DateTimeToDos(platform::TextToDateTime(date));
        ASSERT_TRUE(platform::SetFileDosTime(release_ / name, *dos));
    }

    // The steps in the run sequence's order, each working on what the earlier ones left in
    // window_; the server list is read with the unsigned list's limits.
    void Run() {
        ListLocalFiles(window_);
        LoadServerFileList(window_);
        ListServerArchives(window_, &kUnsignedFileListLimits);
        SelectUpdates(window_);
        DownloadUpdates(window_);
    }

    TestUpdateServer server_{"127.0.0.60"};
    std::filesystem::path release_;
};

// Seven files are published, but only the four programs are expected to end up installed; the
// library, the launcher and the sound are not, and ux.ini, which the server does not have, stays.
TEST_F(UpdateRunTest, FirstRunInstallsTheFourProgramsAndSecondRunFetchesNothing) {
    Publish("VeltAuct.exe", std::string(70000, 'a') + "auction", "2008-11-27 09:00:00");
    Publish("VeltLog.exe", "log program", "2008-11-27 09:00:02");
    Publish("QuilLup.exe", "lookup program", "2008-11-26 00:00:00");
    // The length is given so the NUL inside is kept, and the installed copy must match these eight
    // bytes.
    Publish("Fennlog.exe", std::string("fenn\0log", 8), "2008-11-25 23:59:58");
    Publish("libkm.dll", "library", "2008-11-27 09:00:00");
    Publish("VeltControl.exe", "the launcher itself", "2008-11-27 09:00:00");
    Publish("ding.wav", "sound", "2008-11-27 09:00:00");
    // An older, different VeltLog.exe is already installed; it is still downloaded and replaced,
    // so four downloads are expected, not three.
    WriteHomeFile("VeltLog.exe", "old log");
    DateHomeFile("VeltLog.exe", "2008-01-01 08:00:00");
    WriteHomeFile("ux.ini", "[settings]");

    Run();

    EXPECT_THAT(sink_.shown, IsEmpty());
    EXPECT_THAT(server_.Downloads(), SizeIs(4));
    EXPECT_THAT(HomeEntries(),
                ElementsAre("Fennlog.exe", "QuilLup.exe", "VeltAuct.exe", "VeltLog.exe", "ux.ini"));
    for (const char* name : {"VeltAuct.exe", "VeltLog.exe", "QuilLup.exe", "Fennlog.exe"}) {
        SCOPED_TRACE(name);
        std::ifstream in(release_ / name, std::ios::binary);
        const std::string published{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(ReadHomeFile(name), published);
        const auto dos = platform::FileDosTime(release_ / name);
        EXPECT_EQ(HomeFileDate(name), platform::DateTimeToText(platform::DosToDateTime(*dos)));
    }
    EXPECT_EQ(window_.ProgressBar1.Position, window_.ProgressBar1.Max);

    // The installed programs now carry the published dates, so the second run lists the four
    // programs, selects nothing for comparison and asks the server for nothing more.
    Run();

    EXPECT_EQ(window_.rgd_Server_List.RowCount(), 4);
    EXPECT_EQ(window_.rgd_Compare.RowCount(), 0);
    EXPECT_THAT(server_.Downloads(), SizeIs(4));  // no further download
    EXPECT_THAT(sink_.shown, IsEmpty());
}

}  // namespace
}  // namespace velt::update::testing
