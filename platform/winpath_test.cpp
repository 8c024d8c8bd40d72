/*
 * Tests the Windows-form path layer against a drive root that the DriveRootTest fixture provides
 * as root_, with entries laid out through MakeFile and MakeFolder. The cases cover case-blind
 * matching of existing components, resolution of "." and ".." against the current directory,
 * refusal of paths that leave drive C: or hold forbidden bytes, CP949 names stored as UTF-8, and
 * the real current directory following SetCurrentDirectory. The helpers compare per platform,
 * because Linux returns the stored spelling and Windows the given one.
 */
#include "platform/winpath.h"

#include "platform/drive_root_fixture.h"

#include <fstream>
#include <iterator>

namespace velt::platform {
namespace {

namespace fs = std::filesystem;

using WinPathTest = DriveRootTest;

// Linux finds the stored spelling of each existing component itself; Windows keeps the
// spelling given and its file system matches it without regard to case.
void ExpectNamesEntry(const fs::path& mapped, const fs::path& expected) {
#ifdef _WIN32
    // On Windows HostPath keeps the spelling given, so both paths are normalized and their ASCII
    // letters upper-cased before comparing; otherwise "C:\KELM" would not equal "Kelm".
    auto upper = [](const fs::path& path) {
        std::wstring text = path.lexically_normal().wstring();
        for (wchar_t& c : text) {
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        }
        return text;
    };
    EXPECT_EQ(upper(mapped), upper(expected)) << mapped << " for " << expected;
#else
    EXPECT_EQ(mapped, expected);
#endif
}

// The process's real current directory is the folder.
void ExpectCurrentFolder(const fs::path& folder) {
#ifdef _WIN32
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder)) << fs::current_path();
#else
    // fs::current_path reports the folder with symbolic links resolved, so the expected folder is
    // made canonical too; the folder must exist.
    EXPECT_EQ(fs::current_path(), fs::canonical(folder));
#endif
}

// A missing file leaves the stream failed and gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(WinPathTest, MapsComponentsWithoutRegardToCase) {
    MakeFile("Kelm/bin/au/tmax.env");
    // The relative cases below resolve against this current directory, which is set with a
    // spelling in other letter case than the stored "Kelm/bin".
    SetCurrentDirectory("C:\\KELM\\BIN");

    struct Case {
        const char* windows;
        const char* host;  // below the root; "" is the root itself
    };
    // For "C:AU", the drive is taken off and no separator follows, so AbsoluteComponents starts
    // from KELM\BIN and appends AU, and the scan then finds Kelm, bin and au.
    const Case cases[] = {
        {"C:\\Kelm\\bin\\au", "Kelm/bin/au"},
        {"C:\\KELM\\bin\\au", "Kelm/bin/au"},
        {"C:\\KELM\\BIN\\AU", "Kelm/bin/au"},
        {"c:/kelm/BIN/au/TMAX.ENV", "Kelm/bin/au/tmax.env"},
        {"C:\\KELM\\bin\\au\\Tmax.env", "Kelm/bin/au/tmax.env"},
        {"\\kelm\\bin\\", "Kelm/bin"},
        {"C:\\", ""},
        {"C:\\Kelm\\..\\KELM\\.\\bin\\\\au", "Kelm/bin/au"},
        // Missing components keep the spelling given, below the existing ones.
        {"C:\\kelm\\BIN\\New\\Sub.txt", "Kelm/bin/New/Sub.txt"},
        // Relative to the current directory "C:\KELM\BIN".
        {"au\\tmax.env", "Kelm/bin/au/tmax.env"},
        {"C:AU", "Kelm/bin/au"},
        {".\\au\\..\\..", "Kelm"},
        {"..\\..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        // An empty host stands for the root, because root_ / "" would add a trailing separator and
        // compare unequal to root_.
        ExpectNamesEntry(HostPath(c.windows), *c.host ? root_ / c.host : root_);
    }
}

