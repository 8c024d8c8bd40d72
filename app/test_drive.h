// Test support: a fresh temporary drive C: for each test (VELT_ROOT), and real copies
// of velt-sample-program run from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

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
    // The lines of suite-runs.log in the folder, once it holds `count` lines or after
    // a few seconds.
    static std::vector<std::string> WaitForRunLog(const std::filesystem::path& folder, size_t count);

    std::vector<pid_t> children_;
};

// Fields of one line of suite-runs.log.
struct SampleRun {
    std::string name;
    std::string version;
    pid_t pid = 0;
};
SampleRun ParseSampleRun(const std::string& line);

}  // namespace velt::app::testing
