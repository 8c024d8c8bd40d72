// The replacing file on a real folder: the target changes only at Commit and only
// whole, a temporary never outlives a failure, and leftovers carry the names that the
// next run's clean-up looks for.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/drive_root_fixture.h"
#include "platform/process.h"

namespace velt::platform {
namespace {

namespace fs = std::filesystem;

// Every path is under root_, the drive-root fixture's folder, which starts out empty.
class ReplacingFileTest : public DriveRootTest {
protected:
    // A file that cannot be opened gives an empty string.
    static std::string Content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Hidden names are listed too, so a leftover temporary shows up here.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // An error is recorded as a test failure, but the unopened file is still returned so that the
    // test can go on.
    static ReplacingFile Create(const fs::path& target, const ReplacingFile::Options& options = {}) {
        std::error_code error;
        ReplacingFile file = ReplacingFile::Create(target, options, error);
        EXPECT_FALSE(error) << error.message();
        return file;
    }
};

TEST_F(ReplacingFileTest, TargetChangesOnlyAtCommitAndKeepsItsPermissions) {
    const fs::path target = MakeFile("prog.exe", "old");
#ifdef _WIN32
    // A Windows file has no permission bits but the read-only attribute (the execute
    // bits come from the name's extension).
    const fs::perms kept = fs::perms(0444);
    const fs::perms compared = fs::perms(0666);
#else
    const fs::perms kept = fs::perms(0750);
    const fs::perms compared = fs::perms::all;
#endif
    fs::permissions(target, kept);
    // kDotPart, mode 0666, replacing the existing target, read-only targets not refused.
    ReplacingFile file = Create(target, {TemporaryNaming::kDotPart, 0666, true, false});
    ASSERT_FALSE(file.Append("new "));
    ASSERT_FALSE(file.Append("content"));
    EXPECT_EQ(Content(target), "old");
    ASSERT_EQ(Entries().size(), 2u);  // the target and its hidden temporary
    ASSERT_FALSE(file.Commit());
    EXPECT_EQ(Content(target), "new content");
    // Only the bits the system keeps are compared.
    EXPECT_EQ(fs::status(target).permissions() & compared, kept & compared);
    EXPECT_EQ(Entries(), std::vector<std::string>{"prog.exe"});
}

TEST_F(ReplacingFileTest, AbandonedOrFailedLeavesTheTargetAndNoTemporary) {
    const fs::path target = MakeFile("VeltControl.ini", "old");
    { ReplacingFile dropped = Create(target); ASSERT_FALSE(dropped.Append("half")); }
    EXPECT_EQ(Entries(), std::vector<std::string>{"VeltControl.ini"});

    // The rename fails (the target became a folder): the temporary goes with it.
    const fs::path becomesFolder = root_ / "later";
    ReplacingFile file = Create(becomesFolder);
    ASSERT_FALSE(file.Append("x"));
    // The folder is given an entry so that it is not empty when the rename meets it.
    fs::create_directory(becomesFolder);
    fs::create_directory(becomesFolder / "inside");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"VeltControl.ini", "later"}));
    // The failed Commit closed the file, so further appends are refused.
    EXPECT_EQ(file.Append("more").value(), EBADF);
}

