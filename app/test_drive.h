// Test support: a fresh temporary drive C: for each test (VELT_ROOT), and real copies
// of velt-sample-program run from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"

#include "platform/drive_root_fixture.h"

namespace velt::app::testing {

class DriveTest : public platform::DriveRootTest {
protected:
    // The host folder of drive C:.
    const std::filesystem::path& Root() const { return root_; }
    // The install folder "C:\Kelm\bin\au" on the host, created.
    std::filesystem::path InstallFolder() const;
    // Empties the drive and sets the current directory back to "C:\": a fresh start
    // for each case of a table.
    void EmptyDrive() const;

    void TearDown() override;  // ends every process that runs a program of the drive

    static void WriteFile(const std::filesystem::path& hostPath, const std::string& bytes);
    // The file's bytes; "<missing>" when it does not exist.
    static std::string ReadFile(const std::filesystem::path& hostPath);

    // Copies velt-sample-program to the path (folders created), executable.
    static void CopySampleProgram(const std::filesystem::path& hostPath);
    // Starts the program as a child of the test, in the folder.
    pid_t StartChild(const std::filesystem::path& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& args = {});
    // How a child of StartChild stands. Killed: ended by SIGKILL, or on Windows by
    // TerminateProcess with exit status 1, as the suite's programs are stopped. With
    // waitForEnd the call returns once the child has ended. A child is reaped by the
    // first call that finds it ended; later calls find it neither running nor killed.
    struct ChildState {
        bool running = false;
        bool killed = false;
        int exitStatus = -1;  // when it ended by itself
    };
    ChildState ChildStateOf(pid_t pid, bool waitForEnd = false);

    // The lines of suite-runs.log in the folder, once it holds `count` lines or after
    // a few seconds.
    static std::vector<std::string> WaitForRunLog(const std::filesystem::path& folder, size_t count);

    std::vector<pid_t> children_;
#ifdef _WIN32
    std::map<pid_t, void*> childHandles_;  // the process handle of each child
#endif
};

// Fields of one line of suite-runs.log.
struct SampleRun {
    std::string name;
    std::string version;
    pid_t pid = 0;
};
SampleRun ParseSampleRun(const std::string& line);

}  // namespace velt::app::testing
