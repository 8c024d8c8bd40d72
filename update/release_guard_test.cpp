// The release check between the server list and the download, on the real download
// and install steps against a scripted server.
#include "update/release_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "release/hex.h"
#include "release/sha256.h"
#include "release/signed_list.h"
#include "update/download_updates.h"
#include "update/local_files.h"
#include "update/select_updates.h"
#include "update/update_error.h"
#include "update/update_test_fixture.h"
#include "update/update_test_server.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A fixed clock passed to every check, so the outcome does not depend on when the test runs.
constexpr platform::DateTime kNow{2024, 5, 1, 10, 0, 0, 0};

class ReleaseGuardTest : public UpdateTest {
protected:
    // A fresh key pair for each test; only signatures made with key_ verify against the public key
    // that SetUp puts in settings_.
    ReleaseGuardTest() : key_(release::PrivateKey::Generate()) {}

    void SetUp() override {
        UpdateTest::SetUp();
        server_.Connect(client_);
        settings_.publicKeyHex = key_.Public().Hex();
        // The last accepted release is 6, below the list's 7, so the list is not a replay. The
        // replay case raises it to 8.
        settings_.lastRelease = 6;

        // Each archive's size as the publisher's archive of the content has it.
        auto size = [](std::string_view content) { return Deflate(content).size(); };
        // Each entry is the SHA-256 of the expected program content, the archive name, the archive
        // size, a date text, and a file size left unset. The size test sets that last field to 6
        // or 7, the byte length of "lup v2" or "auct v2".
        release::SignedList list{7, "2024-05-31 10:00:00",
                                 {{release::Sha256Hex("lup v2"), "QuilLup.exe.zip", size("lup v2"), "2024-04-01 10:00:00", std::nullopt},
                                  {release::Sha256Hex("auct v2"), "VeltAuct.exe.zip", size("auct v2"), "2024-04-01 10:00:00", std::nullopt},
                                  {release::Sha256Hex("log v2"), "VeltLog.exe.zip", size("log v2"), "2024-04-01 10:00:00", std::nullopt}}};
        // The payload goes to the server as reply field 0 and the hex signature as field 1.
        payload_ = release::BuildSignedListPayload(list);
        signatureHex_ = release::ToHex(key_.Sign(payload_));
        entries_ = list.entries;
        FillServerList();
        WriteHomeFile("QuilLup.exe", "old lup");
        WriteHomeFile("VeltLog.exe", "old log");
        WriteHomeFile("VeltAuct.exe", "old auct");
        // 2024-01-01 sorts below the list's 2024-04-01, so SelectUpdates selects all three files.
        DateHomeFile("VeltAuct.exe", "2024-01-01 00:00:02");
        DateHomeFile("QuilLup.exe", "2024-01-01 00:00:02");
        DateHomeFile("VeltLog.exe", "2024-01-01 00:00:02");
    }

    // Rows left in the grid from before: the check replaces them by the rows of a list
    // it accepts, and clears them for one it refuses.
    void FillServerList() {
        window_.rgd_Server_List.Clear();
        for (const auto& e : entries_)
            AddRow(window_.rgd_Server_List, e.archiveName, std::to_string(e.archiveSize), e.dateTimeText);
    }

    // What the run sequence does around the check: inventory, check, select, download.
    release::FileListDecision RunWith(std::vector<std::string> fields) {
        // The order matters. The check replaces or clears rgd_Server_List, which SelectUpdates
        // then reads, so a refused list leaves nothing to select or download.
        ListLocalFiles(window_);
        window_.ServerList.fields = std::move(fields);
        release::FileListDecision decision = GuardServerFileList(window_, settings_, kNow);
        SelectUpdates(window_);
        DownloadUpdates(window_);
        return decision;
    }

    TestUpdateServer server_{"127.0.0.121"};
    release::PrivateKey key_;
    release::TrustSettings settings_;
    std::string payload_, signatureHex_;
    std::vector<release::ReleaseEntry> entries_;
};

