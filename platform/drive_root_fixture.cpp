#include "platform/drive_root_fixture.h"

#include "platform/winpath.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace velt::platform {

void DriveRootTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velt-platform-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    ::setenv("VELT_ROOT", root_.c_str(), 1);
    ::setenv("TZ", "Asia/Seoul", 1);
    ::tzset();
    SetCurrentDirectory("C:\\");
}

void DriveRootTest::TearDown() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    // Read-only files and folders a test made must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
    ::unsetenv("VELT_ROOT");
}

std::filesystem::path DriveRootTest::MakeFile(std::string_view relative, std::string_view content) {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::filesystem::path DriveRootTest::MakeFolder(std::string_view relative) {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace velt::platform
