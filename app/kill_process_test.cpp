#include "app/kill_process.h"

#include <gtest/gtest.h>

#include "app/test_drive.h"
#include "platform/process.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;

// Each test uses image names of its own (with this process's id in them), so that
// tests running side by side never stop each other's programs.
class KillProcessTest : public testing::DriveTest {
protected:
    const std::string id_ = std::to_string(platform::CurrentProcessId());

    bool KilledAlready(pid_t child) { return ChildStateOf(child).killed; }
    bool StillRunning(pid_t child) { return ChildStateOf(child).running; }
};

TEST_F(KillProcessTest, StopsEveryProcessOfTheNamesCaseBlindAndNoOther) {
    const fs::path dir = Root() / "kill";
    struct {
        std::string image;
        bool stopped;
        pid_t pid = 0;
    } running[] = {
        {"vk" + id_ + ".exe", true},
        {"vk" + id_ + ".exe", true},  // a second copy of the same program
        {"Vk" + id_ + ".Exe", true},
        {"vk" + id_ + ".exe.old", false},  // begins with the name
        {"vk" + id_ + ".ex", false},
        {"xvk" + id_ + ".exe", false},
        {"vj" + id_ + ".exe", true},  // the second name of the list
    };
    for (auto& r : running) {
        if (!fs::exists(dir / r.image)) CopySampleProgram(dir / r.image);
        r.pid = StartChild(dir / r.image, dir);
    }
    ASSERT_EQ(WaitForRunLog(dir, std::size(running)).size(), std::size(running));

    // Without the extension the name matches no image name.
    KillProcessByName("VK" + id_);
    for (const auto& r : running) EXPECT_TRUE(StillRunning(r.pid)) << r.image;

    const std::string names[] = {"VK" + id_ + ".EXE", "VJ" + id_ + ".EXE"};
    const std::string_view nameViews[] = {names[0], names[1]};
    KillProcessesByNames(nameViews);
    // The processes have ended by the time the call returns.
    for (const auto& r : running) {
        EXPECT_TRUE(r.stopped ? KilledAlready(r.pid) : StillRunning(r.pid)) << r.image;
    }
}

TEST_F(KillProcessTest, TheCallingProcessIsSpared) {
    // The probe and a sample copy run under one image name; the probe names it.
    const std::string image = "probe" + id_ + ".exe";
    const fs::path probeDir = Root() / "probe", sampleDir = Root() / "sample";
    fs::create_directories(probeDir);
    fs::copy_file(VELT_KILL_PROBE, probeDir / image);
    CopySampleProgram(sampleDir / image);
    pid_t sample = StartChild(sampleDir / image, sampleDir);
    ASSERT_EQ(WaitForRunLog(sampleDir, 1).size(), 1u);

    pid_t probe = StartChild(probeDir / image, probeDir, {"PROBE" + id_ + ".EXE"});
    EXPECT_EQ(ChildStateOf(probe, true).exitStatus, 0) << "the probe stopped itself";
    EXPECT_TRUE(KilledAlready(sample));
}

TEST_F(KillProcessTest, ANameNoProcessHasIsHarmless) {
    KillProcessByName("");
    KillProcessByName("nothing-runs-under-this-name-" + id_ + ".exe");
}

}  // namespace
}  // namespace velt::app
