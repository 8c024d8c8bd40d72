/*
 * Checks velt-publish verify and status against a real release made in a fresh temporary folder.
 * The fixture writes two incompressible 5000-byte programs, makes a key pair and publishes release
 * 7, valid 30 days from 2024-05-01 10:00, so it expires 2024-05-31 10:00. The verify test spoils
 * the folder one way per case, compares the exact problem lines and restores it from a copy, then
 * tries another key; the status test reads the folder at two moments and looks for the expected
 * lines.
 */
#include "release/release_inspect.h"

#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "release/publish.h"

namespace fs = std::filesystem;

namespace velt::release {
namespace {

class ReleaseInspectTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "inspect_test_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place with a unique name, so each test gets its own root,
        // which TearDown removes.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "programs");
        // Incompressible and of one length: the two archives are stored blocks of one
        // size, so that swapping them leaves only the content to tell.
        std::mt19937 random(7);
        for (const char* name : {"VeltLog.exe", "VeltAuct.exe"}) {
            std::string bytes(5000, '\0');
            for (char& c : bytes) c = static_cast<char>(random());
            std::ofstream(root_ / "programs" / name, std::ios::binary) << bytes;
        }
        keys_ = MakeKeyPair(root_ / "keys");
        ReleaseRequest request;
        request.keyFile = keys_.privateKeyPath;
        request.from = root_ / "programs";
        request.to = root_ / "release";
        request.releaseNumber = 7;
        request.validDays = 30;
        // Publishing at kPublished ties expiry to it: 30 days later is 2024-05-31 10:00, the text
        // the expiry cases expect.
        request.now = *platform::MomentOf(kPublished);
        MakeRelease(request);
        key_ = *PublicKey::FromHex(keys_.publicKeyHex);
    }
    void TearDown() override { fs::remove_all(root_); }

    static constexpr platform::DateTime kPublished{2024, 5, 1, 10, 0, 0};
    fs::path root_;
    KeyPairFiles keys_;
    std::optional<PublicKey> key_;
};

TEST_F(ReleaseInspectTest, VerifyFindsWhatALauncherWouldRefuse) {
    const fs::path release = root_ / "release";
    EXPECT_EQ(VerifyReleaseFolder(release, *key_, kPublished), std::vector<std::string>{});

    // Sizes in the longer case are computed when this array is built, before any spoil runs, so
    // file_size gives the published size and +1 the spoiled one.
    const struct {
        const char* what;
        std::function<void()> spoil;
        platform::DateTime now;
        std::vector<std::string> problems;
    } cases[] = {
        {"expired", [] {}, {2024, 6, 1, 0, 0, 0}, {"release 7 expired at 2024-05-31 10:00:00"}},
        {"archive missing", [&] { fs::remove(release / "VeltLog.exe.zip"); }, kPublished,
         {"VeltLog.exe.zip: missing"}},
        {"archive longer", [&] { std::ofstream(release / "VeltLog.exe.zip", std::ios::app) << 'x'; },
         kPublished, {"VeltLog.exe.zip: " + std::to_string(fs::file_size(release / "VeltLog.exe.zip") + 1) +
                      " bytes, the list says " + std::to_string(fs::file_size(release / "VeltLog.exe.zip"))}},
        {"archives swapped (same size, other content)",
         [&] {
             // Swapping through a temporary name keeps both sizes right, so only the hash check
             // catches it; problems come in list order, VeltAuct first.
             fs::rename(release / "VeltLog.exe.zip", release / "x");
             fs::rename(release / "VeltAuct.exe.zip", release / "VeltLog.exe.zip");
             fs::rename(release / "x", release / "VeltAuct.exe.zip");
         },
         kPublished,
         {"VeltAuct.exe.zip: its content's SHA-256 is not the listed one",
          "VeltLog.exe.zip: its content's SHA-256 is not the listed one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages the live folder and then puts back a copy taken just before, so no
        // case sees another's damage.
        fs::remove_all(root_ / "kept");
        fs::copy(release, root_ / "kept");
        c.spoil();
        EXPECT_EQ(VerifyReleaseFolder(release, *key_, c.now), c.problems);
        fs::remove_all(release);
        fs::rename(root_ / "kept", release);
    }

    // A second key pair signs nothing; its key fails verification, and the message must also name
    // the folder's own key.
    const KeyPairFiles other = MakeKeyPair(root_ / "other");
    const std::vector<std::string> wrongKey =
        VerifyReleaseFolder(release, *PublicKey::FromHex(other.publicKeyHex), kPublished);
    ASSERT_EQ(wrongKey.size(), 1u);
    EXPECT_EQ(wrongKey[0], "the signature does not verify with key " +
                               KeyFingerprint(*PublicKey::FromHex(other.publicKeyHex)) +
                               "; the folder says it was signed by key " + KeyFingerprint(*key_));
}

TEST_F(ReleaseInspectTest, StatusNamesReleaseExpiryKeyAndFiles) {
    // At 2024-05-27 10:00 four days remain, under a week, so the status adds the reminder.
    const std::string text = ReleaseStatusText(ReadReleaseFolder(root_ / "release"), {2024, 5, 27, 10, 0, 0});
    EXPECT_NE(text.find("release:     7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("expires:     2024-05-31 10:00:00 (in 4 days: publish again soon)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("signed by:   key " + KeyFingerprint(*key_) + "\n"), std::string::npos) << text;
    // The list holds VeltAuct.exe.zip before VeltLog.exe.zip, so it is the first file line.
    EXPECT_NE(text.find("files:       2\n  VeltAuct.exe.zip  "), std::string::npos) << text;

    const std::string expired = ReleaseStatusText(ReadReleaseFolder(root_ / "release"), {2024, 6, 1, 0, 0, 0});
    EXPECT_NE(expired.find("(expired: launchers refuse it; publish again)"), std::string::npos) << expired;
    // The programs folder has no list, so reading it throws; the test expects that as a
    // std::runtime_error.
    EXPECT_THROW(ReadReleaseFolder(root_ / "programs"), std::runtime_error);
}

}  // namespace
}  // namespace velt::release
