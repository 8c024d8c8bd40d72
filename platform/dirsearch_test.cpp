/*
 * Tests FindFiles against a drive C: built by the fixture. It checks which entries come back,
 * their attributes, sizes and DOS times, and the empty result for folders that cannot be searched.
 * MakeHidden hides by name on Linux and by attribute on Windows, so the same expectations hold on
 * both.
 */
#include "platform/dirsearch.h"

#include "platform/datetime.h"
#include "platform/drive_root_fixture.h"

#include <algorithm>
#include <map>

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace velt::platform {
namespace {

namespace fs = std::filesystem;

using DirSearchTest = DriveRootTest;

// Hidden on Linux by its name (it begins with "."); on Windows by its attribute.
void MakeHidden([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    // Reads the current attributes and adds the hidden bit, so the other bits are kept.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), ::GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_HIDDEN));
#endif
}

std::map<std::string, SearchRec> ByName(const std::vector<SearchRec>& found) {
    std::map<std::string, SearchRec> map;
    for (const SearchRec& rec : found) {
        // emplace returns false for a second entry of the same name, failing the test.
        EXPECT_TRUE(map.emplace(rec.name, rec).second) << "reported twice: " << rec.name;
    }
    return map;
}

TEST_F(DirSearchTest, ReportsFilesAndFoldersButNotHiddenOnes) {
    MakeFile("Kelm/bin/au/VeltAuct.exe", "12345");
    MakeFile("Kelm/bin/au/Empty.txt", "");
    MakeHidden(MakeFile("Kelm/bin/au/.hidden", "secret"));
    MakeFile("Kelm/bin/au/.cache/inside.txt", "abc");
    MakeHidden(root_ / "Kelm/bin/au/.cache");
    MakeFolder("Kelm/bin/au/Sub");
    fs::path readOnly = MakeFile("Kelm/bin/au/ReadOnly.dat", "ro");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    MakeFile("Kelm/bin/au/\xEA\xB8\xB0\xEB\xB3\xB8.txt", "k");  // 기본.txt

    // The path is written in capitals while the folders were made as Kelm/bin/au, and the test
    // expects the folder to be found.
    std::vector<SearchRec> found = FindFiles("C:\\KELM\\BIN\\AU");
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0].name, ".");  // first, as Windows reports them
    EXPECT_EQ(found[1].name, "..");

    std::map<std::string, SearchRec> byName = ByName(found);
    std::vector<std::string> names;
    for (const auto& [name, rec] : byName) names.push_back(name);
    // std::string compares bytes as unsigned, so the CP949 name with its high bytes sorts last.
    // .hidden and .cache must be absent.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Empty.txt", "ReadOnly.dat", "Sub", "VeltAuct.exe",
                                               "\xB1\xE2\xBA\xBB.txt"}));

    struct Expected {
        const char* name;
        int attr;
        uint64_t size;
    };
    const Expected expected[] = {
        {".", faDirectory, 0},
        {"..", faDirectory, 0},
        {"Sub", faDirectory, 0},
        {"VeltAuct.exe", faArchive, 5},
        {"Empty.txt", faArchive, 0},
        {"ReadOnly.dat", faArchive | faReadOnly, 2},
        {"\xB1\xE2\xBA\xBB.txt", faArchive, 1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        // operator[] inserts a default record for a missing name, so an absent entry shows up as
        // an attribute mismatch.
        EXPECT_EQ(byName[e.name].attr, e.attr);
        EXPECT_EQ(byName[e.name].size, e.size);
    }
}

TEST_F(DirSearchTest, ReportsTheLastWriteTimeAsALocalDosDateTime) {
    fs::path file = MakeFile("Kelm/odd.bin", "data");
    if (!IsSeoulTime()) GTEST_SKIP() << "local time is not Seoul's";
    ASSERT_TRUE(SetLastWriteTime(file, 1227748531));  // 2008-11-27 10:15:31 in Seoul

    std::map<std::string, SearchRec> byName = ByName(FindFiles("C:\\Kelm"));
    ASSERT_EQ(byName.count("odd.bin"), 1u);
    // The odd second 31 is rounded down to 30.
    EXPECT_EQ(DateTimeToText(DosToDateTime(byName["odd.bin"].time)), "2008-11-27 10:15:30");
}

TEST_F(DirSearchTest, FolderThatCannotBeSearchedGivesNothing) {
    MakeFile("Kelm/file.txt");
    EXPECT_TRUE(FindFiles("C:\\Missing").empty());
    // A file, a path above the drive root and another drive letter all give an empty list as well.
    EXPECT_TRUE(FindFiles("C:\\Kelm\\file.txt").empty());
    EXPECT_TRUE(FindFiles("C:\\..").empty());
    EXPECT_TRUE(FindFiles("D:\\Kelm").empty());
}

}  // namespace
}  // namespace velt::platform
