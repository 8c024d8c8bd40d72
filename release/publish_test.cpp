/*
 * Tests MakeKeyPair, ReadPrivateKeyFile and MakeRelease against real folders in a temporary
 * folder. PublishTest makes a fresh key pair and an empty program folder for each test.
 * WriteProgram gives files fixed local times, so the dates in the list are known, and Request sets
 * "now" to 2024-05-01 10:00:00, so the expiry is known. AcceptedList reads release.grid and
 * release.sig back and checks them with CheckSignedList, as a launcher would at that same moment.
 * The parameterized PublishRefusalTest publishes release 5, applies one bad change, and requires a
 * PublishError with a given text and an unchanged folder.
 */
#include "release/publish.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/temp_drive.h"
#include "release/archive_name.h"
#include "release/output_file.h"
#include "release/publish_error.h"
#include "release/release_inspect.h"
#include "release/sha256.h"

namespace fs = std::filesystem;

namespace velt::release {
namespace {

using platform::DateTime;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Local time, matching how the release dates files, so a time set by WriteProgram reads back as
// the same local date-time.
std::time_t LocalTime(const DateTime& dt) { return velt::platform::MomentOf(dt).value(); }

// Expects the archive to be one zlib stream that inflates to exactly `size` bytes. Any other
// result returns a marker text, so the EXPECT_EQ comparing it shows what went wrong.
std::string Inflate(const std::string& archive, size_t size) {
    std::string out(size, '\0');
    uLongf outSize = size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outSize,
                   reinterpret_cast<const Bytef*>(archive.data()), archive.size()) != Z_OK ||
        outSize != size)
        return "<not a zlib stream of " + std::to_string(size) + " bytes>";
    return out;
}

std::string RandomBytes(size_t size) {
    // The fixed seed gives the same bytes on every run. Random bytes barely compress, which
    // ArchiveTooLarge depends on.
    std::mt19937 random(12345);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Every file below a folder, with its content and modification time.
using FolderState = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

// Keys are relative paths, and each value holds the content (or "<folder>") and the last-write
// time, so comparing two snapshots catches any added, removed, changed or retouched entry.
FolderState Snapshot(const fs::path& folder) {
    FolderState state;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        state[fs::relative(entry.path(), folder).string()] = {
            entry.is_regular_file() ? ReadAll(entry.path()) : "<folder>",
            entry.last_write_time()};
    return state;
}

class PublishTest : public ::testing::Test {
protected:
    // `to_` is left missing; the first MakeRelease of each test creates it.
    void SetUp() override {
        root_ = folder_.path();
        from_ = root_ / "program";
        to_ = root_ / "release";
        fs::create_directories(from_);
        keys_ = MakeKeyPair(root_ / "keys");
    }

    // The default time of 05:06:07 has an odd second, which the release rounds down to 05:06:06.
    void WriteProgram(const std::string& name, const std::string& content,
                      const DateTime& changed = {2024, 3, 4, 5, 6, 7}) {
        std::ofstream(from_ / name, std::ios::binary) << content;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = LocalTime(changed);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        // Both access and modification times are set to the whole second, with zero nanoseconds.
        ASSERT_EQ(::utimensat(AT_FDCWD, (from_ / name).c_str(), times, 0), 0);
    }

    // 30 days from 2024-05-01 10:00:00 gives the expiry 2024-05-31 10:00:00, checked in
    // MakesASignedReleaseOfTheProgramFiles.
    ReleaseRequest Request(uint64_t number) const {
        ReleaseRequest request;
        request.keyFile = keys_.privateKeyPath;
        request.from = from_;
        request.to = to_;
        request.releaseNumber = number;
        request.validDays = 30;
        request.now = LocalTime({2024, 5, 1, 10, 0, 0});
        return request;
    }

    // The list as a launcher with the publisher's key sees it.
    SignedList AcceptedList(uint64_t lastRelease = 0) const {
        auto key = PublicKey::FromHex(ReadAll(keys_.publicKeyPath).substr(0, 64));
        EXPECT_TRUE(key);
        ListCheck check = CheckSignedList(ReadAll(to_ / "release.grid"),
                                          ToHexSignature(), *key, lastRelease,
                                          {2024, 5, 1, 10, 0, 0});
        EXPECT_EQ(check.verdict, ListVerdict::kAccepted);
        return check.list.value_or(SignedList{});
    }

    // release.sig holds raw bytes while CheckSignedList takes hex, so each byte becomes two
    // lowercase digits, high half first: the byte 0xA7 gives "a7".
    std::string ToHexSignature() const {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char b : ReadAll(to_ / "release.sig")) {
            hex.push_back(kDigits[b >> 4]);
            hex.push_back(kDigits[b & 15]);
        }
        return hex;
    }

    platform::testing::TempFolder folder_{"publish_test"};
    fs::path root_, from_, to_;
    KeyPairFiles keys_;
};

