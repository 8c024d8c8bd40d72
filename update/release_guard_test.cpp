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
#include "update/update_test_fixture.h"
#include "update/update_test_server.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr platform::DateTime kNow{2024, 5, 1, 10, 0, 0, 0};

class ReleaseGuardTest : public UpdateTest {
protected:
    ReleaseGuardTest() : key_(release::PrivateKey::Generate()) {}

    void SetUp() override {
        UpdateTest::SetUp();
        server_.Connect(client_);
        settings_.publicKeyHex = key_.Public().Hex();
        settings_.lastRelease = 6;

        release::SignedList list{7, "2024-05-31 10:00:00",
                                 {{release::Sha256Hex("lup v2"), "QuilLup.exe.zip", 6, "2024-04-01 10:00:00"},
                                  {release::Sha256Hex("auct v2"), "VeltAuct.exe.zip", 7, "2024-04-01 10:00:00"},
                                  {release::Sha256Hex("log v2"), "VeltLog.exe.zip", 6, "2024-04-01 10:00:00"}}};
        payload_ = release::BuildSignedListPayload(list);
        signatureHex_ = release::ToHex(key_.Sign(payload_));
        entries_ = list.entries;
        FillServerList();
        WriteHomeFile("QuilLup.exe", "old lup");
        WriteHomeFile("VeltLog.exe", "old log");
        WriteHomeFile("VeltAuct.exe", "old auct");
        DateHomeFile("VeltAuct.exe", "2024-01-01 00:00:02");
        DateHomeFile("QuilLup.exe", "2024-01-01 00:00:02");
        DateHomeFile("VeltLog.exe", "2024-01-01 00:00:02");
    }

    // The rows LoadServerFileList would have put in the grid for the signed list.
    void FillServerList() {
        window_.rgd_Server_List.Clear();
        for (const auto& e : entries_)
            AddRow(window_.rgd_Server_List, e.archiveName, std::to_string(e.archiveSize), e.dateTimeText);
    }

    // What the run sequence does around the check: inventory, check, select, download.
    release::FileListDecision RunWith(std::vector<std::string> fields) {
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
    server_.SetArchive("QuilLup.exe.zip", Deflate("lup v2, altered on the host"));
    std::string broken = Deflate("auct v2");
    broken[5] ^= 0x01;
    server_.SetArchive("VeltAuct.exe.zip", broken);

    release::FileListDecision decision = RunWith({payload_, signatureHex_});

    EXPECT_EQ(decision.acceptedRelease, 7u);
    EXPECT_THAT(server_.Downloads(), ElementsAre("QuilLup.exe.zip", "VeltAuct.exe.zip", "VeltLog.exe.zip"));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "log v2");
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "old lup");
    EXPECT_EQ(ReadHomeFile("VeltAuct.exe"), "old auct");
    EXPECT_EQ(HomeFileDate("QuilLup.exe"), "2024-01-01 00:00:02");
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltAuct.exe", "VeltLog.exe"));
    const std::string notInstalled =
        " 파일의 내용이 서명된 배포 목록과 달라 설치하지 않았습니다. 기존 파일을 그대로 사용합니다.";
    EXPECT_THAT(sink_.shown, ElementsAre(Cp949("QuilLup.exe" + notInstalled),
                                         Cp949("VeltAuct.exe" + notInstalled)));
}

TEST_F(ReleaseGuardTest, ARefusedListDownloadsNothing) {
    std::string tampered = payload_;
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
    server_.SetArchive("VeltLog.exe.zip", Deflate("log v2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.shown.clear();
        settings_ = c.settings;
        release::FileListDecision decision = RunWith(c.fields);
        EXPECT_FALSE(decision.acceptedRelease);
        EXPECT_EQ(window_.rgd_Server_List.RowCount(), 0);
        EXPECT_THAT(sink_.shown, ElementsAre(Cp949(c.message)));
        FillServerList();
    }
    EXPECT_THAT(server_.Downloads(), IsEmpty());
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
}

TEST_F(ReleaseGuardTest, FailedCallAddsNoMessageAndUnsignedNeedsItsSetting) {
    window_.rgd_Server_List.Clear();
    RunWith({});
    EXPECT_THAT(sink_.shown, IsEmpty());
    EXPECT_THAT(server_.Downloads(), IsEmpty());

    // allow_unsigned=1 without a key: the list as it came, no content check.
    settings_ = {};
    settings_.allowUnsigned = true;
    AddRow(window_.rgd_Server_List, "VeltLog.exe.zip", "6", "2024-04-01 10:00:00");
    server_.SetArchive("VeltLog.exe.zip", Deflate("unsigned log"));
    release::FileListDecision decision = RunWith({"00002x\x1E"});
    EXPECT_FALSE(decision.acceptedRelease);
    EXPECT_THAT(sink_.shown, IsEmpty());
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "unsigned log");
}

}  // namespace
}  // namespace velt::update::testing
