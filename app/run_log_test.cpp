/*
 * Tests the run log on a test drive. Over seven runs it keeps exactly five files, lines of the
 * platform's lower-layer log reach the file, and the size bound cuts the file with a single note.
 * Standard error, captured in each test, keeps every line throughout.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include "app/test_drive.h"
#include "platform/log_line.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;
using testing::DriveTest;

class RunLogTest : public DriveTest {
protected:
    // Closing the file also unhooks the platform's log copy, so no later test writes into this
    // test's drive.
    void TearDown() override {
        CloseRunLogFile();
        DriveTest::TearDown();
    }
    fs::path LogFolder() const { return Root() / "Kelm" / "log"; }
};

TEST_F(RunLogTest, KeepsTheLastRunsEachInAFileOfItsOwn) {
    ::testing::internal::CaptureStderr();
    // These are seven runs with the default of five kept: runs 1 and 2 are shifted out, and
    // VeltControl.4.log ends up holding run 3.
    for (int run = 1; run <= 7; ++run) {
        EXPECT_EQ(OpenRunLogFile(), LogFolder() / "VeltControl.log");
        WriteLogLine("run " + std::to_string(run));
    }
    CloseRunLogFile();
    WriteLogLine("after the file was closed");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    // A line written after the close still reaches standard error, right after run 7.
    EXPECT_NE(stderrText.find("run 7\nafter the file was closed\n"), std::string::npos);

    const struct {
        const char* file;
        const char* line;
    } kept[] = {
        {"VeltControl.log", "run 7"},   {"VeltControl.1.log", "run 6"}, {"VeltControl.2.log", "run 5"},
        {"VeltControl.3.log", "run 4"}, {"VeltControl.4.log", "run 3"},
    };
    for (const auto& k : kept) {
        const std::string text = ReadFile(LogFolder() / k.file);
        EXPECT_NE(text.find(" VeltControl run, process "), std::string::npos) << k.file;
        // In the file each line follows its time stamp and a blank, hence the leading space in the
        // search.
        EXPECT_NE(text.find(std::string(" ") + k.line + "\n"), std::string::npos) << k.file << ": " << text;
        EXPECT_EQ(text.find("after the file was closed"), std::string::npos) << k.file;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(LogFolder())) ++files;
    // Exactly five files remain, because the shift never makes a sixth.
    EXPECT_EQ(files, 5u);
}

// The layers below the launcher (the update engine, the launch of the suite) log
// through the platform's log; their lines belong in the run's file as much as its own.
TEST_F(RunLogTest, LinesOfTheLowerLayersGoIntoTheFileToo) {
    ::testing::internal::CaptureStderr();
    ASSERT_FALSE(OpenRunLogFile().empty());
    // This is the lower layers' entry into the log, and its text already ends in a line feed.
    platform::WriteLogText("update: download: done in 5 ms\n");
    CloseRunLogFile();
    platform::WriteLogText("update: after the file was closed\n");
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("update: download: done in 5 ms\nupdate: after the file was closed\n"),
              std::string::npos);
    const std::string text = ReadFile(LogFolder() / "VeltControl.log");
    EXPECT_NE(text.find(" update: download: done in 5 ms\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after the file was closed"), std::string::npos) << text;
}

TEST_F(RunLogTest, FileStopsGrowingAtItsBound) {
    ::testing::internal::CaptureStderr();
    ASSERT_FALSE(OpenRunLogFile({.runsKept = 2, .maxFileBytes = 4096}).empty());
    for (int i = 0; i < 1000; ++i) WriteLogLine("a line of the run that goes on and on " + std::to_string(i));
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find("on and on 999\n"), std::string::npos);  // standard error has it all

    const std::string text = ReadFile(LogFolder() / "VeltControl.log");
    EXPECT_LE(text.size(), 4096u);
    // Each stamped line is about fifty bytes ("HH:MM:SS " plus about forty characters and a line
    // feed). The file therefore fills to near 4096 before the cut note takes the last room, and a
    // size above 3000 shows it was not cut early.
    EXPECT_GT(text.size(), 3000u);
    EXPECT_NE(text.find("file is full)\n"), std::string::npos);
    EXPECT_EQ(text.find("on and on 999"), std::string::npos);
}

}  // namespace
}  // namespace velt::app
