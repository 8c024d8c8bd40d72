#include "app/suite_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/test_drive.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;
using testing::ParseSampleRun;
using testing::SampleRun;

LauncherSettings AdmissionSettings() {
    LauncherSettings s;
    s.special1 = "10.2.2.2";
    s.special2 = "10.3.3.3";
    s.workstations[0] = {"HQ", "12345678", "Kim", "10.1.1.1"};
    s.workstations[2] = {"HQ", "23456789", "Park", ""};
    s.workstations[7] = {"Lab", "DEVELOPER", "Lee", "10.1.1.8"};
    return s;
}

TLocalInfo InfoOf(int octet4) {
    TLocalInfo info;
    info.HostName = "ws";
    info.Octet1 = 10;
    info.Octet4 = octet4;
    return info;
}

TEST(AdmissionTest, FirstRuleThatHoldsDecides) {
    struct {
        int octet4;
        const char* ip;
        Admission expected;
    } const cases[] = {
        {91, "10.9.9.91", Admission::LastOctet91},
        {91, "10.1.1.1", Admission::LastOctet91},  // an employee row does not matter
        {2, "10.2.2.2", Admission::Special1},
        {3, "10.3.3.3", Admission::Special2},
        {8, "10.1.1.8", Admission::DeveloperTable},
        {1, "10.1.1.1", Admission::NotAdmitted},  // listed, but with an employee number
        {191, "10.9.9.191", Admission::NotAdmitted},
        {9, "10.9.9.9", Admission::NotAdmitted},
        {0, "", Admission::NotAdmitted},  // unresolved; row 3 has no address either
    };
    const LauncherSettings settings = AdmissionSettings();
    for (const auto& c : cases)
        EXPECT_EQ(DecideAdmission(InfoOf(c.octet4), c.ip, settings), c.expected) << c.ip;

    // Unset special addresses never match, not even an unresolved workstation.
    EXPECT_EQ(DecideAdmission(InfoOf(0), "", LauncherSettings{}), Admission::NotAdmitted);
}

// Every program the launcher starts, except VeltReLog.exe, is stopped by an entry
// that matches its image name, so no program runs while its file is replaced.
TEST(StopListTest, CoversTheStartedProgramsByImageName) {
    for (std::string_view program : kLaunchList) {
        std::string_view image = program.substr(program.rfind('\\') + 1);
        bool stopped = std::any_of(kStopList.begin(), kStopList.end(), [&](std::string_view entry) {
            return platform::SameTextAscii(entry, image);
        });
        EXPECT_EQ(stopped, image != "VeltReLog.exe") << image;
    }
}

// The suite's programs are copies of velt-sample-program in the install folder; each
// writes a line to suite-runs.log there, its current directory.
class LaunchTest : public testing::DriveTest {
protected:
    static constexpr const char* kCopies[] = {"VeltAuct.exe",  "VeltLog.exe",   "QuilLup.exe",
                                              "VeltTrans.exe", "VeltReLog.exe", "VeltAuth.exe"};

    void SetUp() override {
        DriveTest::SetUp();
        for (const char* name : kCopies) CopySampleProgram(InstallFolder() / name);
        platform::SetCurrentDirectory("C:\\KELM\\BIN\\AU");
    }

    // The programs that wrote to suite-runs.log, in the order they were started.
    std::vector<std::string> RunsInStartOrder(size_t expected) {
        std::vector<SampleRun> runs;
        for (const std::string& line : WaitForRunLog(InstallFolder(), expected))
            runs.push_back(ParseSampleRun(line));
        // Copies started one after the other get rising process ids; the log lines
        // themselves may land in any order.
        std::sort(runs.begin(), runs.end(),
                  [](const SampleRun& a, const SampleRun& b) { return a.pid < b.pid; });
        std::vector<std::string> names;
        for (const SampleRun& r : runs) names.push_back(r.name);
        return names;
    }
};

TEST_F(LaunchTest, StartsTheProgramsOfTheOfficeInOrderWhenAdmitted) {
    struct {
        const char* what;
        int octet4;
        const char* ip;
        int officeCode;
        size_t programs;  // the first n of the launch list
    } const cases[] = {
        {"last octet 91, office 5512", 91, "10.9.9.91", 5512, 6},
        {"special address 1, office 5514", 2, "10.2.2.2", 5514, 5},
        {"special address 2, office 5513", 3, "10.3.3.3", 5513, 3},
        {"developer row, no office code", 8, "10.1.1.8", -1, 3},
        {"employee row only", 1, "10.1.1.1", 5512, 0},
        {"unresolved address", 0, "", 5512, 0},
    };
    const LauncherSettings settings = AdmissionSettings();
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::ostringstream log;
        std::vector<std::string> started =
            LaunchSuitePrograms(InfoOf(c.octet4), c.ip, c.officeCode, settings, log);

        std::vector<std::string> expectedPaths(kLaunchList.begin(), kLaunchList.begin() + c.programs);
        EXPECT_EQ(started, expectedPaths) << c.what;
        std::vector<std::string> expectedNames(std::begin(kCopies), std::begin(kCopies) + c.programs);
        if (c.programs > 0) {
            EXPECT_EQ(RunsInStartOrder(c.programs), expectedNames) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(InstallFolder() / "suite-runs.log")) << c.what;
        }

        // One log line per launch decision.
        std::string line;
        size_t lines = 0;
        for (std::istringstream in(log.str()); std::getline(in, line); ++lines)
            EXPECT_EQ(line.rfind("launch: ", 0), 0u) << line;
        EXPECT_EQ(lines, c.programs > 0 ? kLaunchList.size() : 1u) << c.what << "\n" << log.str();
    }
}

TEST_F(LaunchTest, AMissingProgramIsPassedOver) {
    fs::remove(InstallFolder() / "VeltLog.exe");
    std::ostringstream log;
    std::vector<std::string> started =
        LaunchSuitePrograms(InfoOf(91), "10.9.9.91", 5514, AdmissionSettings(), log);
    EXPECT_EQ(started, (std::vector<std::string>{"C:\\Kelm\\bin\\au\\VeltAuct.exe",
                                                 "C:\\Kelm\\bin\\au\\Quillup.exe",
                                                 "C:\\Kelm\\bin\\au\\VeltTrans.exe",
                                                 "C:\\Kelm\\bin\\au\\VeltReLog.exe"}));
    EXPECT_EQ(RunsInStartOrder(4), (std::vector<std::string>{"VeltAuct.exe", "QuilLup.exe",
                                                             "VeltTrans.exe", "VeltReLog.exe"}));
    EXPECT_NE(log.str().find("launch: could not start C:\\Kelm\\bin\\au\\VeltLog.exe"),
              std::string::npos)
        << log.str();
}

}  // namespace
}  // namespace velt::app
