/*
 * Runs copies of the sample program under different file names in a temporary folder and checks
 * the log lines they append: name, stamped version, process id and time. The fixture forks each
 * copy with the folder as its working directory and records its pid. TearDown kills and reaps
 * every copy, because a copy otherwise keeps running for an hour. WaitForLines polls for up to ten
 * seconds, so too few lines show up as a failed size assertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/temp_drive.h"
#include "sample/version_stamp.h"

namespace fs = std::filesystem;

namespace {

class SampleProgramTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Every recorded child is killed and reaped, so none outlives the test or stays a zombie.
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    fs::path CopyAs(const std::string& name) {
        fs::path copy = dir_ / name;
        fs::copy_file(VELT_SAMPLE_PROGRAM, copy);
        return copy;
    }

    pid_t Start(const fs::path& program) {
        pid_t pid = ::fork();
        // In the child only: if chdir or execl fails, _exit(127) leaves without running handlers
        // or flushing buffers copied from the parent.
        if (pid == 0) {
            if (::chdir(dir_.c_str()) == 0) ::execl(program.c_str(), program.c_str(), nullptr);
            ::_exit(127);
        }
        children_.push_back(pid);
        return pid;
    }

    // The lines of suite-runs.log once it holds at least `count` of them.
    std::vector<std::string> WaitForLines(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < deadline) {
            lines.clear();
            std::ifstream log(dir_ / "suite-runs.log");
            // Only whole lines: a copy may be writing its line while it is read.
            for (std::string line; std::getline(log, line) && !log.eof();) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    velt::platform::testing::TempFolder folder_{"velt-sample"};
    // dir_ must stay declared after folder_, since members initialise in declaration order.
    const fs::path dir_ = folder_.path();
    std::vector<pid_t> children_;
};

struct LogLine {
    std::string name, version, pid, time;
};

LogLine Parse(const std::string& line) {
    // A line that does not match gives an empty LogLine, so the field checks report the mismatch.
    static const std::regex form(R"(^(\S+) (\S+) (\d+) (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)$)");
    std::smatch m;
    if (!std::regex_match(line, m, form)) return {};
    return {m[1], m[2], m[3], m[4]};
}

TEST_F(SampleProgramTest, LogsItsNameVersionAndPidThenKeepsRunning) {
    fs::path copy = CopyAs("VeltAuct.exe");
    pid_t pid = Start(copy);
    std::vector<std::string> lines = WaitForLines(1);
    ASSERT_EQ(lines.size(), 1u);
    LogLine got = Parse(lines[0]);
    EXPECT_EQ(got.name, "VeltAuct.exe");
    EXPECT_EQ(got.version, "1.0");
    EXPECT_EQ(got.pid, std::to_string(pid));
    EXPECT_FALSE(got.time.empty()) << lines[0];
    // WNOHANG makes waitpid return 0 while the child still runs.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the program must stay running";
}

// Both ways of stamping a copy: the function the tests use and the script people use.
TEST_F(SampleProgramTest, StampedCopiesCarryTheirOwnVersion) {
    fs::path byFunction = CopyAs("VeltLog.exe");
    velt::sample::StampSampleVersion(byFunction, "2.5-rc_1");
    fs::path byScript = CopyAs("QuilLup.exe");
    std::string command = std::string("'") + VELT_STAMP_SCRIPT + "' '" + byScript.string() + "' 20240101.7";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A second stamp replaces the first, longer text completely.
    velt::sample::StampSampleVersion(byFunction, "3");

    Start(byFunction);
    // Waiting for the first line before starting the second copy fixes the order of lines in the
    // log.
    WaitForLines(1);
    Start(byScript);
    std::vector<std::string> lines = WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Parse(lines[0]).name, "VeltLog.exe");
    EXPECT_EQ(Parse(lines[0]).version, "3");
    EXPECT_EQ(Parse(lines[1]).name, "QuilLup.exe");
    EXPECT_EQ(Parse(lines[1]).version, "20240101.7");
}

TEST_F(SampleProgramTest, StampRefusesVersionsThatDoNotFitOrBreakTheLine) {
    fs::path copy = CopyAs("VeltAuth.exe");
    const std::string tooLong(velt::sample::kMaxVersionLength + 1, '9');
    // Empty text, one character over kMaxVersionLength, a space and a newline; a space or newline
    // would break the log line's space-separated form.
    for (std::string bad : {std::string(), tooLong, std::string("1 0"), std::string("1\n0")}) {
        EXPECT_THROW(velt::sample::StampSampleVersion(copy, bad), std::runtime_error) << bad;
        std::string command = std::string("'") + VELT_STAMP_SCRIPT + "' '" + copy.string() +
                              "' '" + bad + "' 2>/dev/null";
        EXPECT_NE(std::system(command.c_str()), 0) << bad;
    }
    fs::path notSample = dir_ / "other.bin";
    std::ofstream(notSample) << "no marker here";
    EXPECT_THROW(velt::sample::StampSampleVersion(notSample, "1"), std::runtime_error);
}

TEST_F(SampleProgramTest, CopiesStartedTogetherWriteWholeLines) {
    fs::path copy = CopyAs("VeltTrans.exe");
    constexpr size_t kCopies = 8;
    std::vector<std::string> pids;
    // Eight copies of one file start back to back; equal sorted pid lists show each copy wrote one
    // whole line.
    for (size_t i = 0; i < kCopies; ++i) pids.push_back(std::to_string(Start(copy)));
    std::vector<std::string> lines = WaitForLines(kCopies);
    ASSERT_EQ(lines.size(), kCopies);
    std::vector<std::string> logged;
    for (const std::string& line : lines) {
        LogLine got = Parse(line);
        EXPECT_EQ(got.name, "VeltTrans.exe") << line;
        logged.push_back(got.pid);
    }
    std::sort(pids.begin(), pids.end());
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, pids);
}

}  // namespace
