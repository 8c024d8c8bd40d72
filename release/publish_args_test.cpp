/*
 * Checks the command-line parser and the built program. The parser tests pass argument vectors
 * straight to ParsePublishArgs: one confirms every command and both option forms, and the other
 * lists lines that must throw UsageError. PublishProgramTest runs the binary named by
 * VELT_PUBLISH_PROGRAM through std::system, with stdout and stderr redirected into files of a
 * temporary folder, then checks the exit statuses 0, 1 and 2 and the exact texts. Each Run
 * overwrites "out" and "err", so a Read always belongs to the run just before it.
 */
#include "release/publish_args.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/temp_drive.h"
#include "release/ed25519.h"
#include "release/release_inspect.h"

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
    // The same options in another order and without --valid-days, which then keeps its default of
    // 30.
    EXPECT_EQ(std::get<ReleaseCommand>(ParsePublishArgs({"release", "--number", "1", "--key", "k",
                                                         "--to", "t", "--from", "f"}))
                  .validDays,
              30);
    EXPECT_EQ(std::get<KeygenCommand>(ParsePublishArgs({"keygen", "--out", "d"})).outDir, "d");
    // `release` had no --date, --new-key or --admit, so these are the struct defaults.
    EXPECT_EQ(release.date, "");
    EXPECT_FALSE(release.newKey);
    EXPECT_EQ(release.admitted, kLauncherTakes);
    // "--new-key" takes no value, so the "--admit=..." after it is read as an option of its own.
    auto rollBack = std::get<ReleaseCommand>(ParsePublishArgs(
        {"release", "--key", "k", "--from", "f", "--to", "t", "--number", "6", "--date", "now",
         "--new-key", "--admit=A.exe,b.dll"}));
    EXPECT_EQ(rollBack.date, "now");
    EXPECT_TRUE(rollBack.newKey);
    EXPECT_EQ(rollBack.admitted, (std::vector<std::string>{"A.exe", "b.dll"}));
    EXPECT_EQ(std::get<ReleaseCommand>(ParsePublishArgs({"release", "--key", "k", "--from", "f", "--to",
                                                         "t", "--number", "6", "--date",
                                                         "2024-03-05 10:15:30"}))
                  .date,
              "2024-03-05 10:15:30");
    EXPECT_EQ(std::get<StatusCommand>(ParsePublishArgs({"status", "rel"})).folder, "rel");
    const auto verify = std::get<VerifyCommand>(ParsePublishArgs({"verify", "rel", "--pub", "p"}));
    EXPECT_EQ(verify.folder, "rel");
    EXPECT_EQ(verify.publicKey, "p");
    EXPECT_EQ(std::get<PublicKeyCommand>(ParsePublishArgs({"public-key", "--key", "k"})).keyFile, "k");
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(ParsePublishArgs({"--help"})));
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(ParsePublishArgs({"--version"})));
}

TEST(PublishArgsTest, RejectsBadCommandLines) {
    // This base line has no --number, so Required makes it a refusal on its own; each case built
    // from it adds one fault.
    const std::vector<std::string> release = {"release", "--key", "k", "--from", "f", "--to", "t"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = release;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Each case fails for a single reason. "1000000000000000000" is one above the 18-digit limit.
    // "1975-01-01" comes before the DOS range. "a.exe,,b.exe" holds an empty name. "verify rel"
    // lacks --pub. "status --pub p" has no folder first. "keygen --out a stray" has a word that is
    // not an option.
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
        with({"--number", "3", "--date", "yesterday"}),
        with({"--number", "3", "--date", "1975-01-01 00:00:00"}),
        with({"--number", "3", "--new-key=yes"}),
        with({"--number", "3", "--admit", "a.exe,,b.exe"}),
        {"status"},
        {"status", "--pub", "p"},
        {"status", "rel", "extra"},
        {"verify", "rel"},
        {"verify", "--pub", "p"},
        {"public-key"},
    };
    // `shown` joins the arguments, so a case that does not throw is named in the failure message.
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

    // The program and file paths are wrapped in single quotes for the shell, and stdin comes from
    // /dev/null. Because stderr goes to a file, isatty is false and no progress line mixes into
    // "err". The result is -1 when the program did not exit normally, for example when it was
    // killed by a signal.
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

    // An empty command line ("no command given") is a usage error, status 2.
    EXPECT_EQ(Run(""), 2);
    // A usage error is one line and where to read more, not the whole usage.
    EXPECT_EQ(Run("release --key k --from f --to t --number many"), 2);
    EXPECT_EQ(Read("err"),
              "velt-publish: --number must be a whole number from 1 to 999999999999999999: many\n"
              "see velt-publish --help\n");

    const std::string keys = (root_ / "keys").string();
    // stdout holds only the public key: 64 hexadecimal characters and a line end, 65 bytes, the
    // same bytes as release.pub.
    ASSERT_EQ(Run("keygen --out '" + keys + "'"), 0);
    const std::string printed = Read("out");
    ASSERT_EQ(printed.size(), 65u);
    EXPECT_TRUE(PublicKey::FromHex(printed.substr(0, 64)));
    std::ifstream pub(root_ / "keys" / "release.pub");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(pub), {}), printed);

    // A second keygen into the same folder is a refusal (status 1), not a usage error.
    EXPECT_EQ(Run("keygen --out '" + keys + "'"), 1);
    EXPECT_NE(Read("err").find("never overwritten"), std::string::npos);

    // A folder with no files gives a PublishError, which main turns into status 1.
    fs::create_directories(root_ / "empty");
    EXPECT_EQ(Run("release --key '" + keys + "/release.key' --from '" + (root_ / "empty").string() +
                  "' --to '" + (root_ / "rel").string() + "' --number 1"),
              1);
    EXPECT_NE(Read("err").find("holds no program files"), std::string::npos);
}