TEST_F(ReleaseGuardTest, InstallsOnlyFilesWhoseContentTheSignedListNames) {
    server_.SetArchive("VeltLog.exe.zip", Deflate("log v2"));
    // Archives of the signed sizes, so that only the content can tell.
    const std::string altered = Deflate("lup v9");
    // Equal sizes mean that only the content hash can reject this archive.
    ASSERT_EQ(altered.size(), Deflate("lup v2").size());
    server_.SetArchive("QuilLup.exe.zip", altered);
    std::string broken = Deflate("auct v2");
    // Flipping one bit keeps the archive size, so the damage can only show after the download.
    broken[5] ^= 0x01;
    server_.SetArchive("VeltAuct.exe.zip", broken);

    release::FileListDecision decision = RunWith({payload_, signatureHex_});

    EXPECT_EQ(decision.acceptedRelease, 7u);
    // All three archives are fetched. The content is checked after the download, in list order.
    EXPECT_THAT(server_.Downloads(), ElementsAre("QuilLup.exe.zip", "VeltAuct.exe.zip", "VeltLog.exe.zip"));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "log v2");
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "old lup");
    EXPECT_EQ(ReadHomeFile("VeltAuct.exe"), "old auct");
    // A rejected file keeps its content and its date.
    EXPECT_EQ(HomeFileDate("QuilLup.exe"), "2024-01-01 00:00:02");
    // No temporary file is left beside the programs.
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltAuct.exe", "VeltLog.exe"));
    const std::string notInstalled =
        " 파일의 내용이 서명된 배포 목록과 달라 설치하지 않았습니다. 기존 파일을 그대로 사용합니다.";
    // One notice for each rejected file, in download order; VeltLog.exe gets none.
    EXPECT_THAT(sink_.shown, ElementsAre(Cp949("QuilLup.exe" + notInstalled),
                                         Cp949("VeltAuct.exe" + notInstalled)));
}

TEST_F(ReleaseGuardTest, ARefusedListDownloadsNothing) {
    std::string tampered = payload_;
    // One byte of the payload is changed after signing, so the signature no longer matches it.
    tampered[tampered.find("VeltLog")] = 'W';
    release::TrustSettings noKey;
    release::TrustSettings newer = settings_;
    newer.lastRelease = 8;
    struct Case {
        const char* what;
        release::TrustSettings settings;
        std::vector<std::string> fields;
        const char* message;
    } cases[] = {
        {"no key", noKey, {payload_, signatureHex_},
         "배포 공개키가 설정되어 있지 않아 프로그램을 내려받지 않습니다."},
        {"tampered list", settings_, {tampered, signatureHex_},
         "서버 파일 목록의 서명이 올바르지 않아 프로그램을 내려받지 않습니다."},
        {"no signature", settings_, {payload_}, "서버 파일 목록에 서명이 없어 프로그램을 내려받지 않습니다."},
        {"replayed release", newer, {payload_, signatureHex_},
         "서버 파일 목록이 이전 배포본(배포번호 7, 최근 배포번호 8)이어서 프로그램을 내려받지 않습니다."},
    };
    // The archive exists, so an empty download list shows that the refusal, not a missing file,
    // stopped the download.
    server_.SetArchive("VeltLog.exe.zip", Deflate("log v2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages are reset per case, so each case must show exactly its own message.
        sink_.shown.clear();
        settings_ = c.settings;
        release::FileListDecision decision = RunWith(c.fields);
        // A refusal carries no accepted release number.
        EXPECT_FALSE(decision.acceptedRelease);
        EXPECT_EQ(window_.rgd_Server_List.RowCount(), 0);
        EXPECT_THAT(sink_.shown, ElementsAre(Cp949(c.message)));
        // The stale rows are put back, so the next case again proves that a refusal clears the
        // grid.
        FillServerList();
    }
    EXPECT_THAT(server_.Downloads(), IsEmpty());
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
}

TEST_F(ReleaseGuardTest, FailedCallAddsNoMessageAndUnsignedNeedsItsSetting) {
    window_.rgd_Server_List.Clear();
    // No fields, as LoadServerFileList leaves them after a failure status; that call has already
    // shown its message, so the check adds none.
    RunWith({});
    EXPECT_THAT(sink_.shown, IsEmpty());
    EXPECT_THAT(server_.Downloads(), IsEmpty());

    // allow_unsigned=1 without a key: the list as it came, no content check.
    settings_ = {};
    settings_.allowUnsigned = true;
    server_.SetArchive("VeltLog.exe.zip", Deflate("unsigned log"));
    // A hand-built grid: header "00002" for two rows, one archive row of five cells, and the
    // closing row. Its "sha" cell is never checked.
    release::FileListDecision decision = RunWith(
        {"00002" "1\x1Esha\x1EVeltLog.exe.zip\x1E" "6\x1E" "2024-04-01 10:00:00\x1E" "END\x1E\x1E\x1E\x1E\x1E"});
    // An unsigned list gives no release number, yet its archive is installed.
    EXPECT_FALSE(decision.acceptedRelease);
    EXPECT_THAT(sink_.shown, IsEmpty());
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "unsigned log");
}

