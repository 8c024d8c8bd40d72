/*
 * Tests the writing of tmax.env on a temporary drive, covering four things. Content per connection
 * profile. One file whatever the case of its name. No rewrite when the content is unchanged. The
 * errors and file state when writing fails or the profile is unknown. FileIdentity reads the
 * inode, or the Windows file index, so a test can tell whether a write left the same file or put a
 * new one in its place.
 */
#include "app/tmax_env.h"

#include <gtest/gtest.h>

#include <cstdint>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <sys/stat.h>
#endif

#include "app/test_drive.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;

class TmaxEnvTest : public testing::DriveTest {};

// What tells one file from another that took its name: the inode, or on Windows the
// file index.
std::uint64_t FileIdentity(const fs::path& path) {
#ifdef _WIN32
    // Only attributes are requested, with full sharing, so opening does not disturb the file.
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    EXPECT_TRUE(read) << path;
    // The high and low halves are joined into one 64-bit index. On failure `info` stays zero and
    // the test has already failed.
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
#else
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
#endif
}

TEST_F(TmaxEnvTest, FourCrLfLinesWithTheProfilesHost) {
    WriteFile(Root() / "Kelm" / "bin" / "VeltControl.ini",
              "[hosts]\r\nprofile1=10.0.0.1\r\nprofile2=10.0.0.2\r\n");
    // Creates the install folder so the writes have somewhere to go.
    InstallFolder();
    const LauncherSettings settings = LoadLauncherSettings();
    struct {
        const char* profile;
        const char* host;
    } const cases[] = {{"1", "10.0.0.1"}, {"2", "10.0.0.2"}, {"3", "127.0.0.1"}};
    for (const auto& c : cases) {
        WriteTmaxEnv(c.profile, settings);
        EXPECT_EQ(ReadFile(InstallFolder() / "tmax.env"),
                  std::string("[JCORVALE]\r\nTMAX_HOST_ADDR=") + c.host +
                      "\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n")
            << "profile " << c.profile;
    }
}

TEST_F(TmaxEnvTest, CreatedAnewOverAnyEarlierFileOfThatName) {
    // The file is written as tmax.env and loaded as Tmax.env: one file, whatever the case.
    WriteFile(InstallFolder() / "Tmax.env", std::string(500, 'x') + "\r\n");
    WriteTmaxEnv("2", LauncherSettings{});
    WriteTmaxEnv("2", LauncherSettings{});
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(InstallFolder())) ++entries;
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(ReadFile(InstallFolder() / "Tmax.env"),
              "[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.1\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n");
}

TEST_F(TmaxEnvTest, RewrittenOnlyWhenTheContentChanges) {
    InstallFolder();
    // Reads the identity again on each call.
    const auto inode = [&] { return FileIdentity(InstallFolder() / "tmax.env"); };
    WriteTmaxEnv("1", LauncherSettings{});
    const auto first = inode();
    WriteTmaxEnv("1", LauncherSettings{});
    // An unchanged identity shows that writing the same content again left the file in place.
    EXPECT_EQ(inode(), first) << "the same content was written again";

    // Same length, other content: replaced.
    WriteFile(InstallFolder() / "tmax.env",
              "[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.2\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n");
    const auto edited = inode();
    WriteTmaxEnv("1", LauncherSettings{});
    // A new identity shows the file was replaced, not edited in place.
    EXPECT_NE(inode(), edited);
    EXPECT_EQ(ReadFile(InstallFolder() / "tmax.env"),
              "[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.1\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n");
}

TEST_F(TmaxEnvTest, FailuresLeaveNoOrTheEarlierFile) {
    // No install folder: an I/O error with the system's reason, the file and the folder
    // named, how to lay the workstation out; nothing created.
    try {
        // InstallFolder has not been called, so the folder does not exist.
        WriteTmaxEnv("1", LauncherSettings{});
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        // The write path keeps its "KELM" casing, while the layout text names the folder as
        // "Kelm".
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write C:\\KELM\\bin\\au\\tmax.env (" + (Root() / "KELM" / "bin" / "au" / "tmax.env").string() +
                      "): No such file or directory; the install folder C:\\Kelm\\bin\\au (" +
                      (Root() / "Kelm" / "bin" / "au").string() +
                      ") does not exist: lay the workstation out as root with velt-workstation --office CODE "
                      "--host ADDRESS --public-key release.pub (see velt-workstation(8))");
    }
    // The failed write created no folders.
    EXPECT_FALSE(fs::exists(Root() / "Kelm" / "bin" / "au"));

    // An unknown profile is refused before the earlier file is touched.
    InstallFolder();
    WriteTmaxEnv("1", LauncherSettings{});
    const std::string earlier = ReadFile(InstallFolder() / "tmax.env");
    // Profile "4" is unknown; the earlier file's bytes must be unchanged.
    EXPECT_THROW(WriteTmaxEnv("4", LauncherSettings{}), std::invalid_argument);
    EXPECT_EQ(ReadFile(InstallFolder() / "tmax.env"), earlier);
}

}  // namespace
}  // namespace velt::app
