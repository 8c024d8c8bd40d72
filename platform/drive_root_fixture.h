// A fresh temporary folder standing for drive C: for each test, with the current
// directory back at "C:\" and the zone fixed to Asia/Seoul (UTC+9, no summer time).
// On Windows the zone is the process's own (under Wine, ctest's TZ=Asia/Seoul sets
// it); tests that depend on it check it with IsSeoulTime.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/temp_drive.h"

namespace velt::platform {

class DriveRootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a file below the root (host spelling, UTF-8, "/" separated) with the content.
    std::filesystem::path MakeFile(std::string_view relative, std::string_view content = "x");
    std::filesystem::path MakeFolder(std::string_view relative);

    std::filesystem::path root_;

private:
    std::optional<testing::TempDrive> drive_;
};

using testing::SetEnvironment;
using testing::UnsetEnvironment;
using testing::Utf8Path;

// A file's last-write time in seconds since the epoch, read and set without the code
// under test.
std::optional<time_t> LastWriteTime(const std::filesystem::path& path);
bool SetLastWriteTime(const std::filesystem::path& path, time_t utc);

// True when local time is Seoul's (UTC+9, no summer time), as the tests of local
// date-times expect.
bool IsSeoulTime();

}  // namespace velt::platform