TEST_F(ReleaseGuardTest, OnlyAVerifiedListOrABoundedUnsignedOneIsDecoded) {
    // A host without the key: a few header bytes and a flood of cell separators.
    const std::string flood = "00003" + std::string(1 << 20, '\x1E');
    window_.ServerList.fields = {flood, signatureHex_};
    // The signature belongs to payload_, not the flood, so verification fails before any decoding
    // and no cells appear.
    EXPECT_FALSE(GuardServerFileList(window_, settings_, kNow).downloadsAllowed);
    EXPECT_THAT(window_.ServerList.cells, IsEmpty());
    EXPECT_EQ(window_.rgd_Server_List.RowCount(), 0);

    // The genuine list is read once its signature has verified.
    window_.ServerList.fields = {payload_, signatureHex_};
    EXPECT_TRUE(GuardServerFileList(window_, settings_, kNow).downloadsAllowed);
    // Three archive rows plus the closing row.
    EXPECT_EQ(window_.ServerList.rows, 4);
    std::vector<std::string> signedRows;
    for (const auto& e : entries_)
        signedRows.push_back(e.archiveName + "|" + std::to_string(e.archiveSize) + "|" + e.dateTimeText);
    EXPECT_EQ(RowTexts(window_.rgd_Server_List), signedRows);

    // Without a key, allow_unsigned=1 reads a list only within the limits.
    release::TrustSettings unsignedAllowed;
    unsignedAllowed.allowUnsigned = true;
    // Clears the cells that the genuine list left behind.
    window_.ServerList = {};
    window_.ServerList.fields = {flood};
    // At 1048581 bytes the flood is under the 2 MiB payload limit, but its 1048576 separators
    // exceed the 40000-cell limit, so the check throws. Nothing is kept, because the size is
    // measured first.
    EXPECT_THROW(GuardServerFileList(window_, unsignedAllowed, kNow), UpdateError);
    EXPECT_THAT(window_.ServerList.cells, IsEmpty());
}

