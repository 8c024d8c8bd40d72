#include "release/publish_args.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/temp_drive.h"
#include "release/ed25519.h"

namespace fs = std::filesystem;

namespace velt::release {
namespace {

TEST(PublishArgsTest, ReadsBothCommandsWithEitherOptionForm) {
    auto release = std::get<ReleaseCommand>(ParsePublishArgs(
        {"release", "--key", "k", "--from=f", "--to", "t", "--number=0012", "--valid-days", "7"}));
    EXPECT_EQ(release.keyFile, "k");
    EXPECT_EQ(release.from, "f");
    EXPECT_EQ(release.to, "t");
    EXPECT_EQ(release.releaseNumber, 12u);
    EXPECT_EQ(release.validDays, 7);
    EXPECT_EQ(std::get<ReleaseCommand>(ParsePublishArgs({"release", "--number", "1", "--key", "k",
                                                         "--to", "t", "--from", "f"}))
                  .validDays,
              30);
    EXPECT_EQ(std::get<KeygenCommand>(ParsePublishArgs({"keygen", "--out", "d"})).outDir, "d");
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(ParsePublishArgs({"--help"})));
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(ParsePublishArgs({"--version"})));
}

TEST(PublishArgsTest, RejectsBadCommandLines) {
    const std::vector<std::string> release = {"release", "--key", "k", "--from", "f", "--to", "t"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = release;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"publish"},
        {"--help", "extra"},
        {"--version", "extra"},
        {"keygen"},
        {"keygen", "--out"},
        {"keygen", "--out", ""},
        {"keygen", "--out", "a", "--out", "b"},
        {"keygen", "--key", "a"},
        {"keygen", "--out", "a", "stray"},
        release,
        with({"--number", "0"}),
        with({"--number", "-3"}),
        with({"--number", "3.5"}),
        with({"--number", "1000000000000000000"}),
        with({"--number", "3", "--valid-days", "0"}),
        with({"--number", "3", "--valid-days", "3651"}),
        with({"--number", "3", "--valid-days", "x"}),
        with({"--number", "3", "--number", "4"}),
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_THROW(ParsePublishArgs(args), UsageError) << shown;
    }
}

// The real program: its exit statuses and what it prints.
class PublishProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path();
    }

    int Run(const std::string& args) {
        std::string command = std::string("'") + VELT_PUBLISH_PROGRAM + "' " + args + " >'" +
                              (root_ / "out").string() + "' 2>'" + (root_ / "err").string() +
                              "' </dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    platform::testing::TempFolder folder_{"publish_cli"};
    fs::path root_;
};

TEST_F(PublishProgramTest, ExitStatusTellsUsageFromRefusal) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(Read("out").find("velt-publish release --key KEY"), std::string::npos);

    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("release --key k --from f --to t --number many"), 2);
    EXPECT_NE(Read("err").find("--number must be a whole number"), std::string::npos);
    EXPECT_NE(Read("err").find("usage:"), std::string::npos);

    const std::string keys = (root_ / "keys").string();
    ASSERT_EQ(Run("keygen --out '" + keys + "'"), 0);
    const std::string printed = Read("out");
    ASSERT_EQ(printed.size(), 65u);
    EXPECT_TRUE(PublicKey::FromHex(printed.substr(0, 64)));
    std::ifstream pub(root_ / "keys" / "release.pub");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pub), {}), printed);

    EXPECT_EQ(Run("keygen --out '" + keys + "'"), 1);
    EXPECT_NE(Read("err").find("never overwritten"), std::string::npos);

    fs::create_directories(root_ / "empty");
    EXPECT_EQ(Run("release --key '" + keys + "/release.key' --from '" + (root_ / "empty").string() +
                  "' --to '" + (root_ / "rel").string() + "' --number 1"),
              1);
    EXPECT_NE(Read("err").find("holds no program files"), std::string::npos);
}

}  // namespace
}  // namespace velt::release
