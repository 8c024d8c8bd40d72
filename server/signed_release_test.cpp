// A signed release folder served by the two update services: the list and its
// signature as published, and only the ready-made archives the list names.
#include "server/signed_release.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "release/publish.h"
#include "server/release_folder.h"
#include "server/test_support.h"
#include "service/message_binary.h"

namespace velt::server {
namespace {

using testing::LauncherRequest;
using testing::SplitReply;
using testing::SplitReplyData;
using testing::TempFolder;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Joined(const ServiceReply& reply) {
    std::string all = reply.data ? *reply.data : std::string();
    for (const auto& piece : reply.more) all += *piece;
    if (reply.file) all += reply.file->Read();
    return all;
}

class SignedReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { Publish(); }

    // A fresh key pair and release 3 of two program files.
    void Publish() {
        for (const char* sub : {"keys", "program", "release"})
            std::filesystem::remove_all(folder_.path() / sub);
        keys_ = release::MakeKeyPair(folder_.path() / "keys");
        std::filesystem::create_directory(folder_.path() / "program");
        folder_.Write("program/VeltLog.exe", "log program v2");
        folder_.Write("program/VeltAuct.exe", std::string(50000, 'a'));
        MakeReleaseOfProgram(dir_, 3);
    }

    // The program folder, signed with the fixture's key, as release `number` in `to`.
    void MakeReleaseOfProgram(const std::filesystem::path& to, uint64_t number) {
        release::ReleaseRequest request;
        request.keyFile = keys_.privateKeyPath;
        request.from = folder_.path() / "program";
        request.to = to;
        request.releaseNumber = number;
        request.now = std::time(nullptr);
        release::MakeRelease(request);
    }

    SplitReply FileList() { return SplitReplyData(Joined(folder_release_.FileList(kListRequest))); }
    SplitReply Download(const std::string& name) {
        return SplitReplyData(
            Joined(folder_release_.Download(LauncherRequest(kDownloadService, {"42", name}))));
    }

    const std::string kListRequest = LauncherRequest(kFileListService, {"42", "D", "20080805"});
    TempFolder folder_;
    std::filesystem::path dir_ = folder_.path() / "release";
    release::KeyPairFiles keys_;
    ReleaseFolder folder_release_{dir_};
};

TEST_F(SignedReleaseTest, SendsTheListAndItsSignatureAsPublished) {
    const SplitReply reply = FileList();
    ASSERT_EQ(reply.status, 'Y');
    ASSERT_EQ(reply.fields.size(), 2u);
    EXPECT_EQ(reply.fields[0], ReadAll(dir_ / "release.grid"));
    auto key = release::PublicKey::FromHex(keys_.publicKeyHex);
    ASSERT_TRUE(key);
    ASSERT_EQ(reply.fields[1].size(), 128u);
    EXPECT_EQ(release::CheckSignedList(reply.fields[0], reply.fields[1], *key, 3,
                                       platform::Now())
                  .verdict,
              release::ListVerdict::kAccepted);
}

TEST_F(SignedReleaseTest, SendsOnlyTheReadyArchivesTheListNames) {
    // A file dropped into the folder after publishing is never offered.
    folder_.Write("release/Fennlog.exe", "planted");
    folder_.Write("release/Fennlog.exe.zip", "planted");
    struct Case {
        std::string wanted;
        bool served;
        std::string archive;
    } cases[] = {
        {"VeltLog.exe.zip", true, "VeltLog.exe.zip"},
        {"VELTLOG.EXE.ZIP", true, "VeltLog.exe.zip"},
        {"VeltAuct.exe.zip", true, "VeltAuct.exe.zip"},
        {"Fennlog.exe.zip", false, ""},
        {"release.grid", false, ""},
        {"release.sig.zip", false, ""},
        {"VeltLog.exe", false, ""},
        {"../release/VeltLog.exe.zip", false, ""},
    };
    for (const Case& c : cases) {
        const SplitReply reply = Download(c.wanted);
        ASSERT_EQ(reply.status, c.served ? 'Y' : 'N') << c.wanted;
        if (!c.served) continue;
        ASSERT_EQ(reply.fields.size(), 1u);
        service::TKmMessageBinary binary;
        binary.Decode(reply.fields[0]);
        EXPECT_EQ(binary.DataView(), ReadAll(dir_ / c.archive)) << c.wanted;
    }
    // The list stays the published one.
    EXPECT_EQ(FileList().fields[0], ReadAll(dir_ / "release.grid"));
}

TEST_F(SignedReleaseTest, ANewReleaseIsServedWithoutARestart) {
    // Still for over a second: the host now keeps the loaded list between requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::string first = FileList().fields.at(0);
    EXPECT_EQ(FileList().fields.at(0), first);

    // Release 4 of other content, published over the folder the host serves.
    folder_.Write("program/VeltLog.exe", "log program v3");
    MakeReleaseOfProgram(dir_, 4);

    const SplitReply list = FileList();
    ASSERT_EQ(list.status, 'Y');
    EXPECT_EQ(list.fields.at(0), ReadAll(dir_ / "release.grid"));
    EXPECT_NE(list.fields.at(0), first);
    const SplitReply archive = Download("VeltLog.exe.zip");
    ASSERT_EQ(archive.status, 'Y');
    service::TKmMessageBinary binary;
    binary.Decode(archive.fields.at(0));
    EXPECT_EQ(binary.DataView(), ReadAll(dir_ / "VeltLog.exe.zip"));
}

// While nothing in the folder changes, a list call answers from the kept release
// without waiting for the folder's lock: a publisher that holds it before moving
// anything in holds up no one. Once it has moved a file in, a quick answer is no
// longer given from what was kept.
TEST_F(SignedReleaseTest, TheKeptListIsServedUntilTheFolderChanges) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // trusted from here on
    const std::string first = FileList().fields.at(0);
    folder_.Write("next.grid", "another list");

    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const auto kept = folder_release_.QuickFileList(kListRequest);
    ASSERT_TRUE(kept);
    EXPECT_EQ(SplitReplyData(Joined(*kept)).fields.at(0), first);

