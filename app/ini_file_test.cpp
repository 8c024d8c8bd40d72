/*
 * Tests ReadIniString and WriteIniString on a test drive whose Root() stands for C:\. Each table
 * case empties the drive, lays out files under Root(), calls the function with a Windows-form name
 * and compares the value returned or the file's exact bytes. The encoding log is checked by
 * capturing standard error, and write failures by the IniWriteError text.
 */
#include "app/ini_file.h"

#include <gtest/gtest.h>

#include "app/test_drive.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;
using testing::DriveTest;

// CP949 bytes of the section name 기본정보.
const std::string kBasicInfo = "\xB1\xE2\xBA\xBB\xC1\xA4\xBA\xB8";

class IniFileTest : public DriveTest {};

// A hostFile of "" writes no file, so the read meets a missing file or, for the D: name, a path
// that cannot be mapped.
struct ReadCase {
    const char* what;
    const char* hostFile;  // under the drive; empty: no file at all
    std::string content;
    const char* fileName;  // as passed to ReadIniString
    std::string section;
    const char* key;
    // Every case passes "DEFAULT" as the default value, so this text marks the cases where the
    // lookup finds nothing.
    std::string expected;  // "DEFAULT" when the default must come back
};

TEST_F(IniFileTest, ReadsValuesByThePathRuleAndTheLineRules) {
    const std::string kUx = "[" + kBasicInfo + "]\r\nuser_samuso_cd=5512\r\n";
    // In the junk case, "[broken" has no closing bracket, so SectionName rejects it and it does
    // not end section s; k=found is still found there. The two "\x8C" cases differ only in the
    // ASCII letter case of the trail byte: the section must match byte for byte, not case-blind.
    const ReadCase cases[] = {
        {"Korean section, bare name in the install folder", "Kelm/bin/au/ux.ini", kUx, "ux.ini",
         kBasicInfo, "user_samuso_cd", "5512"},
        {"absolute path read exactly", "Kelm/bin/kelm_ini.ini", "[user_info]\r\nconnect_inf=2\r\n",
         "C:\\Kelm\\bin\\kelm_ini.ini", "user_info", "connect_inf", "2"},
        {"bare name does not read the current directory", "Kelm/ux.ini", kUx, "ux.ini", kBasicInfo,
         "user_samuso_cd", "DEFAULT"},
        {"relative name with a folder: relative to the current directory", "Kelm/conf/a.ini",
         "[s]\r\nk=rel\r\n", "conf\\a.ini", "s", "k", "rel"},
        {"a slash is no folder separator for the path rule", "Kelm/bin/au/sub/a.ini",
         "[s]\r\nk=sub\r\n", "sub/a.ini", "s", "k", "sub"},
        {"blanks around the value and the key", "Kelm/bin/au/ux.ini",
         "[user_info]\r\n  connect_inf \t=   3 \t \r\n", "ux.ini", "user_info", "connect_inf", "3"},
        {"blanks inside the value stay", "Kelm/bin/au/ux.ini", "[s]\nk= a  b \n", "ux.ini", "s",
         "k", "a  b"},
        {"section and key case-blind", "Kelm/bin/au/ux.ini", "[USER_Info]\r\nCONNECT_INF=2\r\n",
         "ux.ini", "user_info", "connect_inf", "2"},
        {"Korean trail byte that looks like a letter is not folded", "Kelm/bin/au/ux.ini",
         "[\x8C\x63]\r\nk=1\r\n", "ux.ini", "\x8C\x43", "k", "DEFAULT"},
        {"Korean section matched byte for byte", "Kelm/bin/au/ux.ini", "[\x8C\x63]\r\nk=1\r\n",
         "ux.ini", "\x8C\x63", "k", "1"},
        {"junk lines pass over", "Kelm/bin/au/ux.ini",
         "garbage before sections\r\n\x01\xFF\r\n[s]\r\n; a comment\r\nno equals sign\r\n=nokey\r\n"
         "[broken\r\nk=found\r\n",
         "ux.ini", "s", "k", "found"},
        {"LF line ends", "Kelm/bin/au/ux.ini", "[a]\nx=1\n[s]\nk=lf\n", "ux.ini", "s", "k", "lf"},
        {"no final line end", "Kelm/bin/au/ux.ini", "[s]\r\nk=last", "ux.ini", "s", "k", "last"},
        {"key of another section is not found", "Kelm/bin/au/ux.ini", "[s]\r\n[t]\r\nk=1\r\n",
         "ux.ini", "s", "k", "DEFAULT"},
        {"first of two keys wins", "Kelm/bin/au/ux.ini", "[s]\r\nk=1\r\nk=2\r\n", "ux.ini", "s",
         "k", "1"},
        {"empty value is a value", "Kelm/bin/au/ux.ini", "[s]\r\nk=\r\n", "ux.ini", "s", "k", ""},
        {"missing key", "Kelm/bin/au/ux.ini", "[s]\r\nother=1\r\n", "ux.ini", "s", "k", "DEFAULT"},
        {"missing section", "Kelm/bin/au/ux.ini", "[t]\r\nk=1\r\n", "ux.ini", "s", "k", "DEFAULT"},
        {"missing file", "", "", "ux.ini", "s", "k", "DEFAULT"},
        {"path on another drive", "", "", "D:\\x.ini", "s", "k", "DEFAULT"},
    };
    for (const ReadCase& c : cases) {
        // Each case starts from an empty drive, so no file or folder carries over from the case
        // before.
        EmptyDrive();
        fs::create_directories(Root() / "Kelm" / "bin" / "au");
        // With C:\Kelm as the current directory, "conf\\a.ini" and "sub/a.ini" test the relative
        // rule, and the bare "ux.ini" written to Kelm/ux.ini shows that a bare name is looked up
        // only in the install folder.
        platform::SetCurrentDirectory("C:\\Kelm");
        if (*c.hostFile) WriteFile(Root() / c.hostFile, c.content);
        EXPECT_EQ(ReadIniString(c.fileName, c.section, c.key, "DEFAULT"), c.expected) << c.what;
    }
}

