/*
 * Checks the update services against real temporary folders, with the time zone fixed so that list
 * cells can be compared as text. Each test writes files, calls FileList or Download directly or
 * through a network host, and splits the reply into status and fields. It then decodes the grid or
 * binary message the way the launcher would. Joined gathers every part of a reply, streamed file
 * included, so the checks see the bytes a client receives. CompressionCount shows whether an
 * archive was made, reused or never attempted, which is how the tests prove that refused names
 * read nothing and that concurrent requests share one compression.
 */
#include "server/release_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/codepage.h"
#include "server/test_support.h"
#include "service/message_binary.h"
#include "service/message_grid.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"

namespace velt::server {
namespace {

using testing::LauncherRequest;
using testing::SetLocalWriteTime;
using testing::SplitReply;
using testing::SplitReplyData;
using testing::TempFolder;

// FileList only checks that the request parses, so these parameter values are not examined.
const std::string kFileListRequest = LauncherRequest(kFileListService, {"42", "D", "20080805"});

// The name goes second because Download reads it from params[1].
std::string DownloadRequest(const std::string& archiveName) {
    return LauncherRequest(kDownloadService, {"42", archiveName});
}

// All the reply data of a service reply, pieces joined.
std::string Joined(const ServiceReply& reply) {
    std::string all = reply.data ? *reply.data : std::string();
    for (const auto& piece : reply.more) all += *piece;
    // A streamed file is read back whole, so the result matches what a client would receive.
    if (reply.file) all += reply.file->Read();
    return all;
}

// Partly compressible content: runs of text between runs of noise.
std::string MixedContent(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    // The text run repeats a 9-character word 256 times, giving 2304 bytes.
    const std::string text = [] {
        std::string run;
        for (int i = 0; i < 256; ++i) run += "VeltAuct ";
        return run;
    }();
    std::string content(size, '\0');
    std::size_t at = 0;
    // Each round writes up to 1024 bytes of noise, four bytes per random draw, then up to 2304
    // bytes of text. A size of 1024 is therefore all noise, which the too-large test relies on.
    while (at < size) {
        for (std::size_t end = std::min(at + 1024, size); at < end; at += 4) {
            const uint32_t noise = random();
            std::memcpy(&content[at], &noise, std::min<std::size_t>(4, size - at));
        }
        const std::size_t run = std::min(text.size(), size - at);
        content.replace(at, run, text, 0, run);
        at += run;
    }
    return content;
}

class ReleaseFolderTest : public ::testing::Test {
protected:
    // A fixed zone makes local-time cells the same on every machine.
    void SetUp() override {
        ::setenv("TZ", "Asia/Seoul", 1);
        ::tzset();
    }

    // The downloaded archive, checked to be a well-formed reply.
    std::string DownloadArchive(ReleaseFolder& release, const std::string& name) {
        // The archive is the data of the binary message in the first field. On failure the status
        // check has already been recorded, and an empty string is returned.
        const SplitReply reply = SplitReplyData(Joined(release.Download(DownloadRequest(name))));
        EXPECT_EQ(reply.status, 'Y') << name;
        if (reply.fields.empty()) return {};
        service::TKmMessageBinary binary;
        binary.Decode(reply.fields[0]);
        return std::string(binary.DataView());
    }