TEST_F(ReplacingFileTest, RefusedTargets) {
    const fs::path folder = MakeFolder("folder");
    const fs::path readOnly = MakeFile("ro.exe", "old");
    fs::permissions(readOnly, fs::perms(0444));
    const fs::path existing = MakeFile("key.pem", "secret");
    // Each target with the error Create must report; the missing parent folder makes CreateNew
    // fail with ENOENT, which is not retried.
    struct Case {
        fs::path target;
        ReplacingFile::Options options;
        int error;
    } cases[] = {
        {folder, {}, EISDIR},
        {readOnly, {TemporaryNaming::kDotPart, 0666, true, true}, EACCES},
        {existing, {TemporaryNaming::kDotSix, 0600, false, false}, EEXIST},
        {root_ / "no such folder" / "file", {}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        std::error_code error;
        const ReplacingFile file = ReplacingFile::Create(c.target, c.options, error);
        EXPECT_EQ(error.value(), c.error);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Content(existing), "secret");
    // No refused target left a temporary behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "key.pem", "ro.exe"}));

    // A read-only target is replaced where that is not refused.
    ReplacingFile file = Create(readOnly);
    ASSERT_FALSE(file.Append("new"));
    ASSERT_FALSE(file.Commit());
    EXPECT_EQ(Content(readOnly), "new");
}

TEST_F(ReplacingFileTest, NewFileNeverReplacesOneThatAppearedMeanwhile) {
    const fs::path target = root_ / "list.txt";
    // The target is absent at Create, so Create succeeds; the file made before Commit must then
    // make the rename fail.
    ReplacingFile file = Create(target, {TemporaryNaming::kDotSix, 0640, false, false});
    ASSERT_FALSE(file.Append("mine"));
    MakeFile("list.txt", "theirs");
    EXPECT_EQ(file.Commit().value(), EEXIST);
    EXPECT_EQ(Content(target), "theirs");
    EXPECT_EQ(Entries(), std::vector<std::string>{"list.txt"});
}

TEST_F(ReplacingFileTest, RunningProgramsFileOnEachSystem) {
    const std::string image = "VeltAuct" + std::to_string(CurrentProcessId()) + ".exe";
    const fs::path target = root_ / image;
    fs::copy_file(VELT_IDLE_PROGRAM, target);
    const std::string old = Content(target);
    // "C:\\" plus the name is the same file as root_ / image.
    ASSERT_TRUE(StartDetached("C:\\" + image));
    const auto running = [&image] {
        std::vector<pid_t> pids;
        for (const ProcessEntry& entry : ProcessSnapshot())
            if (entry.imageName == image) pids.push_back(entry.pid);
        return pids;
    };
    // Waits up to ten seconds for the started program to show in the snapshot.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(running().size(), 1u);

    // Mode 0777 only applies to a new file; here the existing target's mode is kept.
    ReplacingFile file = Create(target, {TemporaryNaming::kDotPart, 0777, true, false});
    ASSERT_FALSE(file.Append("new"));
    const std::error_code committed = file.Commit();
#ifdef _WIN32
    // Windows refuses to replace a running program's file: an error, the old file kept.
    EXPECT_TRUE(committed);
    EXPECT_EQ(Content(target), old);
#else
    // Linux gives the name to the new file; the running process keeps the old one.
    EXPECT_FALSE(committed) << committed.message();
    EXPECT_EQ(Content(target), "new");
#endif
    // Whether the commit worked or failed, no kDotPart temporary may remain.
    for (const std::string& name : Entries()) EXPECT_FALSE(IsTemporaryName(TemporaryNaming::kDotPart, name)) << name;

    for (pid_t pid : running()) TerminateProcess(pid);
    // The program is stopped, and the test waits up to five seconds past the first deadline for it
    // to leave the snapshot.
    while (!running().empty() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(ReplacingFileTest, TemporaryNamesAreTheOnesTheCleanUpFinds) {
    // Longer than the 200-byte cut, so the temporary takes only the first 200 bytes of it.
    const std::string longName(240, 'n');
    struct Case {
        TemporaryNaming naming;
        std::string target;
    } cases[] = {
        {TemporaryNaming::kDotSix, "tmax.env"},
        {TemporaryNaming::kDotPart, "VeltAuct.exe"},
        {TemporaryNaming::kDotPart, longName},  // cut, so that the name still fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ReplacingFile file = Create(root_ / c.target, {c.naming, 0666, true, false});
        std::string temporary;
        // The target is never created, so the only entry in the folder is the temporary.
        for (const std::string& name : Entries()) temporary = name;
        ASSERT_FALSE(temporary.empty());
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_TRUE(IsTemporaryName(c.naming, temporary, c.target)) << temporary;
        EXPECT_TRUE(IsTemporaryName(c.naming, temporary)) << temporary;
        // "other" is not the start of any of the targets, so the name must not match it.
        EXPECT_FALSE(IsTemporaryName(c.naming, temporary, "other")) << temporary;
        file.Abandon();
        EXPECT_TRUE(Entries().empty());
    }
    // In the table below, ".tmax.env.Qw3rT" fails because its last six bytes include the dot, and
    // ".VeltLog.exe.part-1234567" fails because its last eight bytes include the dash. The
    // upper-case suffix fails because kDotPart takes only lower-case letters and digits.
    // ".VeltLog.exe.zip" has the minimum length but no ".part-" mark.
    struct Name {
        TemporaryNaming naming;
        const char* name;
        const char* target;
        bool matches;
    } names[] = {
        {TemporaryNaming::kDotSix, ".tmax.env.Qw3rTy", "tmax.env", true},
        {TemporaryNaming::kDotSix, ".kelm_ini.ini.a1B2c3", "kelm_ini.ini", true},
        {TemporaryNaming::kDotSix, ".tmax.env.Qw3rT", "tmax.env", false},     // five
        {TemporaryNaming::kDotSix, ".tmax.env.Qw3r-y", "tmax.env", false},
        {TemporaryNaming::kDotSix, "tmax.env.Qw3rTy", "tmax.env", false},     // not hidden
        {TemporaryNaming::kDotPart, ".VeltAuct.exe.part-k3x9q2ab", "", true},
        {TemporaryNaming::kDotPart, ".x.part-12345678", "", true},
        {TemporaryNaming::kDotPart, "..part-12345678", "", false},           // no name
        {TemporaryNaming::kDotPart, ".VeltLog.exe.part-ABCDEFGH", "", false}, // upper case
        {TemporaryNaming::kDotPart, ".VeltLog.exe.part-1234567", "", false},
        {TemporaryNaming::kDotPart, ".VeltLog.exe.zip", "", false},
    };
    for (const Name& n : names) EXPECT_EQ(IsTemporaryName(n.naming, n.name, n.target), n.matches) << n.name;
}

}  // namespace
}  // namespace velt::platform