struct WriteCase {
    const char* what;
    std::string before;  // "<missing>": no file
    std::string section;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(IniFileTest, WritesOneValueAndKeepsEveryOtherByte) {
    const std::string kOther = "; \xB8\xDE\xB8\xF0\r\n[" + kBasicInfo + "]\r\nuser_samuso_cd=5512\r\n";
    // Worked case: "  Connect_Inf = 1  " becomes "Connect_Inf=2", because the line is rebuilt from
    // the parsed key, dropping its indent and the blanks around "=". In the blank-line case, the
    // new key goes after a=1, the section's last non-blank line. A file without any line end gets
    // CR LF.
    const WriteCase cases[] = {
        {"new file", "<missing>", "user_info", "connect_inf", "1", "[user_info]\r\nconnect_inf=1\r\n"},
        {"replace, other lines kept", kOther + "[user_info]\r\nconnect_inf=1\r\njunk\xFF\r\n",
         "user_info", "connect_inf", "3", kOther + "[user_info]\r\nconnect_inf=3\r\njunk\xFF\r\n"},
        {"replace case-blind, the file's spelling kept", "[USER_INFO]\r\n  Connect_Inf = 1  \r\n",
         "user_info", "connect_inf", "2", "[USER_INFO]\r\nConnect_Inf=2\r\n"},
        {"Korean section", kOther, kBasicInfo, "user_samuso_cd", "5514",
         "; \xB8\xDE\xB8\xF0\r\n[" + kBasicInfo + "]\r\nuser_samuso_cd=5514\r\n"},
        {"add key after the section's last line, before the blank line",
         "[user_info]\r\na=1\r\n\r\n[next]\r\nb=2\r\n", "user_info", "connect_inf", "2",
         "[user_info]\r\na=1\r\nconnect_inf=2\r\n\r\n[next]\r\nb=2\r\n"},
        {"add section to a file without final line end", "[a]\r\nx=1", "user_info", "connect_inf",
         "2", "[a]\r\nx=1\r\n[user_info]\r\nconnect_inf=2\r\n"},
        {"LF file gets LF lines", "[a]\nx=1\n", "user_info", "connect_inf", "2",
         "[a]\nx=1\n[user_info]\nconnect_inf=2\n"},
        {"LF file, key added in the last section without line end", "[user_info]\nx=1",
         "user_info", "connect_inf", "2", "[user_info]\nx=1\nconnect_inf=2\n"},
        {"replace the last line without line end", "[user_info]\r\nconnect_inf=1", "user_info",
         "connect_inf", "2", "[user_info]\r\nconnect_inf=2"},
        {"empty file", "", "user_info", "connect_inf", "1", "[user_info]\r\nconnect_inf=1\r\n"},
    };
    const fs::path file = Root() / "Kelm" / "bin" / "kelm_ini.ini";
    for (const WriteCase& c : cases) {
        EmptyDrive();
        fs::create_directories(file.parent_path());
        if (c.before != "<missing>") WriteFile(file, c.before);
        WriteIniString("C:\\Kelm\\bin\\kelm_ini.ini", c.section, c.key, c.value);
        EXPECT_EQ(ReadFile(file), c.after) << c.what;
        // The read-back uses an upper-case path, which the test expects to reach the same file,
        // and must return exactly the value written.
        EXPECT_EQ(ReadIniString("C:\\KELM\\BIN\\KELM_INI.INI", c.section, c.key, "?"), c.value)
            << c.what;
    }
}

TEST_F(IniFileTest, Utf8FileIsReadAsUtf8AndWrittenInUtf8) {
    // What a Linux editor writes: the section 기본정보 in UTF-8, LF line ends.
    const std::string kBasicInfoUtf8 = "\xEA\xB8\xB0\xEB\xB3\xB8\xEC\xA0\x95\xEB\xB3\xB4";
    // Valid UTF-8 with non-ASCII bytes, so IniEncodingOf gives kUtf8.
    const std::string before = "; \xEC\x82\xAC\xEB\xAC\xB4\xEC\x86\x8C\n[" + kBasicInfoUtf8 +
                               "]\nuser_samuso_cd=5512\n";
    const fs::path file = InstallFolder() / "ux.ini";
    WriteFile(file, before);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadIniString("ux.ini", kBasicInfo, "user_samuso_cd", "-1"), "5512");
    EXPECT_EQ(ReadIniString("ux.ini", kBasicInfo, "user_samuso_cd", "-1"), "5512");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Two reads give one log line because LogEncoding keeps a static map from host path to the
    // encoding last logged.
    EXPECT_EQ(log, "settings: C:\\Kelm\\bin\\au\\ux.ini read as UTF-8\n");  // once, not per read