TEST_F(ReleaseGuardTest, ArchivesAndFilesAreHeldToTheSizesTheSignedListGives) {
    // The genuine release, its list now with file sizes; the host replays it and sends
    // archives of its own.
    const std::string lup = Deflate("lup v2"), auct = Deflate("auct v2");
    // A 4 MiB run of zero bytes compresses to a small archive.
    const std::string bomb = Deflate(std::string(4 << 20, '\0'));
    release::SignedList list{7, "2024-05-31 10:00:00",
                             {{release::Sha256Hex("lup v2"), "QuilLup.exe.zip", lup.size(), "2024-04-01 10:00:00", 6},
                              {release::Sha256Hex("auct v2"), "VeltAuct.exe.zip", auct.size(), "2024-04-01 10:00:00", 7},
                              {release::Sha256Hex("log v2"), "VeltLog.exe.zip", bomb.size() + 3, "2024-04-01 10:00:00", 6}}};
    const std::string payload = release::BuildSignedListPayload(list);
    server_.SetArchive("QuilLup.exe.zip", lup);
    // The right content, but not the archive the list signed: refused unstored.
    server_.SetArchive("VeltAuct.exe.zip", Deflate("auct v2", 0));
    // A bomb padded to the signed archive size: stopped past the signed file size.
    server_.SetArchive("VeltLog.exe.zip", bomb + "pad");

    RunWith({payload, release::ToHex(key_.Sign(payload))});

    EXPECT_THAT(server_.Downloads(), ElementsAre("QuilLup.exe.zip", "VeltAuct.exe.zip", "VeltLog.exe.zip"));
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "lup v2");
    EXPECT_EQ(ReadHomeFile("VeltAuct.exe"), "old auct");
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltAuct.exe", "VeltLog.exe"));
    // VeltAuct's refusal appears as a download error, before VeltLog's content notice.
    EXPECT_THAT(sink_.shown,
                ElementsAre("VeltAuct.exe.zip Down Load error",
                            Cp949("VeltLog.exe 파일의 내용이 서명된 배포 목록과 달라 설치하지 않았습니다. "
                                  "기존 파일을 그대로 사용합니다.")));
}

TEST_F(ReleaseGuardTest, WithoutAKeyInflatingIsBoundedByTheSettings) {
    settings_ = {};
    settings_.allowUnsigned = true;
    // With no key, the inflated size is capped at 50 times the archive size and at 1 MiB overall;
    // either cap rejects a file.
    settings_.unpromised = {.maxRatio = 50, .maxBytes = 1 << 20};
    const std::string rows = "00004"
                             "1\x1Esha\x1EVeltLog.exe.zip\x1E" "6\x1E" "2024-04-01 10:00:00\x1E"
                             "2\x1Esha\x1EQuilLup.exe.zip\x1E" "6\x1E" "2024-04-01 10:00:00\x1E"
                             "3\x1Esha\x1EVeltAuct.exe.zip\x1E" "6\x1E" "2024-04-01 10:00:00\x1E"
                             "END\x1E\x1E\x1E\x1E\x1E";
    // Far above 50 to 1, so the ratio cap rejects this file.
    server_.SetArchive("VeltLog.exe.zip", Deflate(std::string(100000, 'a')));      // 1000 to 1 or so
    // About 1 to 1, but 2 MiB exceeds the 1 MiB cap.
    server_.SetArchive("QuilLup.exe.zip", Deflate(std::string(2 << 20, 'b'), 0));  // 1 to 1, 2 MiB
    // Within both caps, so it is installed.
    server_.SetArchive("VeltAuct.exe.zip", Deflate("auct v2"));

    RunWith({rows});

    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "old lup");
    EXPECT_EQ(ReadHomeFile("VeltAuct.exe"), "auct v2");
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltAuct.exe", "VeltLog.exe"));
    // The limit shown is the archive size times 50; a 200-byte archive would give 10000.
    const std::string logLimit = std::to_string(Deflate(std::string(100000, 'a')).size() * 50);
    EXPECT_THAT(sink_.shown,
                ElementsAre(Cp949("VeltLog.exe 파일의 압축을 풀면 허용된 크기(" + logLimit +
                                  " 바이트)를 넘어 설치하지 않았습니다. 기존 파일을 그대로 사용합니다."),
                            Cp949("QuilLup.exe 파일의 압축을 풀면 허용된 크기(1048576 바이트)를 넘어 "
                                  "설치하지 않았습니다. 기존 파일을 그대로 사용합니다.")));
}

}  // namespace
}  // namespace velt::update::testing
