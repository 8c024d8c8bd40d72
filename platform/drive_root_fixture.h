// A fresh temporary folder standing for drive C: for each test, with the current
// directory back at "C:\" and the zone fixed to Asia/Seoul (UTC+9, no summer time).
#pragma once

#include <gtest/gtest.h>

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

    // Creates a file below the root (host spelling, "/" separated) with the content.
    std::filesystem::path MakeFile(std::string_view relative, std::string_view content = "x");
    std::filesystem::path MakeFolder(std::string_view relative);

    std::filesystem::path root_;

private:
    std::optional<testing::TempDrive> drive_;
};

}  // namespace velt::platform