    // A Korean value goes in as UTF-8; the rest of the file keeps its bytes.
    WriteIniString("ux.ini", kBasicInfo, "user_name", "\xC8\xAB\xB1\xE6\xB5\xBF");  // 홍길동 in CP949
    // The CP949 value and names are converted to UTF-8 before SetIniValue, and the new line is
    // added after the section's last line with the file's LF end.
    EXPECT_EQ(ReadFile(file), before + "user_name=\xED\x99\x8D\xEA\xB8\xB8\xEB\x8F\x99\n");
    EXPECT_EQ(ReadIniString("ux.ini", kBasicInfo, "user_name", ""), "\xC8\xAB\xB1\xE6\xB5\xBF");

    // A file that is not valid UTF-8 is CP949, as before.
    WriteFile(file, "[" + kBasicInfo + "]\r\nuser_samuso_cd=5514\r\n");
    ::testing::internal::CaptureStderr();
    // The same path is logged again because its encoding changed; the map then records CP949.
    EXPECT_EQ(ReadIniString("ux.ini", kBasicInfo, "user_samuso_cd", "-1"), "5514");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "settings: C:\\Kelm\\bin\\au\\ux.ini read as CP949\n");
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFileAndKeepsPermissions) {
    const fs::path file = InstallFolder() / "ux.ini";
    WriteFile(file, "[s]\r\nk=1\r\n");
#ifdef _WIN32
    // A Windows file keeps its read-only attribute, its one permission.
    const fs::perms kept = fs::perms(0444);
#else
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
#endif
    fs::permissions(file, kept);
    WriteIniString("ux.ini", "s", "k", "2");
    EXPECT_EQ(fs::status(file).permissions(), kept);
    EXPECT_EQ(ReadIniString("ux.ini", "s", "k", "?"), "2");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    // Only ux.ini is in the folder, so no temporary left by the replace survived the commit.
    EXPECT_EQ(entries, 1u);
}

TEST_F(IniFileTest, WriteFailureNamesTheFullPath) {
    fs::create_directories(Root() / "Kelm");
    platform::SetCurrentDirectory("C:\\Kelm");
    struct {
        const char* fileName;
        const char* text;
    } const cases[] = {
        {"ux.ini", "Unable to write to C:\\Kelm\\bin\\au\\ux.ini"},  // no install folder
        {"C:\\Nowhere\\x.ini", "Unable to write to C:\\Nowhere\\x.ini"},
        {"conf\\x.ini", "Unable to write to C:\\Kelm\\conf\\x.ini"},  // relative to C:\Kelm
        {"D:\\x.ini", "Unable to write to D:\\x.ini"},
    };
    // Expected texts come from IniFullPath and FullWindowsPath: "ux.ini" gets the install folder,
    // and "conf\\x.ini" is completed with C:\Kelm. "D:\\x.ini" cannot be mapped to a host path, so
    // the prepared error is thrown before any file access.
    for (const auto& c : cases) {
        try {
            WriteIniString(c.fileName, "s", "k", "v");
            ADD_FAILURE() << c.fileName << ": no error";
        } catch (const IniWriteError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // A failed write does not create the missing install folder.
    EXPECT_FALSE(fs::exists(Root() / "Kelm" / "bin" / "au"));
}

TEST_F(IniFileTest, WriteRefusesTextsThatWouldAddLines) {
    const fs::path file = InstallFolder() / "ux.ini";
    const std::string before = "[s]\r\nk=1\r\n";
    WriteFile(file, before);
    struct {
        std::string section, key, value;
    } const cases[] = {
        {"s", "k", "2\r\n[evil]"}, {"s", "k", std::string("2\0x", 3)}, {"s\n", "k", "2"},
        {"s]", "k", "2"},          {"s", "k=x", "2"},                  {"s", "[k", "2"},
        {"s", "", "2"},
    };
    // CheckWritable refuses each case before the file is read, so the content stays as it was
    // before.
    for (const auto& c : cases)
        EXPECT_THROW(WriteIniString("ux.ini", c.section, c.key, c.value), std::invalid_argument)
            << c.section << "/" << c.key << "/" << c.value;
    EXPECT_EQ(ReadFile(file), before);
}

}  // namespace
}  // namespace velt::app