TEST_F(WinPathTest, RejectsPathsOffTheDrive) {
    // The root is the current directory, so "..\outside" climbs above it.
    SetCurrentDirectory("C:\\");
    MakeFolder("Kelm");
    // The NUL case needs its explicit length of 11, since a char pointer would stop at the NUL;
    // colon and '?' fail IsForbiddenInName, and the lone lead byte fails the code page conversion
    // in HostPathOf.
    const std::string cases[] = {
        "C:\\..",
        "C:\\Kelm\\..\\..\\etc\\passwd",
        "..\\outside",
        "D:\\Kelm",
        "\\\\server\\share\\file",
        std::string("C:\\Kelm\\a\0b", 11),
        "C:\\Kelm\\file:stream",
        "C:\\Kelm\\what?",
        "C:\\Kelm\\\x8C",  // a lead byte without its trail byte
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        try {
            HostPath(path);
            ADD_FAILURE() << "mapped";
        } catch (const PathError& error) {
            // FailPath writes a NUL as backslash and zero, so only the text before it is searched
            // for; with no NUL, find gives npos and substr keeps the whole path.
            std::string shown = path.substr(0, path.find('\0'));
            EXPECT_NE(std::string(error.what()).find(shown), std::string::npos) << error.what();
        }
    }
}

TEST_F(WinPathTest, PrefersTheExactSpellingAmongCaseTwins) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder holds one entry per name, whatever its case";
#endif
    MakeFolder("Data");
    MakeFolder("DATA");
    EXPECT_EQ(HostPath("C:\\Data"), root_ / "Data");
    EXPECT_EQ(HostPath("C:\\DATA"), root_ / "DATA");
    // No entry matches exactly, so FindEntry takes the first case-blind match in directory order,
    // which can be either twin.
    fs::path either = HostPath("C:\\data");
    EXPECT_TRUE(either == root_ / "Data" || either == root_ / "DATA") << either;
}

TEST_F(WinPathTest, FileCreatedInAnotherCaseReusesTheExistingEntry) {
    MakeFile("Kelm/bin/au/tmax.env", "old");
    // HostPath returns the existing tmax.env, so truncating replaces its content instead of adding
    // a Tmax.env entry.
    std::ofstream(HostPath("C:\\KELM\\BIN\\AU\\Tmax.env"), std::ios::binary | std::ios::trunc) << "new";

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "Kelm/bin/au")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"tmax.env"});
    EXPECT_EQ(ReadAll(root_ / "Kelm/bin/au/tmax.env"), "new");
}

TEST_F(WinPathTest, KoreanNamesAreCp949OutsideAndUtf8OnTheHost) {
    MakeFile("Kelm/\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4.ini");  // 기본정보.ini
    // The upper-case CP949 name reaches the UTF-8 file, because FindEntry compares names in their
    // CP949 form, where INI and ini match.
    ExpectNamesEntry(HostPath("C:\\KELM\\\xB1\xE2\xBA\xBB\xC1\xA4\xBA\xB8.INI"),
                     root_ / Utf8Path("Kelm/\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4.ini"));
}

TEST_F(WinPathTest, CurrentDirectoryKeepsTheSpellingAndMovesTheProcess) {
    MakeFolder("Kelm/bin/au");
    EXPECT_EQ(CurrentDirectory(), "C:\\");

    // Mixed separators, "." and the trailing separator are resolved, while the letters keep the
    // case given.
    SetCurrentDirectory("c:/KELM\\BIN\\.\\AU\\");
    EXPECT_EQ(CurrentDirectory(), "C:\\KELM\\BIN\\AU");
    ExpectCurrentFolder(root_ / "Kelm/bin/au");

    // ".." drops the last component of the stored Windows form.
    SetCurrentDirectory("..");
    EXPECT_EQ(CurrentDirectory(), "C:\\KELM\\BIN");
    ExpectCurrentFolder(root_ / "Kelm/bin");
}

