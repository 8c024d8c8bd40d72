#include "platform/process.h"

#include "platform/drive_root_fixture.h"
#include "platform/winpath.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velt::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t SelfPid() {
#ifdef _WIN32
    return static_cast<pid_t>(::GetCurrentProcessId());
#else
    return ::getpid();
#endif
}

class ProcessTest : public DriveRootTest {
protected:
    void TearDown() override {
        for (pid_t pid : started_) TerminateProcess(pid);
        DriveRootTest::TearDown();
    }

    // Waits up to five seconds for the condition.
    static bool Eventually(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return condition();
    }

    // The processes of the snapshot with that image name.
    static std::vector<pid_t> Named(std::string_view image) {
        std::vector<pid_t> pids;
        for (const ProcessEntry& entry : ProcessSnapshot()) {
            if (entry.imageName == image) pids.push_back(entry.pid);
        }
        return pids;
    }

    // Starts the program and waits until the snapshot shows exactly one process by
    // that name; 0 when it does not.
    pid_t StartAndFind(std::string_view windowsPath, std::string_view image) {
        if (!StartDetached(windowsPath)) return 0;
        std::vector<pid_t> pids;
        Eventually([&] { return (pids = Named(image)).size() == 1; });
        if (pids.size() != 1) return 0;
        started_.push_back(pids[0]);
        return pids[0];
    }

    fs::path Install(std::string_view relative, const fs::path& from) {
        fs::path target = root_ / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(from, target);
        return target;
    }

    std::vector<pid_t> started_;
};

#ifndef _WIN32
std::string Link(pid_t pid, const char* name) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/" + name, ec).string();
}

pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = text.rfind(')');
    if (paren == std::string::npos) return -1;
    char state = 0;
    int parent = -1;
    std::sscanf(text.c_str() + paren + 1, " %c %d", &state, &parent);
    return parent;
}

#endif

TEST_F(ProcessTest, StartedProgramIsSeenByItsCopiedNameAndTerminated) {
    // Unique per run, so that programs of other tests cannot be confused with it.
    std::string image = "VeltAuct" + std::to_string(SelfPid()) + ".exe";
    Install("Kelm/bin/au/" + image, VELT_IDLE_PROGRAM);
    SetCurrentDirectory("C:\\Kelm\\bin");

    pid_t pid = StartAndFind("C:\\KELM\\BIN\\AU\\" + image, image);
    ASSERT_NE(pid, 0);
    // The idle program marks the folder it runs in: the launcher's current directory.
    EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "Kelm/bin" / (image + ".cwd")); }));
#ifdef _WIN32
    // A running program's file can be neither removed nor replaced on Windows.
    std::error_code ec;
    EXPECT_FALSE(fs::remove(root_ / "Kelm/bin/au" / image, ec));
    EXPECT_TRUE(fs::exists(root_ / "Kelm/bin/au" / image));
#else
    EXPECT_NE(ParentOf(pid), ::getpid());  // adopted by another process: no zombie of ours
    EXPECT_EQ(Link(pid, "cwd"), fs::canonical(root_ / "Kelm/bin").string());
    EXPECT_EQ(Link(pid, "fd/0"), "/dev/null");

    // A replaced program file still gives the running process its name.
    fs::remove(root_ / "Kelm/bin/au" / image);
#endif
    EXPECT_EQ(Named(image), std::vector<pid_t>{pid});

    EXPECT_TRUE(TerminateProcess(pid));
    EXPECT_TRUE(Eventually([&] { return Named(image).empty(); }));
}

#ifndef _WIN32
TEST_F(ProcessTest, ScriptIsSeenByTheScriptsName) {
    std::string image = "VeltLog" + std::to_string(::getpid()) + ".exe";
    fs::path script = MakeFile("Kelm/bin/au/" + image,
                               "#!/bin/sh\ni=0\nwhile [ $i -lt 60 ]; do sleep 1; i=$((i+1)); done\n");
    fs::permissions(script, fs::perms::owner_all);

    pid_t pid = StartAndFind("C:\\Kelm\\bin\\au\\" + image, image);
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(TerminateProcess(pid));
    EXPECT_TRUE(Eventually([&] { return Named(image).empty(); }));
}

#endif