TEST_F(PublishTest, KeygenWritesAPrivateKeyOnlyItsOwnerCanRead) {
    // With umask 0, any bits beyond 0600 and 0700 would show, so the modes come from MakeKeyPair
    // itself.
    const mode_t oldMask = ::umask(0);  // the key must not rely on the caller's umask
    KeyPairFiles files = MakeKeyPair(root_ / "new" / "keys");
    ::umask(oldMask);

    struct stat st {};
    ASSERT_EQ(::stat(files.privateKeyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root_ / "new" / "keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(ReadAll(files.publicKeyPath), files.publicKeyHex + "\n");
    EXPECT_EQ(ReadPrivateKeyFile(files.privateKeyPath).Public().Hex(), files.publicKeyHex);
    EXPECT_EQ(files.publicKeyHex.size(), 64u);
    // A new pair, different from the one SetUp made.
    EXPECT_NE(files.publicKeyHex, keys_.publicKeyHex);
}

TEST_F(PublishTest, KeygenNeverOverwritesAKey) {
    const std::string privateKey = ReadAll(keys_.privateKeyPath);
    EXPECT_THROW(MakeKeyPair(root_ / "keys"), PublishError);
    EXPECT_EQ(ReadAll(keys_.privateKeyPath), privateKey);

    // A public key file alone is enough to stop it, and no private key is left behind.
    fs::create_directories(root_ / "half");
    // A public key file alone is enough to stop MakeKeyPair, and the existing file keeps its
    // content.
    std::ofstream(root_ / "half" / "release.pub") << "mine\n";
    EXPECT_THROW(MakeKeyPair(root_ / "half"), PublishError);
    EXPECT_FALSE(fs::exists(root_ / "half" / "release.key"));
    EXPECT_EQ(ReadAll(root_ / "half" / "release.pub"), "mine\n");
}

TEST_F(PublishTest, RefusesAPrivateKeyOthersMayRead) {
    try {
        ReadPrivateKeyFile(keys_.publicKeyPath);
        ADD_FAILURE() << "a public key was read as the private key";
    } catch (const PublishError& e) {
        EXPECT_NE(std::string(e.what()).find("is a public key; give the private key"), std::string::npos)
            << e.what();
    }
    // Adding group read is enough for the key to be refused.
    fs::permissions(keys_.privateKeyPath, fs::perms::group_read, fs::perm_options::add);
    EXPECT_THROW(ReadPrivateKeyFile(keys_.privateKeyPath), PublishError);
    const fs::path notAKey = root_ / "keys" / "other.key";
    // A file with the right mode but holding no key is refused, and so is a missing file, both as
    // PublishError.
    WriteNewFile(notAKey, "hello", 0600);
    EXPECT_THROW(ReadPrivateKeyFile(notAKey), PublishError);
    EXPECT_THROW(ReadPrivateKeyFile(root_ / "keys" / "missing.key"), PublishError);
}

TEST_F(PublishTest, MakesASignedReleaseOfTheProgramFiles) {
    // 300000 repeated bytes followed by 70000 random ones make 370000 bytes, large enough to be
    // reported through the progress callback.
    const std::string big = std::string(300000, 'v') + RandomBytes(70000);
    WriteProgram("b.exe", big, {2024, 3, 4, 5, 6, 7});
    WriteProgram("A.dll", "library", {2024, 3, 4, 0, 0, 0});
    // A hidden file and a subfolder are not published.
    WriteProgram(".hidden", "not published");
    fs::create_directories(from_ / "sub");
    std::ofstream(from_ / "sub" / "x") << "not published";
    uint64_t progressDone = 0;
    ReleaseRequest request = Request(5);
    // Keeps the last `done` reported for b.exe, which must reach the full size.
    request.progress = [&](std::string_view name, uint64_t done, uint64_t total) {
        if (name == "b.exe") {
            EXPECT_EQ(total, big.size());
            progressDone = done;
        }
    };

    SignedList made = MakeRelease(request);

    EXPECT_EQ(progressDone, big.size());
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(to_)) names.insert(entry.path().filename());
    // Each published file has its copy and its archive, plus the three release files. .hidden and
    // sub are absent.
    EXPECT_EQ(names, (std::set<std::string>{"A.dll", "A.dll.zip", "b.exe", "b.exe.zip",
                                            "release.grid", "release.pub", "release.sig"}));
    EXPECT_EQ(ReadAll(to_ / "release.pub"), ReadAll(keys_.publicKeyPath));

    SignedList list = AcceptedList();
    EXPECT_EQ(list.releaseNumber, 5u);
    EXPECT_EQ(list.expiryText, "2024-05-31 10:00:00");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(made.entries.size(), 2u);
    struct Expected {
        std::string file, content, dateTimeText;
    } expected[] = {
        {"A.dll", "library", "2024-03-04"},
        {"b.exe", big, "2024-03-04 05:06:06"},  // odd second rounded down
    };
    for (size_t i = 0; i < 2; ++i) {
        const ReleaseEntry& entry = list.entries[i];
        const Expected& e = expected[i];
        EXPECT_EQ(entry.archiveName, e.file + ".zip");
        EXPECT_EQ(entry.sha256Hex, Sha256Hex(e.content));
        EXPECT_EQ(entry.dateTimeText, e.dateTimeText);
        const std::string archive = ReadAll(to_ / (e.file + ".zip"));
        EXPECT_EQ(entry.archiveSize, archive.size());
        EXPECT_EQ(entry.fileSize, e.content.size()) << "column 5: the size the launcher holds it to";
        EXPECT_EQ(Inflate(archive, e.content.size()), e.content) << e.file;
        EXPECT_EQ(ReadAll(to_ / e.file), e.content);
        auto copyTime = platform::FileDosTime(to_ / e.file);
        ASSERT_TRUE(copyTime);
        EXPECT_EQ(platform::DateTimeToText(platform::DosToDateTime(*copyTime)), e.dateTimeText);
    }
    // The copy's last-write time is a whole, even number of seconds since the epoch.
    EXPECT_EQ(fs::last_write_time(to_ / "b.exe").time_since_epoch() % std::chrono::seconds(2),
              std::chrono::seconds(0));
}

TEST_F(PublishTest, ANewReleaseReplacesThePreviousOne) {
    WriteProgram("a.exe", "old a");
    WriteProgram("b.exe", "old b");
    MakeRelease(Request(5));
    // A file the release never listed is not touched by the next release.
    std::ofstream(to_ / "notes.txt") << "the host's own file";
    // a.exe is left out of release 6, so its copy and archive must go.
    fs::remove(from_ / "a.exe");
    WriteProgram("b.exe", "new b");
    WriteProgram("c.exe", "new c");

    MakeRelease(Request(6));

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(to_)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"b.exe", "b.exe.zip", "c.exe", "c.exe.zip",
                                            "notes.txt", "release.grid", "release.pub", "release.sig"}));
    EXPECT_EQ(ReadAll(to_ / "b.exe"), "new b");
    // A launcher that holds release 5 accepts release 6.
    SignedList list = AcceptedList(5);
    EXPECT_EQ(list.releaseNumber, 6u);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].sha256Hex, Sha256Hex("new b"));
}