TEST_F(WinPathTest, FailedChangeOfDirectoryLeavesItAsItWas) {
    MakeFolder("Kelm");
    MakeFile("Kelm/file.txt");
    SetCurrentDirectory("C:\\Kelm");
    // Each of these throws before currentDirectory is assigned: the missing folder and the file
    // fail is_directory, and "C:\.." and "D:\" fail in AbsoluteComponents.
    for (const char* bad : {"C:\\Missing", "C:\\Kelm\\file.txt", "C:\\..", "D:\\"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SetCurrentDirectory(bad), PathError);
        EXPECT_EQ(CurrentDirectory(), "C:\\Kelm");
        ExpectCurrentFolder(root_ / "Kelm");
    }
}

TEST_F(WinPathTest, DriveRootIsCreatedWhenMissing) {
    fs::path fresh = root_ / "fresh" / "C";
    // Neither fresh nor its parent exists yet; DriveRoot makes both with create_directories.
    SetEnvironment("VELT_ROOT", fresh);
    EXPECT_EQ(DriveRoot(), fresh);
    EXPECT_TRUE(fs::is_directory(fresh));
}

#ifndef _WIN32
TEST_F(WinPathTest, RelativeDriveRootStaysWhereItWasAtStart) {
    const fs::path before = fs::current_path();
    fs::create_directories(root_ / "start" / "drive");
    fs::create_directories(root_ / "elsewhere");
    // From "start", the relative VELT_ROOT "drive" names start/drive once FixDriveRootOnce makes
    // it absolute.
    fs::current_path(root_ / "start");
    ::setenv("VELT_ROOT", "drive", 1);
    FixDriveRootOnce();
    // fs::absolute builds on the current path, which has its symbolic links resolved, hence the
    // canonical root_ on the expected side.
    EXPECT_EQ(std::string(std::getenv("VELT_ROOT")), (fs::canonical(root_) / "start" / "drive").string());
    fs::current_path(root_ / "elsewhere");
    EXPECT_EQ(DriveRoot(), fs::canonical(root_) / "start" / "drive");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "drive"));  // no stray folder
    FixDriveRootOnce();  // absolute now: left alone
    EXPECT_EQ(DriveRoot(), fs::canonical(root_) / "start" / "drive");
    // EXPECT failures do not return early, so this restore still runs.
    fs::current_path(before);
}
#endif

TEST_F(WinPathTest, WithoutVeltRootDriveCIsTheRealOneOnWindowsOnly) {
    UnsetEnvironment("VELT_ROOT");
#ifdef _WIN32
    EXPECT_EQ(DriveRoot(), fs::path("C:\\"));
    EXPECT_EQ(HostPath("C:\\Kelm\\bin"), fs::path("C:\\Kelm\\bin"));
#else
    // With VELT_ROOT unset, the Linux DriveRoot reads XDG_DATA_HOME only after MachineDrive gives
    // nothing, then appends velt/C.
    SetEnvironment("XDG_DATA_HOME", root_ / "data");
    EXPECT_EQ(DriveRoot(), root_ / "data/velt/C");
    UnsetEnvironment("XDG_DATA_HOME");
#endif
}

TEST(UpperAsciiTest, UpperCasesAsciiLettersOnlyAndKeepsCp949Pairs) {
    EXPECT_EQ(UpperAscii("VeltAuct.exe"), "VELTAUCT.EXE");
    // 똠 is 8C 63: its trail byte is the code of 'c' and must stay as it is.
    EXPECT_EQ(UpperAscii("a\x8C\x63z"), "A\x8C\x63Z");
    EXPECT_TRUE(SameTextAscii("tmax.env", "TMAX.ENV"));
    EXPECT_FALSE(SameTextAscii("\x8C\x63", "\x8C\x43"));  // two different syllables
    // The sizes differ, so the comparison is false before any upper-casing.
    EXPECT_FALSE(SameTextAscii("tmax.env", "tmax.env2"));
}

}  // namespace
}  // namespace velt::platform
