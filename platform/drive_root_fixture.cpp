#include "platform/drive_root_fixture.h"

#include "platform/winpath.h"

#include <cstdlib>
#include <ctime>

namespace velt::platform {

void DriveRootTest::SetUp() {
    drive_.emplace("velt-platform");
    root_ = drive_->path();
    ::setenv("TZ", "Asia/Seoul", 1);
    ::tzset();
    SetCurrentDirectory("C:\\");
}

void DriveRootTest::TearDown() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    drive_.reset();
}

std::filesystem::path DriveRootTest::MakeFile(std::string_view relative, std::string_view content) {
    return drive_->Write(relative, content);
}

std::filesystem::path DriveRootTest::MakeFolder(std::string_view relative) {
    return drive_->MakeFolder(relative);
}

}  // namespace velt::platform
