/*
 * Tests for DownloadUpdates and DownloadFile, run against a TestUpdateServer connected to the
 * fixture's client. Each repaint of the window is recorded as a Frame, so a test can check the
 * label, bar position and focused row at every step. The cases cover an empty selection, progress
 * figures, a failed fetch, a bad archive, a refusing check, leftover cleanup and bad size or date
 * texts. DownloadFile is tested for holding the archive in KmMessageBinary1 without writing it to
 * disk.
 */
#include "update/download_updates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "release/sha256.h"
#include "server/service_message.h"
#include "update/download_file.h"
#include "update/update_error.h"
#include "update/update_test_fixture.h"
#include "update/update_test_server.h"

namespace velt::update::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the window shows at one repaint.
struct Frame {
    std::string label;
    int64_t position;
    // The grid's focused row at the repaint. The first expected frame has -1, shown before any row
    // is selected.
    int currentRow;
    bool operator==(const Frame&) const = default;
};
// Lets gmock print a Frame readably when an ElementsAre match fails.
std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << "{" << f.label << ", " << f.position << ", row " << f.currentRow << "}";
}

class DownloadUpdatesTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        server_.Connect(client_);
        // Frames are appended in repaint order, so the expected vectors below pin down exactly
        // when each repaint happens relative to row selection and bar advance.
        window_.Repaint = [this] {
            frames_.push_back({window_.Label1, window_.ProgressBar1.Position, window_.rgd_Compare.Row()});
        };
    }
    TestUpdateServer server_{"127.0.0.51"};
    std::vector<Frame> frames_;
};

// An empty grid must leave every window field as it was, repaint nothing and ask the server for
// nothing.
TEST_F(DownloadUpdatesTest, EmptySelectionTouchesNothingAndCallsNoService) {
    window_.Label1 = "label";
    window_.Caption = "caption";
    window_.ProgressBar1 = {5, 50, 7};
    DownloadUpdates(window_);
    EXPECT_EQ(window_.Label1, "label");
    EXPECT_EQ(window_.Caption, "caption");
    EXPECT_EQ(window_.ProgressBar1.Position, 7);
    EXPECT_EQ(window_.ProgressBar1.Max, 50);
    EXPECT_THAT(frames_, IsEmpty());
    EXPECT_THAT(server_.Downloads(), IsEmpty());
}

// Sizes 100, 200 and 300 set Max to 600. The label reads "[rows/ordinal total/done]". With done at
// 0, 100 and 300, the bar stands at 100, 300 and 600 after each row.
TEST_F(DownloadUpdatesTest, InstallsEachRowWithProgressFigures) {
    WriteHomeFile("VeltLog.exe", "old log");
    server_.SetArchive("VeltAuct.exe.zip", Deflate("auct v2"));
    server_.SetArchive("VeltLog.exe.zip", Deflate("log v2"));
    server_.SetArchive("QuilLup.exe.zip", Deflate("lup v2"));
    AddRow(window_.rgd_Compare, "VeltAuct.exe.zip", "100", "2008-11-27 10:15:30");
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "200", "2008-11-27 10:15:31");
    // Whitespace around a date-only text still converts; the file's date then has no time part.
    AddRow(window_.rgd_Compare, "QuilLup.exe.zip", "300", " 2008-11-27\t");

    DownloadUpdates(window_);

    const std::string title = "FILE DOWN LOAD ...";
    // Each row contributes two frames: one when its row is focused, still showing the previous
    // label, and one after it is fetched and installed, with the bar already advanced by its size.
    EXPECT_THAT(frames_, ElementsAre(Frame{title, 0, -1}, Frame{title, 0, 0},
                                     Frame{"[3/1 600/0] VeltAuct.exe.zip", 100, 0},
                                     Frame{"[3/1 600/0] VeltAuct.exe.zip", 100, 1},
                                     Frame{"[3/2 600/100] VeltLog.exe.zip", 300, 1},
                                     Frame{"[3/2 600/100] VeltLog.exe.zip", 300, 2},
                                     Frame{"[3/3 600/300] QuilLup.exe.zip", 600, 2}));
    EXPECT_EQ(window_.Caption, title);
    EXPECT_EQ(window_.ProgressBar1.Min, 0);
    EXPECT_EQ(window_.ProgressBar1.Max, 600);
    EXPECT_THAT(server_.Downloads(), ElementsAre("VeltAuct.exe.zip", "VeltLog.exe.zip", "QuilLup.exe.zip"));

    // Each file holds its stream's content and the server's date-time (an odd second
    // as the even second below); the archives are gone.
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltAuct.exe", "VeltLog.exe"));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "log v2");
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "lup v2");
    EXPECT_EQ(HomeFileDate("VeltAuct.exe"), "2008-11-27 10:15:30");
    EXPECT_EQ(HomeFileDate("VeltLog.exe"), "2008-11-27 10:15:30");
    EXPECT_EQ(HomeFileDate("QuilLup.exe"), "2008-11-27");
    EXPECT_THAT(sink_.shown, IsEmpty());
}

