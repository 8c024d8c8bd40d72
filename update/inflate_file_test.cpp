#include "update/inflate_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "release/sha256.h"
#include "update/update_error.h"
#include "update/update_test_fixture.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;

// Content that compresses to several deflate blocks and inflates to many chunks.
std::string ProgramContent(size_t size) {
    std::mt19937 generator(42);
    std::string content(size, '\0');
    for (char& c : content) c = static_cast<char>("ABCD\0\x7F\xFF"[generator() % 7]);
    return content;
}

unsigned ModeOf(const std::filesystem::path& path) {
    platform::FileStatus status;
    EXPECT_FALSE(platform::StatusOf(path, status));
    return status.permissions;
}

#ifdef _WIN32
// A Windows file keeps only the read-only attribute, and a read-only program is not
// replaced: a writable one stays writable.
constexpr unsigned kKeptMode = 0666;
#else
constexpr unsigned kKeptMode = 0750;
#endif

class InflateFileTest : public UpdateTest {
protected:
    const std::string newContent_ = ProgramContent(300000);
    const std::string oldContent_ = std::string("old program\0bytes", 17);
};

TEST_F(InflateFileTest, InstallsExactContentKeepingTheOldFilesPermissions) {
    const auto target = WriteHomeFile("VeltLog.exe", oldContent_);
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(kKeptMode));

    EXPECT_EQ(InflateArchive(Deflate(newContent_), "VeltLog.exe"), newContent_.size());

    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), newContent_);
    EXPECT_EQ(ModeOf(target), kKeptMode);
    // No temporary file is left.
    EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
}

TEST_F(InflateFileTest, ContentIsExactAcrossTheWriteBatches) {
    // The output is written 1 MiB at a time: sizes at and around the edges of the
    // batches must come out whole.
    const std::string large = ProgramContent(2 * 1024 * 1024 + 5);
    for (const size_t size : {size_t{1024 * 1024}, size_t{1024 * 1024 + 1}, size_t{4096 * 3 - 1}, large.size()}) {
        SCOPED_TRACE(size);
        const std::string content = large.substr(0, size);
        EXPECT_EQ(InflateArchive(Deflate(content), "VeltAuct.exe"), content.size());
        EXPECT_TRUE(ReadHomeFile("VeltAuct.exe") == content);
    }
}

#ifndef _WIN32  // no umask and no execute bit on Windows
TEST_F(InflateFileTest, NewFileIsExecutableWithinTheUmask) {
    const mode_t old = ::umask(027);
    InflateArchive(Deflate("#!/bin/sh\n"), "C:\\Kelm\\bin\\au\\QuilLup.exe");
    ::umask(old);
    EXPECT_EQ(ModeOf(Home() / "QuilLup.exe"), 0750u);
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "#!/bin/sh\n");
}
#endif

TEST_F(InflateFileTest, EmptyContentInstallsAnEmptyFile) {
    WriteHomeFile("Fennlog.exe", oldContent_);
    EXPECT_EQ(InflateArchive(Deflate(""), "Fennlog.exe"), 0u);
    EXPECT_EQ(ReadHomeFile("Fennlog.exe"), "");
}

TEST_F(InflateFileTest, ArchiveThatIsNotExactlyOneStreamLeavesTheOldFileAlone) {
    const std::string good = Deflate(newContent_);
    std::string corrupted = good;
    corrupted[good.size() / 2] = static_cast<char>(corrupted[good.size() / 2] ^ 0x55);
    std::string badCheck = good;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    struct Case {
        const char* what;
        std::string archive;
    };
    const Case cases[] = {
        {"corrupted deflate data", corrupted},
        {"wrong Adler-32", badCheck},
        {"truncated stream", good.substr(0, good.size() - 100)},
        {"only the header", good.substr(0, 2)},
        {"trailing bytes", good + "PK"},
        {"a second stream after the first", good + Deflate("x")},
        {"empty archive", ""},
        {"not zlib at all", "PK\x03\x04 a zip container"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHomeFile("VeltLog.exe", oldContent_);
        try {
            InflateArchive(c.archive, "VeltLog.exe");
            ADD_FAILURE() << "installed";
        } catch (const InflateError& e) {
            EXPECT_STREQ(e.what(), "Error");
        }
        EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
        EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
    }
}

#ifdef _WIN32
// A file another process holds open without letting it be deleted (a running
// program's file, say) cannot be replaced on Windows: an error, the old file kept, no
// temporary left. Linux has no such hold: there the name goes to the new file.
TEST_F(InflateFileTest, FileInUseIsAnErrorThatKeepsTheOldFile) {
    const auto target = WriteHomeFile("VeltLog.exe", oldContent_);
    const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(InflateArchive(Deflate(newContent_), "VeltLog.exe"), UpdateError);
    ::CloseHandle(held);
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
    EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
}
#endif

TEST_F(InflateFileTest, ReadOnlyTargetFolderAndMissingFolderAreErrorsThatChangeNothing) {
    WriteHomeFile("VeltLog.exe", oldContent_);
    const std::string archive = Deflate(newContent_);
    std::filesystem::permissions(Home() / "VeltLog.exe", static_cast<std::filesystem::perms>(0555));
    EXPECT_THROW(InflateArchive(archive, "VeltLog.exe"), UpdateError);
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);

    std::filesystem::create_directory(Home() / "Folder.exe");
    EXPECT_THROW(InflateArchive(archive, "Folder.exe"), UpdateError);
    EXPECT_THROW(InflateArchive(archive, "C:\\Kelm\\bin\\missing\\VeltLog.exe"), UpdateError);
    EXPECT_THAT(HomeEntries(), ElementsAre("Folder.exe", "VeltLog.exe"));
}