TEST_F(ProcessTest, StartFailsForWhatCannotRun) {
    MakeFile("Kelm/bin/au/Plain.exe", "not a program");
    MakeFolder("Kelm/bin/au/Folder.exe");
    std::vector<std::string> paths = {"C:\\Kelm\\bin\\au\\Missing.exe", "C:\\Kelm\\bin\\au\\Plain.exe",
                                      "C:\\Kelm\\bin\\au\\Garbage.exe", "C:\\Kelm\\bin\\au\\Folder.exe",
                                      "D:\\Kelm\\bin\\au\\VeltAuct.exe", "C:\\..\\bin\\sh"};
#ifdef _WIN32
    MakeFile("Kelm/bin/au/Garbage.exe", "MZ garbage");  // a program's first bytes, and no program
#else
    fs::permissions(MakeFile("Kelm/bin/au/Garbage.exe", "\x7f" "ELF garbage"), fs::perms::owner_all);
    // Linux runs only what its permissions let it execute.
    fs::path noExec = Install("Kelm/bin/au/NoExec.exe", VELT_IDLE_PROGRAM);
    fs::permissions(noExec, fs::perms::owner_read | fs::perms::owner_write);
    paths.push_back("C:\\Kelm\\bin\\au\\NoExec.exe");
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(StartDetached(path));
    }
}

TEST_F(ProcessTest, SnapshotShowsThisProcessAndTerminateRefusesTheGone) {
#ifdef _WIN32
    wchar_t module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::string selfName = fs::path(module).filename().string();
#else
    const std::string selfName = fs::path(Link(::getpid(), "exe")).filename().string();
#endif
    bool self = false;
    for (const ProcessEntry& entry : ProcessSnapshot()) {
        if (entry.pid == SelfPid()) self = entry.imageName == selfName;
    }
    EXPECT_TRUE(self);
    EXPECT_FALSE(TerminateProcess(0));
    EXPECT_FALSE(TerminateProcess(-1));

#ifdef _WIN32
    // A process that has ended can no longer be terminated.
    std::string image = "VeltAuth" + std::to_string(SelfPid()) + ".exe";
    Install("Kelm/bin/au/" + image, VELT_IDLE_PROGRAM);
    pid_t pid = StartAndFind("C:\\Kelm\\bin\\au\\" + image, image);
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(TerminateProcess(pid));
    ASSERT_TRUE(Eventually([&] { return Named(image).empty(); }));
    EXPECT_FALSE(TerminateProcess(pid));
#else
    // A process that has ended and been reaped can no longer be signalled.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(TerminateProcess(child));
#endif
}

#ifdef _WIN32
TEST_F(ProcessTest, HandleHoldsItsProcessAfterItEnds) {
    const std::string image = "VeltTrans" + std::to_string(SelfPid()) + ".exe";
    Install("Kelm/bin/au/" + image, VELT_IDLE_PROGRAM);
    const pid_t pid = StartAndFind("C:\\Kelm\\bin\\au\\" + image, image);
    ASSERT_NE(pid, 0);
    std::optional<ProcessHandle> process = ProcessHandle::Open(pid);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->Pid(), pid);
    EXPECT_EQ(process->ImageName(), image);
    EXPECT_FALSE(process->WaitForEnd(0ms));
    EXPECT_TRUE(process->Terminate());
    EXPECT_TRUE(process->WaitForEnd(5s));

    // Ended, the process keeps its id while the handle lives: the handle names the
    // ended one, which has no name and cannot be terminated.
    EXPECT_FALSE(process->ImageName());
    EXPECT_FALSE(process->Terminate());
    EXPECT_TRUE(process->WaitForEnd(0ms));
    EXPECT_FALSE(ProcessHandle::Open(0));
}
#else
TEST(ProcessHandle, HoldsItsProcessAndNotTheIdAfterItEnds) {
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    std::optional<ProcessHandle> process = ProcessHandle::Open(child);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->Pid(), child);
    EXPECT_EQ(process->ImageName(), fs::path(Link(::getpid(), "exe")).filename().string());
    EXPECT_FALSE(process->WaitForEnd(0ms));
    EXPECT_TRUE(process->Terminate());
    EXPECT_TRUE(process->WaitForEnd(5s));  // a zombie has ended
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Reaped, its id is free for another process; the handle still names the ended
    // one: it has no name and cannot be signalled.
    EXPECT_FALSE(process->ImageName());
    EXPECT_FALSE(process->Terminate());
    EXPECT_TRUE(process->WaitForEnd(0ms));
    EXPECT_FALSE(ProcessHandle::Open(child));
}

#endif

}  // namespace
}  // namespace velt::platform