TEST_F(DownloadUpdatesTest, FailedDownloadSkipsTheRowAndGoesOn) {
    // A stale archive from an earlier run must not be installed in the failed row's place.
    WriteHomeFile("VeltLog.exe", "old log");
    WriteHomeFile("VeltLog.exe.zip", Deflate("stale log"));
    // The server's error text is sent in CP949, and that is how it reaches the sink.
    server_.FailDownload("VeltLog.exe.zip", Cp949("파일 없음"));
    server_.SetArchive("Fennlog.exe.zip", Deflate("fenn v2"));
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "", "2009-01-01");  // empty size counts 0
    AddRow(window_.rgd_Compare, "Fennlog.exe.zip", "5", "2009-01-01");

    DownloadUpdates(window_);

    // Two messages: the server's error, joined by a carriage return, and then the row's own "Down
    // Load error".
    EXPECT_THAT(sink_.shown,
                ElementsAre(Cp949("서버파일 조회 중 오류가 발생하였습니다") + "\r" + Cp949("파일 없음"),
                            "VeltLog.exe.zip Down Load error"));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
    EXPECT_EQ(ReadHomeFile("Fennlog.exe"), "fenn v2");
    // The failed row's empty size adds 0, so Max is 0 + 5. The second label shows done 0 because
    // the skipped row counted nothing.
    EXPECT_EQ(window_.ProgressBar1.Max, 5);
    EXPECT_EQ(window_.ProgressBar1.Position, 5);
    EXPECT_EQ(window_.Label1, "[2/2 5/0] Fennlog.exe.zip");
}

// Each case throws at the first row, so the second row, Fennlog, is never fetched.
TEST_F(DownloadUpdatesTest, BadArchiveEndsTheUpdateLeavingTheOldFile) {
    // Varied content, so that a flipped byte in the middle always changes the output.
    std::string content;
    for (int i = 0; i < 20000; ++i) content += std::to_string(i * 7919 % 10007);
    const std::string good = Deflate(content);
    std::string corrupted = good;
    corrupted[good.size() / 2] = static_cast<char>(corrupted[good.size() / 2] ^ 0x55);
    struct Case {
        const char* what;
        std::string archive;
    };
    const Case cases[] = {
        {"corrupted", corrupted},
        {"truncated", good.substr(0, good.size() - 3)},
        {"trailing bytes", good + std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHomeFile("VeltLog.exe", "old log");
        server_.SetArchive("VeltLog.exe.zip", c.archive);
        window_.rgd_Compare.Clear();
        AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "1", "2009-01-01");
        AddRow(window_.rgd_Compare, "Fennlog.exe.zip", "1", "2009-01-01");
        try {
            DownloadUpdates(window_);
            ADD_FAILURE() << "no error";
        } catch (const InflateError& e) {
            EXPECT_STREQ(e.what(), "Error");
        }
        EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
        // Neither the archive nor a temporary file stays; the next row not reached.
        EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe"));
    }
    // One fetch per case; none of them for Fennlog.
    EXPECT_THAT(server_.Downloads(), ElementsAre("VeltLog.exe.zip", "VeltLog.exe.zip", "VeltLog.exe.zip"));
}