TEST_F(PublishProgramTest, TellsTheAdministratorWhatAReleaseHolds) {
    const std::string keys = (root_ / "keys").string();
    ASSERT_EQ(Run("keygen --out '" + keys + "'"), 0);
    // keygen printed the public key; its first 64 characters are the hex key.
    const std::string publicHex = Read("out").substr(0, 64);
    ASSERT_EQ(Run("public-key --key '" + keys + "/release.key'"), 0);
    EXPECT_EQ(Read("out"), publicHex + "\n");

    fs::create_directories(root_ / "programs");
    std::ofstream(root_ / "programs" / "VeltLog.exe") << "log";
    std::ofstream(root_ / "programs" / "readme.txt") << "no launcher takes this";
    const std::string release = (root_ / "rel").string();
    const std::string publish =
        "release --key '" + keys + "/release.key' --from '" + (root_ / "programs").string() + "' --to '" + release + "'";
    // The public key where the private one belongs is named for what it is.
    EXPECT_EQ(Run("release --key '" + keys + "/release.pub' --from '" + (root_ / "programs").string() +
                  "' --to '" + release + "' --number 1"),
              1);
    EXPECT_NE(Read("err").find("release.pub is a public key; give the private key"), std::string::npos)
        << Read("err");

    // readme.txt is not in the default --admit list, so it draws the warning, but the exit status
    // stays 0 and the file is still published.
    ASSERT_EQ(Run(publish + " --number 3"), 0) << Read("err");
    EXPECT_EQ(Read("err"),
              "velt-publish: warning: no launcher takes readme.txt (they take only the names --admit "
              "gives); it is published all the same\n");
    // Names are compared without regard to ASCII case, so README.TXT admits readme.txt and nothing
    // is warned about. The number 4 is above the previous 3.
    ASSERT_EQ(Run(publish + " --number 4 --admit VeltLog.exe,README.TXT"), 0);
    EXPECT_EQ(Read("err"), "");

    const std::string fingerprint = KeyFingerprint(*PublicKey::FromHex(publicHex));
    ASSERT_EQ(Run("status '" + release + "'"), 0);
    const std::string status = Read("out");
    EXPECT_NE(status.find("release:     4\n"), std::string::npos) << status;
    EXPECT_NE(status.find("expires:     "), std::string::npos) << status;
    // 30 days less the moments since publishing.
    EXPECT_TRUE(status.find("(in 30 days)") != std::string::npos || status.find("(in 29 days)") != std::string::npos)
        << status;
    EXPECT_NE(status.find("signed by:   key " + fingerprint + "\n"), std::string::npos) << status;
    // Two files. VeltLog.exe.zip is listed first because 'V' (0x56) sorts before 'r' (0x72) in
    // byte order.
    EXPECT_NE(status.find("files:       2\n  VeltLog.exe.zip  "), std::string::npos) << status;

    EXPECT_EQ(Run("verify '" + release + "' --pub '" + keys + "/release.pub'"), 0) << Read("out");
    EXPECT_NE(Read("out").find("takes this release"), std::string::npos);

    // The other key pair prints its own public key, which is then used for a verify that must
    // fail.
    ASSERT_EQ(Run("keygen --out '" + (root_ / "other").string() + "'"), 0);
    // A mismatched key gives status 1. The problems go to stdout and name the fingerprint of the
    // key that did sign.
    EXPECT_EQ(Run("verify '" + release + "' --pub " + Read("out").substr(0, 64)), 1);
    EXPECT_NE(Read("out").find("the signature does not verify with key"), std::string::npos) << Read("out");
    EXPECT_NE(Read("out").find("signed by key " + fingerprint), std::string::npos) << Read("out");

    // A private key file given as --pub is refused with a message on stderr.
    EXPECT_EQ(Run("verify '" + release + "' --pub '" + keys + "/release.key'"), 1);
    EXPECT_NE(Read("err").find("is a private key; give the public key"), std::string::npos) << Read("err");
}

}  // namespace
}  // namespace velt::release
