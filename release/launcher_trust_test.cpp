/*
 * Checks DecideOnFileList and InflatedContentMatches against a list signed in the fixture with a
 * freshly generated key. The fixture's payload, signature and settings form the accepted baseline.
 * Each refusal case copies the settings or the reply and changes one thing, then expects no
 * downloads, no accepted release, a message naming the reason, and every inflated file refused. A
 * last test covers the unsigned path, which only a keyless configuration permits.
 */
#include "release/launcher_trust.h"


#include <gtest/gtest.h>

#include "release/hex.h"
#include "release/sha256.h"

namespace velt::release {
namespace {

// Lies before the fixture list's expiry, so only the expired case is refused for its time.
constexpr platform::DateTime kNow{2024, 5, 1, 10, 0, 0, 0};

class LauncherTrustTest : public ::testing::Test {
protected:
    LauncherTrustTest() : key_(PrivateKey::Generate()) {
        // Release 7 with one archive row whose content digest is that of "log v2"; lastRelease 6
        // below keeps it newer than any release accepted before.
        SignedList list{7, "2024-05-31 10:00:00",
                        {{Sha256Hex("log v2"), "VeltLog.exe.zip", 20, "2024-04-01 10:00:00", std::nullopt}}};
        payload_ = BuildSignedListPayload(list);
        signature_ = ToHex(key_.Sign(payload_));
        settings_.publicKeyHex = key_.Public().Hex();
        settings_.lastRelease = 6;
    }

    PrivateKey key_;
    std::string payload_, signature_;
    TrustSettings settings_;
};

TEST_F(LauncherTrustTest, AcceptsASignedListAndKeepsItsDigests) {
    FileListDecision d = DecideOnFileList(settings_, {payload_, signature_}, kNow);
    EXPECT_TRUE(d.downloadsAllowed);
    EXPECT_TRUE(d.signedList);
    EXPECT_EQ(d.acceptedRelease, 7u);
    EXPECT_TRUE(d.messageUtf8.empty());
    EXPECT_EQ(d.expectedSha256.at("VELTLOG.EXE.ZIP"), Sha256Hex("log v2"));

    // The lookup ignores the ASCII case of the archive name, since digests are kept under the
    // upper-cased name.
    EXPECT_TRUE(InflatedContentMatches(d, "veltlog.exe.zip", Sha256Hex("log v2")));
    EXPECT_FALSE(InflatedContentMatches(d, "VeltLog.exe.zip", Sha256Hex("log v1")));
    EXPECT_FALSE(InflatedContentMatches(d, "VeltAuct.exe.zip", Sha256Hex("log v2")));
    EXPECT_FALSE(InflatedContentMatches(d, "VeltLog.exe.zip", ""));  // did not inflate
}

TEST_F(LauncherTrustTest, RefusalsDownloadNothingAndNameTheReason) {
    TrustSettings noKey;
    TrustSettings badKey = settings_;
    // Drops two hexadecimal characters, so the key setting is no longer 64 characters long.
    badKey.publicKeyHex = settings_.publicKeyHex.substr(2);
    TrustSettings newer = settings_;
    newer.lastRelease = 8;
    TrustSettings otherKey = settings_;
    otherKey.publicKeyHex = PrivateKey::Generate().Public().Hex();
    std::string tampered = payload_;
    // Flips the low bit of one payload byte after signing, so the signature no longer covers the
    // payload.
    tampered[40] ^= 1;
    struct Case {
        const char* what;
        TrustSettings settings;
        std::vector<std::string> fields;
        platform::DateTime now;
        const char* reason;
    } cases[] = {
        {"no key", noKey, {payload_, signature_}, kNow, "배포 공개키가 설정되어 있지 않아"},
        {"bad key setting", badKey, {payload_, signature_}, kNow, "배포 공개키 설정이 올바르지 않아"},
        {"unsigned reply", settings_, {payload_}, kNow, "서명이 없어"},
        {"empty reply", settings_, {}, kNow, "서명이 없어"},
        {"tampered list", settings_, {tampered, signature_}, kNow, "서명이 올바르지 않아"},
        {"other key", otherKey, {payload_, signature_}, kNow, "서명이 올바르지 않아"},
        {"older release", newer, {payload_, signature_}, kNow, "(배포번호 7, 최근 배포번호 8)"},
        {"expired", settings_, {payload_, signature_}, {2024, 6, 1}, "유효기간(2024-05-31 10:00:00)"},
    };
    for (const Case& c : cases) {
        FileListDecision d = DecideOnFileList(c.settings, c.fields, c.now);
        EXPECT_FALSE(d.downloadsAllowed) << c.what;
        EXPECT_FALSE(d.acceptedRelease) << c.what;
        EXPECT_NE(d.messageUtf8.find(c.reason), std::string::npos) << c.what << ": " << d.messageUtf8;
        EXPECT_NE(d.messageUtf8.find("내려받지 않습니다"), std::string::npos) << c.what;
        // A refused decision must not let even the promised content through.
        EXPECT_FALSE(InflatedContentMatches(d, "VeltLog.exe.zip", Sha256Hex("log v2"))) << c.what;
    }
}

TEST_F(LauncherTrustTest, AllowUnsignedOnlyWithoutAKey) {
    TrustSettings open;
    open.allowUnsigned = true;
    // A bare payload with no signature field; with no key and allowUnsigned set, it is taken
    // without a check.
    FileListDecision d = DecideOnFileList(open, {"00001END\x1E"}, kNow);
    EXPECT_TRUE(d.downloadsAllowed);
    EXPECT_FALSE(d.signedList);
    EXPECT_FALSE(d.acceptedRelease);
    EXPECT_TRUE(d.messageUtf8.empty());
    EXPECT_NE(d.logLine.find("warning"), std::string::npos);
    // Without a signed list no digest is compared, so even an archive that did not inflate
    // matches.
    EXPECT_TRUE(InflatedContentMatches(d, "anything.zip", ""));

    // With a key, allow_unsigned changes nothing: an unsigned list is still refused.
    TrustSettings keyed = settings_;
    keyed.allowUnsigned = true;
    EXPECT_FALSE(DecideOnFileList(keyed, {payload_}, kNow).downloadsAllowed);
}

}  // namespace
}  // namespace velt::release