TEST_F(DownloadUpdatesTest, RefusedVerificationKeepsTheOldFileAndGoesOn) {
    WriteHomeFile("VeltLog.exe", "old log");
    server_.SetArchive("VeltLog.exe.zip", Deflate("unsigned log"));
    server_.SetArchive("QuilLup.exe.zip", Deflate("lup v2"));
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "1", "2009-01-01");
    AddRow(window_.rgd_Compare, "QuilLup.exe.zip", "2", "2009-01-01");
    std::vector<std::string> asked;
    // The check receives the archive name and the content's SHA-256. Only the first 8 hex digits
    // are kept here, to compare.
    window_.VerifyInflated = [&](const std::string& archive, std::string_view sha256Hex) {
        asked.push_back(archive + ":" + std::string(sha256Hex.substr(0, 8)));
        return archive != "VeltLog.exe.zip";
    };
    DownloadUpdates(window_);
    EXPECT_THAT(asked, ElementsAre("VeltLog.exe.zip:" + release::Sha256Hex("unsigned log").substr(0, 8),
                                   "QuilLup.exe.zip:" + release::Sha256Hex("lup v2").substr(0, 8)));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "lup v2");
    // Neither the refused archive nor a temporary file is left behind.
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltLog.exe"));
    // Both rows advance the bar (1 + 2), including the one whose check refused it.
    EXPECT_EQ(window_.ProgressBar1.Position, 3);

    // Under a check, an archive that does not inflate is the check's to refuse.
    window_.rgd_Compare.Clear();
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "1", "2009-01-01");
    std::string broken = Deflate("log v3");
    // Flipping one bit early in the stream makes it fail to inflate.
    broken[4] ^= 0x20;
    server_.SetArchive("VeltLog.exe.zip", broken);
    asked.clear();
    DownloadUpdates(window_);
    // Nothing follows the colon: when inflating fails, the check is called with an empty digest
    // and can refuse the file.
    EXPECT_THAT(asked, ElementsAre("VeltLog.exe.zip:"));
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
    EXPECT_THAT(HomeEntries(), ElementsAre("QuilLup.exe", "VeltLog.exe"));
    // A check that accepts the broken archive leaves the inflate error to end the update.
    window_.rgd_Compare.Clear();
    AddRow(window_.rgd_Compare, "QuilLup.exe.zip", "1", "2009-01-01");
    server_.SetArchive("QuilLup.exe.zip", broken);
    // The check given above accepts everything except VeltLog, so the inflate error here ends the
    // update.
    EXPECT_THROW(DownloadUpdates(window_), InflateError);
    EXPECT_EQ(ReadHomeFile("QuilLup.exe"), "lup v2");

    // A check that throws still ends the update.
    window_.VerifyInflated = [](const std::string&, std::string_view) -> bool {
        // The exception comes out of DownloadUpdates unchanged, and the installed file stays as it
        // was.
        throw UpdateError("check broke");
    };
    EXPECT_THROW(DownloadUpdates(window_), UpdateError);
    EXPECT_EQ(ReadHomeFile("VeltLog.exe"), "old log");
}

TEST_F(DownloadUpdatesTest, LeftoversOfAnUpdateCutShortAreRemovedFirst) {
    // What a launcher killed while writing leaves; other files, hidden ones too, stay.
    for (const char* name : {".VeltLog.exe.part-a1b2c3d4", ".VeltAuct.exe.zip.part-00000000", "VeltAuct.exe.zip",
                             "fennlog.EXE.ZIP", "notes.zip", ".VeltLog.exe.part-ABCDEFGH", ".keep", "VeltLog.exe"})
        WriteHomeFile(name, "x");
    DownloadUpdates(window_);  // nothing selected
    // Removed: hidden part files whose suffix is 8 hex digits, and the programs' archives matched
    // regardless of case. ".VeltLog.exe.part-ABCDEFGH" stays because its suffix is not all hex.
    EXPECT_THAT(HomeEntries(), ElementsAre(".VeltLog.exe.part-ABCDEFGH", ".keep", "VeltLog.exe", "notes.zip"));
    EXPECT_THAT(server_.Downloads(), IsEmpty());
}