// The switch to a new release waits for a reader of the folder under way (the update
// server reads under the folder's shared lock), so no reader sees half of it.
TEST_F(PublishTest, TheSwitchWaitsForAReaderOfTheFolder) {
    WriteProgram("a.exe", "old a");
    MakeRelease(Request(5));
    const std::string before = ReadAll(to_ / "release.grid");
    WriteProgram("a.exe", "new a");

    // Holds the folder's shared lock, as the update server does while reading.
    const int reader = ::open(to_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    // The publisher blocks on the exclusive lock until `reader` is closed.
    std::thread publisher([&] { MakeRelease(Request(6)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // packed and signed by now
    EXPECT_EQ(ReadAll(to_ / "release.grid"), before);
    EXPECT_EQ(ReadAll(to_ / "a.exe"), "old a");
    ::close(reader);
    publisher.join();
    EXPECT_EQ(AcceptedList(5).releaseNumber, 6u);
    EXPECT_EQ(ReadAll(to_ / "a.exe"), "new a");
}

TEST_F(PublishTest, DatesEveryFileAsToldForARollBack) {
    WriteProgram("a.exe", "release 4's a", {2024, 3, 4, 5, 6, 7});
    WriteProgram("b.exe", "release 4's b", {2023, 1, 1, 0, 0, 0});
    ReleaseRequest request = Request(6);
    // The requested second is odd (:01). DOS time keeps seconds in steps of two, so the value
    // already stands for :00.
    request.fileDosTime = platform::DateTimeToDos({2024, 5, 1, 10, 0, 1});
    MakeRelease(request);

    // Both files get the requested date, including b.exe, whose own date from 2023 is older.
    for (const ReleaseEntry& entry : AcceptedList().entries) {
        EXPECT_EQ(entry.dateTimeText, "2024-05-01 10:00:00") << entry.archiveName;
        const std::string file = *FileNameOfArchive(entry.archiveName);
        EXPECT_EQ(platform::FileDosTime(to_ / file), request.fileDosTime) << file;
    }
}

TEST_F(PublishTest, TakesAnotherKeyOnlyWhenToldTheKeyChanges) {
    WriteProgram("b.exe", "b");
    MakeRelease(Request(5));
    const KeyPairFiles other = MakeKeyPair(root_ / "other-keys");
    ReleaseRequest request = Request(6);
    request.keyFile = other.privateKeyPath;
    // The refusal must name the old key's fingerprint and point to --new-key.
    try {
        MakeRelease(request);
        ADD_FAILURE() << "published over a release signed by another key";
    } catch (const PublishError& e) {
        const std::string text = e.what();
        const PublicKey oldKey = *PublicKey::FromHex(ReadAll(keys_.publicKeyPath).substr(0, 64));
        EXPECT_NE(text.find("signed by key " + KeyFingerprint(oldKey)), std::string::npos) << text;
        EXPECT_NE(text.find("--new-key"), std::string::npos) << text;
    }
    // The refused attempt left the old public key in place.
    EXPECT_EQ(ReadAll(to_ / "release.pub"), ReadAll(keys_.publicKeyPath));

    // With newKey set, the same request succeeds and release.pub becomes the new key's.
    request.newKey = true;
    MakeRelease(request);
    EXPECT_EQ(ReadAll(to_ / "release.pub"), ReadAll(other.publicKeyPath));
}

TEST_F(PublishTest, CarriesKoreanNamesInCodePage949) {
    const std::string name = "경매.exe";  // UTF-8 on the host
    WriteProgram(name, "hangul");
    WriteProgram("z.exe", "latin");
    MakeRelease(Request(1));

    SignedList list = AcceptedList();
    ASSERT_EQ(list.entries.size(), 2u);
    // In byte order "z" (0x7A) comes before the CP949 lead byte of the first syllable.
    EXPECT_EQ(list.entries[0].archiveName, "z.exe.zip");
    // The list carries the name in CP949, while the archive on disk keeps its UTF-8 name.
    EXPECT_EQ(list.entries[1].archiveName, platform::Utf8ToCp949(name) + ".zip");
    EXPECT_EQ(ReadAll(to_ / (name + ".zip")).size(), list.entries[1].archiveSize);
}

// Every refusal leaves the previous release exactly as it was.
class PublishRefusalTest;
// `name` becomes the test name, `arrange` applies the fault to the fixture or the request, and
// `message` must appear in the error text.
struct Refusal {
    const char* name;
    std::function<void(PublishRefusalTest&, ReleaseRequest&)> arrange;
    const char* message;
};

// The using-declarations make the protected members public, so the lambdas of each Refusal can
// reach them.
class PublishRefusalTest : public PublishTest, public ::testing::WithParamInterface<Refusal> {
public:
    using PublishTest::from_;
    using PublishTest::keys_;
    using PublishTest::root_;
    using PublishTest::to_;
    using PublishTest::WriteProgram;
};

TEST_P(PublishRefusalTest, LeavesThePreviousReleaseAlone) {
    WriteProgram("b.exe", "trusted b");
    MakeRelease(Request(5));
    const FolderState before = Snapshot(to_);

    ReleaseRequest request = Request(6);
    GetParam().arrange(*this, request);
    try {
        MakeRelease(request);
        ADD_FAILURE() << "not refused";
    } catch (const PublishError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
    // The folder must match its snapshot exactly: content, names and times.
    EXPECT_EQ(Snapshot(to_), before);
}

// Each Refusal applies one fault. In the last case `from` becomes `to_`'s parent, the temporary
// root, which holds the release folder itself.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PublishRefusalTest,
    ::testing::Values(
        Refusal{"SameNumber", [](PublishRefusalTest&, ReleaseRequest& r) { r.releaseNumber = 5; },
                "not above the previous release 5"},
        Refusal{"LowerNumber", [](PublishRefusalTest&, ReleaseRequest& r) { r.releaseNumber = 4; },
                "not above the previous release 5"},
        Refusal{"EmptyFolder",
                [](PublishRefusalTest& t, ReleaseRequest&) {
                    // Only a hidden file and a subfolder are left, and neither counts as a program
                    // file.
                    fs::remove(t.from_ / "b.exe");
                    t.WriteProgram(".profile", "hidden");
                    fs::create_directories(t.from_ / "folder");
                },
                "holds no program files"},
        Refusal{"ArchiveTooLarge",
                [](PublishRefusalTest& t, ReleaseRequest& r) {
                    // 5000 random bytes do not compress below the 4000-byte limit.
                    r.maxArchiveSize = 4000;
                    t.WriteProgram("c.exe", RandomBytes(5000));
                },
                "more than the eight-digit length"},
        Refusal{"ArchiveNameTaken",
                [](PublishRefusalTest& t, ReleaseRequest&) { t.WriteProgram("b.exe.zip", "z"); },
                "would clash"},
        Refusal{"NamesDifferingInCaseOnly",
                [](PublishRefusalTest& t, ReleaseRequest&) { t.WriteProgram("B.EXE", "z"); },
                "would clash"},
        Refusal{"ListNameTaken",
                [](PublishRefusalTest& t, ReleaseRequest&) { t.WriteProgram("Release.Grid", "z"); },
                "would clash"},
        Refusal{"NameOutsideCodePage949",
                [](PublishRefusalTest& t, ReleaseRequest&) { t.WriteProgram("\xF0\x9F\x98\x80.exe", "z"); },
                "cannot carry"},
        Refusal{"NameWithABackslash",
                [](PublishRefusalTest& t, ReleaseRequest&) { t.WriteProgram("bin\\x.exe", "z"); },
                "cannot carry"},
        Refusal{"DateBefore1980",
                [](PublishRefusalTest& t, ReleaseRequest&) {
                    // A last-write time before the DOS range cannot be carried in the list.
                    t.WriteProgram("old.exe", "z", {1975, 1, 1, 0, 0, 0});
                },
                "1980 to 2107"},
        Refusal{"KeyReadableByOthers",
                [](PublishRefusalTest& t, ReleaseRequest&) {
                    // Others being able to read the key is enough to refuse, before anything is
                    // written.
                    fs::permissions(t.keys_.privateKeyPath, fs::perms::others_read,
                                    fs::perm_options::add);
                },
                "readable by its owner only"},
        Refusal{"KeyInTheProgramFolder",
                [](PublishRefusalTest& t, ReleaseRequest& r) {
                    // The key file would be published as a program file, so MakeRelease refuses.
                    fs::copy_file(t.keys_.privateKeyPath, t.from_ / "release.key");
                    r.keyFile = t.from_ / "release.key";
                },
                "never published"},
        Refusal{"ReleaseInsideTheProgramFolder",
                [](PublishRefusalTest& t, ReleaseRequest& r) { r.from = t.to_ / ".."; },
                "must be apart"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velt::release