    TempFolder folder_;
    TempFolder outside_;
};

TEST_F(ReleaseFolderTest, FileListRowsAsTheLauncherReadsThem) {
    folder_.Write("b.exe", "abc");
    // One second after midnight; even rounding turns it into midnight, so only the date is shown.
    SetLocalWriteTime(folder_.Write("B.dll", std::string(1000, 'x')), 2009, 1, 2, 0, 0, 1);
    SetLocalWriteTime(folder_.path() / "b.exe", 2008, 8, 5, 12, 34, 57);
    SetLocalWriteTime(folder_.Write("c.txt", ""), 2010, 12, 31, 23, 59, 58);
    // A hidden file, a file in a subfolder and a link to a file outside must all stay out of the
    // list.
    folder_.Write(".hidden", "secret");
    std::filesystem::create_directory(folder_.path() / "sub");
    folder_.Write("sub/inner.exe", "inner");
    std::filesystem::create_symlink(outside_.Write("target.exe", "outside"), folder_.path() / "link.exe");

    ReleaseFolder release(folder_.path());
    const SplitReply reply = SplitReplyData(Joined(release.FileList(kFileListRequest)));
    ASSERT_EQ(reply.status, 'Y');
    ASSERT_EQ(reply.fields.size(), 1u);
    service::TKmMessageGrid grid;
    grid.Decode(reply.fields[0]);
    ASSERT_EQ(grid.Rows, 4);  // three files and the closing row
    ASSERT_EQ(grid.Columns, 5);

    // Rows come in CP949 byte order, so B.dll (0x42) precedes b.exe (0x62).
    struct Row {
        const char* number;
        const char* sha256;
        const char* archive;
        const char* time;
    } expected[] = {
        {"1", "", "B.dll.zip", "2009-01-02"},  // 00:00:01 rounds down to midnight
        {"2", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "b.exe.zip",
         "2008-08-05 12:34:56"},
        {"3", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "c.txt.zip",
         "2010-12-31 23:59:58"},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(expected[row].archive);
        EXPECT_EQ(grid.Cell(row, 0), expected[row].number);
        // An empty expected hash leaves that row's hash cell unchecked.
        if (*expected[row].sha256) {
            EXPECT_EQ(grid.Cell(row, 1), expected[row].sha256);
        }
        EXPECT_EQ(grid.Cell(row, 2), expected[row].archive);
        EXPECT_EQ(grid.Cell(row, 4), expected[row].time);
        // The size cell is the size of the archive the download sends.
        const std::string archive = DownloadArchive(release, expected[row].archive);
        EXPECT_EQ(grid.Cell(row, 3), std::to_string(archive.size()));
    }
    // The closing row holds END followed by four empty cells.
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(grid.Cell(3, column), column == 0 ? "END" : "");
}

TEST_F(ReleaseFolderTest, EmptyFolderListsOnlyTheClosingRow) {
    ReleaseFolder release(folder_.path());
    const SplitReply reply = SplitReplyData(Joined(release.FileList(kFileListRequest)));
    ASSERT_EQ(reply.status, 'Y');
    // The exact encoded grid for a single closing row and nothing else.
    EXPECT_EQ(reply.fields.at(0), "00001END\x1E\x1E\x1E\x1E\x1E");
}

TEST_F(ReleaseFolderTest, DownloadMatchesNamesOnlyFromTheListing) {
    folder_.Write("VeltLog.exe", "the program");
    folder_.Write(".hidden", "secret");
    std::filesystem::create_directory(folder_.path() / "sub");
    folder_.Write("sub/inner.exe", "inner");
    const auto outsideFile = outside_.Write("outside.exe", "outside");
    std::filesystem::create_symlink(outsideFile, folder_.path() / "link.exe");
    ReleaseFolder release(folder_.path());

    // Letter case is not significant.
    EXPECT_EQ(testing::Inflate(DownloadArchive(release, "VELTLOG.EXE.zip")), "the program");
    // The count after the one good download is the baseline that the refused names must leave
    // unchanged.
    const uint64_t compressions = release.CompressionCount();

    // Each name is stopped by one of Download's filters: too short ("" or ".."), a slash,
    // backslash or NUL, or simply not offered by the listing, as with link.exe.zip, .hidden.zip,
    // sub.zip or a trailing space.
    const std::string refused[] = {
        "../" + outside_.path().filename().string() + "/outside.exe.zip",
        "..\\" + outside_.path().filename().string() + "\\outside.exe.zip",
        outsideFile.string() + ".zip",
        "sub/inner.exe.zip",
        "sub\\inner.exe.zip",
        "sub.zip",
        "..",
        "../VeltLog.exe.zip",
        "./VeltLog.exe.zip",
        "link.exe.zip",
        ".hidden.zip",
        std::string("VeltLog.exe\0.zip", 16),
        std::string("VeltLog.exe.zip\0", 16),
        "VeltLog.exe",
        "VeltLog.exe.zip ",
        "nosuch.exe.zip",
        "",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        const SplitReply reply = SplitReplyData(Joined(release.Download(DownloadRequest(name))));
        // Every refusal carries the same no-such-file text, whichever filter caught the name.
        EXPECT_EQ(reply.status, 'N');
        ASSERT_EQ(reply.fields.size(), 1u);
        EXPECT_EQ(platform::Cp949ToUtf8(reply.fields[0]), "요청한 파일은 배포 목록에 없습니다.");
    }
    EXPECT_EQ(release.CompressionCount(), compressions);  // nothing else was read

    // Requests that are not service messages, or lack the name, fail the same way.
    for (const std::string& bad : {std::string("junk"), LauncherRequest(kDownloadService, {"42"})}) {
        const SplitReply reply = SplitReplyData(Joined(release.Download(bad)));
        EXPECT_EQ(reply.status, 'N');
        EXPECT_FALSE(reply.fields.empty());
    }
}

TEST_F(ReleaseFolderTest, ArchiveOverTheLengthLimitIsRefusedAndNotListed) {
    folder_.Write("noise.exe", MixedContent(1024, 1));  // incompressible
    folder_.Write("small.exe", "small");
    // The limit is 100 bytes: 1024 bytes of noise cannot compress that far, while small.exe's
    // archive is expected to fit.
    ReleaseFolder release(folder_.path(), 100);

    const SplitReply download = SplitReplyData(Joined(release.Download(DownloadRequest("noise.exe.zip"))));
    EXPECT_EQ(download.status, 'N');
    EXPECT_EQ(platform::Cp949ToUtf8(download.fields.at(0)), "파일이 너무 커서 보낼 수 없습니다.");

    const SplitReply list = SplitReplyData(Joined(release.FileList(kFileListRequest)));
    service::TKmMessageGrid grid;
    grid.Decode(list.fields.at(0));
    // Only small.exe and the closing row remain.
    ASSERT_EQ(grid.Rows, 2);
    EXPECT_EQ(grid.Cell(0, 2), "small.exe.zip");
}

TEST_F(ReleaseFolderTest, ConcurrentRequestsShareOneCompressionAndAChangedFileIsNew) {
    const std::string first = MixedContent(6 * 1024 * 1024, 2);
    folder_.Write("VeltAuct.exe", first);
    ReleaseFolder release(folder_.path());

    std::string archives[3];
    std::vector<std::thread> requests;
    // Three downloads of the same file run at once; a count of one afterwards means they shared a
    // single archive.
    for (auto& archive : archives)
        requests.emplace_back([&] { archive = DownloadArchive(release, "VeltAuct.exe.zip"); });
    for (auto& request : requests) request.join();
    EXPECT_EQ(release.CompressionCount(), 1u);
    EXPECT_EQ(archives[0], archives[1]);
    EXPECT_EQ(archives[0], archives[2]);
    EXPECT_EQ(testing::Inflate(archives[0]), first);

    // The file list reuses the archive.
    release.FileList(kFileListRequest);
    EXPECT_EQ(release.CompressionCount(), 1u);

    // Same size, new content and time: served new without a restart.
    std::string second = first;
    // Inverting the first byte keeps the size unchanged, and the write time is set to a new value
    // as well.
    second[0] = static_cast<char>(~second[0]);
    SetLocalWriteTime(folder_.Write("VeltAuct.exe", second), 2020, 1, 1, 0, 0, 0);
    EXPECT_EQ(testing::Inflate(DownloadArchive(release, "VeltAuct.exe.zip")), second);
    // The count rises by one because the changed file is compressed again.
    EXPECT_EQ(release.CompressionCount(), 2u);
}

// A program file still being copied in: every compression sees it change, and no
// snapshot of it is served; once it holds still it is served whole.
TEST_F(ReleaseFolderTest, AFileChangingWhileCompressedIsNeverServed) {
    const std::filesystem::path path = folder_.Write("VeltAuct.exe", MixedContent(8 * 1024 * 1024, 3));
    std::atomic<bool> writing{true};
    // The writer rewrites the first byte every 2 ms until the download has returned.
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (char byte = 0; writing.load(); ++byte) {
            EXPECT_EQ(::pwrite(fd, &byte, 1, 0), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(fd);
    });
    ReleaseFolder release(folder_.path());
    const SplitReply refused = SplitReplyData(Joined(release.Download(DownloadRequest("VeltAuct.exe.zip"))));
    writing = false;
    writer.join();
    EXPECT_EQ(refused.status, 'N');
    ASSERT_EQ(refused.fields.size(), 1u);
    EXPECT_EQ(platform::Cp949ToUtf8(refused.fields[0]), "배포 파일을 아직 쓰는 중입니다. 잠시 후 다시 받으십시오.");
    // Three compressions for one refused download, each of which saw the file change.
    EXPECT_EQ(release.CompressionCount(), 3u);

    // With the writer stopped, the file's current bytes are what the next download must inflate
    // to.
    std::ifstream in(path, std::ios::binary);
    const std::string still((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(testing::Inflate(DownloadArchive(release, "VeltAuct.exe.zip")), still);
}

TEST_F(ReleaseFolderTest, QuickAnswersComeOnlyFromArchivesMadeAlready) {
    folder_.Write("VeltLog.exe", "log program");
    ReleaseFolder release(folder_.path());
    const std::string download = DownloadRequest("VeltLog.exe.zip");

    // Nothing made yet: no quick answer, and nothing read for asking.
    EXPECT_FALSE(release.QuickFileList(kFileListRequest).has_value());
    EXPECT_FALSE(release.QuickDownload(download).has_value());
    EXPECT_EQ(release.CompressionCount(), 0u);

    // A full download makes the archive; afterwards the quick answers match the full ones byte for
    // byte.
    const std::string full = Joined(release.Download(download));
    const auto quickDownload = release.QuickDownload(download);
    ASSERT_TRUE(quickDownload.has_value());
    EXPECT_EQ(Joined(*quickDownload), full);
    const auto quickList = release.QuickFileList(kFileListRequest);
    ASSERT_TRUE(quickList.has_value());
    EXPECT_EQ(Joined(*quickList), Joined(release.FileList(kFileListRequest)));

    // Answers that need no archive are quick too: a name the folder does not offer.
    const auto unknown = release.QuickDownload(DownloadRequest("nosuch.exe.zip"));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(SplitReplyData(Joined(*unknown)).status, 'N');

    // A changed file has to be made again first.
    SetLocalWriteTime(folder_.Write("VeltLog.exe", "log program, new"), 2021, 5, 6, 7, 8, 10);
    EXPECT_FALSE(release.QuickDownload(download).has_value());
    EXPECT_FALSE(release.QuickFileList(kFileListRequest).has_value());
    EXPECT_EQ(release.CompressionCount(), 1u);
}

TEST_F(ReleaseFolderTest, LargeFileOverTheNetworkInflatesToTheOriginal) {
    // 50 MiB of partly compressible content, sent through a real host and client.
    const std::string original = MixedContent(50 * 1024 * 1024, 3);
    folder_.Write("VeltAuct.exe", original);

    ServiceHost::Options options;
    options.address = "127.0.0.14";
    // Port 0 lets the system choose a free port, read back later with host.Port().
    options.port = 0;
    ServiceHost host(options);
    RegisterUpdateServices(host, folder_.path());
    host.Start();

    platform::testing::TempDrive drive;
    // The client finds the host through an environment file written on a temporary drive.
    tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\au\\tmax.env", "127.0.0.14", host.Port());

    tmax::Client client;
    ASSERT_EQ(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE"), 1);
    ASSERT_EQ(client.tpstart(nullptr), 1);
    std::string request = DownloadRequest("VeltAuct.exe.zip");
    char* reply = client.tpalloc("CARRAY", nullptr, 1025);
    long length = 0;
    ASSERT_EQ(client.tpcall(kDownloadService, request.data(), static_cast<long>(request.size()), &reply,
                            &length, 0),
              1);
    const SplitReply split = SplitReplyData(std::string(reply, static_cast<std::size_t>(length)));
    client.tpfree(reply);
    client.tpend();
    ASSERT_EQ(split.status, 'Y');
    ASSERT_EQ(split.fields.size(), 1u);
    service::TKmMessageBinary binary;
    binary.Decode(split.fields[0]);
    // A binary message smaller than the original shows that the compressed archive was sent, not
    // the raw file.
    EXPECT_LT(binary.Size, static_cast<int64_t>(original.size()));
    // EXPECT_TRUE over == keeps a failure from printing two 50 MiB strings.
    EXPECT_TRUE(testing::Inflate(std::string(binary.DataView())) == original);
}

TEST(FileListTimeText, LocalTimeRoundedDownToEvenSeconds) {
    ::setenv("TZ", "Asia/Seoul", 1);
    ::tzset();
    constexpr int64_t kSecond = 1000000000;
    // 2008-08-05 03:34:57 UTC is 12:34:57 in Seoul.
    const int64_t base = 1217907297;
    // The base second reads 57 locally, so it shows as 56.
    EXPECT_EQ(FileListTimeText(base * kSecond), "2008-08-05 12:34:56");
    // Nearly a full second later is still the same whole second.
    EXPECT_EQ(FileListTimeText(base * kSecond + 999999999), "2008-08-05 12:34:56");
    // The next second, 58, is even and kept as it is.
    EXPECT_EQ(FileListTimeText((base + 1) * kSecond), "2008-08-05 12:34:58");
    // Seoul midnight, and one second after it.
    EXPECT_EQ(FileListTimeText((base - 12 * 3600 - 34 * 60 - 57) * kSecond), "2008-08-05");
    EXPECT_EQ(FileListTimeText((base - 12 * 3600 - 34 * 60 - 56) * kSecond), "2008-08-05");
    // Before 1970: still rounded towards the past.
    EXPECT_EQ(FileListTimeText(-kSecond / 2), "1970-01-01 08:59:58");
}

}  // namespace
}  // namespace velt::server