TEST_F(DownloadUpdatesTest, BadTextsEndTheUpdateBeforeInstalling) {
    server_.SetArchive("VeltLog.exe.zip", Deflate("log v2"));
    // Month 13 fails to convert after the fetch, before anything is inflated.
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "1", "2009-13-01");
    EXPECT_THROW(DownloadUpdates(window_), platform::ConvertError);
    // Downloaded, not inflated, and the archive let go of.
    EXPECT_THAT(HomeEntries(), IsEmpty());
    EXPECT_TRUE(window_.KmMessageBinary1.DataView().empty());

    window_.rgd_Compare.Clear();
    // The size text is parsed before the fetch. "12k" throws with no second request reaching the
    // server.
    AddRow(window_.rgd_Compare, "VeltLog.exe.zip", "12k", "2009-01-01");
    EXPECT_THROW(DownloadUpdates(window_), GridConvertError);
    EXPECT_THAT(server_.Downloads(), ElementsAre("VeltLog.exe.zip"));  // no second call
}

// The same fixture, server and repaint recording, used to call DownloadFile directly.
class DownloadFileTest : public DownloadUpdatesTest {};

TEST_F(DownloadFileTest, HoldsTheArchiveInMemoryAndWritesNothing) {
    WriteHomeFile("VeltLog.exe.zip", "older archive");
    // The explicit length keeps the leading NUL byte in the string.
    const std::string bytes("\x00\x01\x1F\x14\xFF archive", 13);
    server_.SetArchive("VeltLog.exe.zip", bytes);
    EXPECT_TRUE(DownloadFile(window_, "VeltLog.exe.zip"));
    EXPECT_EQ(window_.KmMessageBinary1.DataView(), bytes);
    // Writing nothing to disk means an archive already on disk under that name stays untouched.
    EXPECT_EQ(ReadHomeFile("VeltLog.exe.zip"), "older archive");
    EXPECT_THAT(HomeEntries(), ElementsAre("VeltLog.exe.zip"));
}

TEST_F(DownloadFileTest, FailuresReturnFalseAndHoldNoArchive) {
    server_.SetArchive("Fennlog.exe.zip", "bytes");
    // Announces 100 bytes, carries 10: the reply cannot be split.
    server_.SetRawDownload("VeltLog.exe.zip", server::BinaryPayloadPrefix(100) + "0123456789");
    // QuilLup is allowed 4 bytes, so its 5-byte "bytes" archive is refused.
    window_.BoundsOf = [](const std::string& archive) {
        ArchiveBounds bounds;
        if (archive == "QuilLup.exe.zip") bounds.archiveSize = 4;
        return bounds;
    };
    server_.SetArchive("QuilLup.exe.zip", "bytes");
    for (const char* name : {"VeltLog.exe.zip", "QuilLup.exe.zip", "..\\VeltLog.exe.zip", "sub/VeltLog.exe.zip"}) {
        SCOPED_TRACE(name);
        // An archive held from before is not mistaken for this one.
        ASSERT_TRUE(DownloadFile(window_, "Fennlog.exe.zip"));
        EXPECT_FALSE(DownloadFile(window_, name));
        EXPECT_TRUE(window_.KmMessageBinary1.DataView().empty());
    }
    // A name with a folder part is never asked for.
    EXPECT_THAT(server_.Downloads(), ElementsAre("Fennlog.exe.zip", "VeltLog.exe.zip", "Fennlog.exe.zip",
                                                 "QuilLup.exe.zip", "Fennlog.exe.zip", "Fennlog.exe.zip"));
    EXPECT_THAT(HomeEntries(), IsEmpty());
    EXPECT_THAT(sink_.shown, IsEmpty());  // silent: only the caller's box follows
}

}  // namespace
}  // namespace velt::update::testing