// Both need what only Linux offers a test: a file size limit that makes a write fail
// as on a full disk, and a fork killed mid-install. On Windows a failed write and an
// abandoned install take the same paths, which the tests of the replacing file cover.
#ifndef _WIN32
TEST_F(InflateFileTest, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
    WriteHomeFile("VeltLog.exe", oldContent_);
    const std::string archive = Deflate(newContent_);
    // A file size limit makes writes past 64 KiB fail as on a full disk (EFBIG).
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_THROW(InflateArchive(archive, "VeltLog.exe"), UpdateError);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
    EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
}

TEST_F(InflateFileTest, ProcessKilledBeforeTheRenameLeavesTheOldFile) {
    WriteHomeFile("VeltLog.exe", oldContent_);
    const std::string archive = Deflate(newContent_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed with the whole content written, just before it would replace the file.
        InflateArchive(archive, "VeltLog.exe", [](std::string_view) {
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
    // Only a hidden leftover, which the inventory never lists.
    const auto entries = HomeEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].rfind(".VeltLog.exe.part-", 0), 0u) << entries[0];
}

#endif

TEST_F(InflateFileTest, VerifySeesTheWholeContentBeforeItReplacesTheFile) {
    WriteHomeFile("VeltLog.exe", oldContent_);
    const std::string archive = Deflate(newContent_);
    std::string seen;
    auto refuse = [&](std::string_view sha256Hex) {
        seen = sha256Hex;
        return false;
    };
    EXPECT_THROW(InflateArchive(archive, "VeltLog.exe", refuse), UpdateError);
    EXPECT_EQ(seen, release::Sha256Hex(newContent_));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
    EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));

    InflateArchive(archive, "VeltLog.exe", [](std::string_view) { return true; });
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), newContent_);
}

TEST_F(InflateFileTest, InflatingStopsTheMomentTheOutputPassesItsLimit) {
    // A bomb: 64 MiB of zeros in an archive of about 64 KB.
    const std::string bomb = Deflate(std::string(64 << 20, '\0'));
    const uint64_t newSize = newContent_.size();
    struct Case {
        const char* what;
        std::string archive;
        InflateLimit limit;
        uint64_t stoppedAt;  // 0: installed
    } const cases[] = {
        {"exactly the size allowed", Deflate(newContent_), {newSize, 0}, 0},
        {"one byte past the size allowed", Deflate(newContent_), {newSize - 1, 0}, newSize - 1},
        {"a bomb held to a signed file size", bomb, {300000, 0}, 300000},
        {"a bomb held to 100 times its archive", bomb, {UINT64_MAX, 100}, bomb.size() * 100},
        {"a bomb held to an absolute cap", bomb, {1 << 20, 1000}, 1 << 20},
        {"a file within its ratio", Deflate(newContent_), {UINT64_MAX, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHomeFile("VeltLog.exe", oldContent_);
        std::string seen;
        const auto verify = [&](std::string_view sha256Hex) {
            seen = sha256Hex;
            return true;
        };
        if (c.stoppedAt == 0) {
            EXPECT_EQ(InflateArchive(c.archive, "VeltLog.exe", verify, c.limit), newSize);
            EXPECT_EQ(ReadHomeFile("VeltLog.exe"), newContent_);
            continue;
        }
        try {
            InflateArchive(c.archive, "VeltLog.exe", verify, c.limit);
            ADD_FAILURE() << "installed";
        } catch (const InflateLimitError& e) {
            EXPECT_EQ(e.Limit(), c.stoppedAt);
            EXPECT_EQ(std::string(e.what()),
                      "Inflated past " + std::to_string(c.stoppedAt) + " bytes \"VeltLog.exe\"");
        }
        EXPECT_EQ(seen, "") << "the content check is not reached";
        EXPECT_EQ(ReadHomeFile("VeltLog.exe"), oldContent_);
        EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
    }
}

}  // namespace
}  // namespace velt::update::testing