    std::filesystem::rename(folder_.path() / "next.grid", dir_ / "release.grid");
    EXPECT_FALSE(folder_release_.QuickFileList(kListRequest));
    ::close(fd);
    EXPECT_EQ(FileList().status, 'N');  // the list no longer matches its signature
}

// A publisher switches the list and then its signature, holding the folder's
// exclusive lock. A list call that comes in between is answered with a pair that
// verifies: it waits for the switch to end.
TEST_F(SignedReleaseTest, AListCallDuringAPublisherSwitchGetsAPairThatVerifies) {
    // Release 4 made elsewhere, to be switched in by hand as the publisher does.
    const std::filesystem::path next = folder_.path() / "next";
    folder_.Write("program/VeltLog.exe", "log program v3");
    MakeReleaseOfProgram(next, 4);

    std::atomic<bool> halfway{false};
    std::thread publisher([&] {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        std::filesystem::rename(next / "release.grid", dir_ / "release.grid");
        halfway = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::filesystem::rename(next / "release.sig", dir_ / "release.sig");
        ::close(fd);
    });
    while (!halfway) std::this_thread::yield();
    const SplitReply reply = FileList();
    publisher.join();

    ASSERT_EQ(reply.status, 'Y');
    ASSERT_EQ(reply.fields.size(), 2u);
    const auto key = release::PublicKey::FromHex(keys_.publicKeyHex);
    ASSERT_TRUE(key);
    const auto checked = release::CheckSignedList(reply.fields[0], reply.fields[1], *key, 3, platform::Now());
    EXPECT_EQ(checked.verdict, release::ListVerdict::kAccepted);
    EXPECT_EQ(reply.fields[0], ReadAll(dir_ / "release.grid"));
}

TEST_F(SignedReleaseTest, ABrokenSignedReleaseServesNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> breakIt;
        bool listFails;
    } cases[] = {
        {"signature missing", [](const auto& d) { std::filesystem::remove(d / "release.sig"); }, true},
        {"list missing", [](const auto& d) { std::filesystem::remove(d / "release.grid"); }, true},
        {"signature cut short",
         [](const auto& d) { std::filesystem::resize_file(d / "release.sig", 63); }, true},
        {"list not a signed list",
         [](const auto& d) { std::ofstream(d / "release.grid", std::ios::binary) << "00001END\x1E"; },
         true},
        {"archive of another size",
         [](const auto& d) { std::ofstream(d / "VeltLog.exe.zip", std::ios::app) << "x"; }, false},
    };
    for (const Case& c : cases) {
        Publish();
        c.breakIt(dir_);
        EXPECT_EQ(FileList().status, c.listFails ? 'N' : 'Y') << c.what;
        EXPECT_EQ(Download("VeltLog.exe.zip").status, 'N') << c.what;
    }
}

}  // namespace
}  // namespace velt::server
