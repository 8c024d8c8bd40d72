/*
 * Tests loading the launcher's settings and saving the last release on a test drive whose root
 * stands for drive C:. Each test writes the settings or state file as raw CRLF text, then calls
 * LoadLauncherSettings or SaveLastRelease and checks the fields or the file bytes. Loading reads
 * the files afresh each time, so a case can rewrite a file and load again within the same test.
 */
#include "app/launcher_settings.h"

#include <gtest/gtest.h>

#include "app/ini_file.h"
#include "app/test_drive.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;

class LauncherSettingsTest : public testing::DriveTest {
protected:
    // These place kLauncherSettingsFile and kLauncherStateFile under the test drive's root.
    fs::path SettingsFile() { return Root() / "Kelm" / "bin" / "VeltControl.ini"; }
    fs::path StateFile() { return Root() / "Kelm" / "bin" / "VeltControl.state"; }
};

TEST_F(LauncherSettingsTest, MissingFileGivesTheDefaults) {
    LauncherSettings s = LoadLauncherSettings();
    for (const char* profile : {"1", "2", "3"}) EXPECT_EQ(s.HostOfProfile(profile), "127.0.0.1");
    EXPECT_EQ(s.special1, "");
    EXPECT_EQ(s.special2, "");
    for (const WorkstationRow& row : s.workstations) EXPECT_EQ(row.address, "");
    EXPECT_EQ(s.publicKey, "");
    EXPECT_FALSE(s.allowUnsigned);
    EXPECT_EQ(s.lastRelease, 0u);
    // Only the texts "1", "2" and "3" name a profile, so "4" and the empty text throw even though
    // every host holds the default.
    EXPECT_THROW(s.HostOfProfile("4"), std::invalid_argument);
    EXPECT_THROW(s.HostOfProfile(""), std::invalid_argument);
}

TEST_F(LauncherSettingsTest, ReadsEverySection) {
    // The section written as [HOSTS] and the key Profile3 are still read, and blanks around values
    // and row fields are trimmed. row9 has three fields and row10 has five, so both parse to empty
    // rows.
    WriteFile(SettingsFile(),
              "[HOSTS]\r\nprofile1=10.0.0.1\r\nprofile2=\r\nProfile3= 10.0.0.3 \r\n"
              "[admission]\r\nspecial1=192.168.1.50\r\n"
              "[workstations]\r\nrow1=HQ,12345678,Kim,10.1.1.1\r\n"
              "row8= Lab , DEVELOPER , Lee , 10.1.1.8 \r\n"
              "row9=too,few,fields\r\nrow10=one,too,many,fields,10.1.1.10\r\n"
              "[security]\r\npublic_key=ab12\r\nallow_unsigned=1\r\nlast_release=42\r\n");
    LauncherSettings s = LoadLauncherSettings();
    EXPECT_EQ(s.HostOfProfile("1"), "10.0.0.1");
    EXPECT_EQ(s.HostOfProfile("2"), "127.0.0.1") << "an empty host is the default";
    EXPECT_EQ(s.HostOfProfile("3"), "10.0.0.3");
    EXPECT_EQ(s.special1, "192.168.1.50");
    EXPECT_EQ(s.special2, "");
    EXPECT_EQ(s.workstations[0].organisation, "HQ");
    EXPECT_EQ(s.workstations[0].employeeNumber, "12345678");
    EXPECT_EQ(s.workstations[0].name, "Kim");
    EXPECT_EQ(s.workstations[0].address, "10.1.1.1");
    EXPECT_EQ(s.workstations[7].employeeNumber, "DEVELOPER");
    EXPECT_EQ(s.workstations[7].address, "10.1.1.8");
    EXPECT_EQ(s.workstations[8].address, "") << "a row of three fields matches nothing";
    EXPECT_EQ(s.workstations[9].address, "") << "a row of five fields matches nothing";
    EXPECT_EQ(s.publicKey, "ab12");
    EXPECT_TRUE(s.allowUnsigned);
    EXPECT_EQ(s.lastRelease, 42u);
}

// Only the exact text 1 allows unsigned files. last_release must be a whole number that fits in 64
// bits, so -1, 12abc and a 23-digit number give 0, while 18446744073709551615 is kept as
// UINT64_MAX.
TEST_F(LauncherSettingsTest, OnlyExactValuesCount) {
    struct {
        const char* allowUnsigned;
        const char* lastRelease;
        bool allowed;
        uint64_t release;
    } const cases[] = {
        {"yes", "-1", false, 0}, {"0", "12abc", false, 0},
        {"11", "99999999999999999999999", false, 0}, {"1", "18446744073709551615", true, UINT64_MAX},
    };
    for (const auto& c : cases) {
        WriteFile(SettingsFile(), std::string("[security]\r\nallow_unsigned=") + c.allowUnsigned +
                                      "\r\nlast_release=" + c.lastRelease + "\r\n");
        LauncherSettings s = LoadLauncherSettings();
        EXPECT_EQ(s.allowUnsigned, c.allowed) << c.allowUnsigned;
        EXPECT_EQ(s.lastRelease, c.release) << c.lastRelease;
    }
}

TEST_F(LauncherSettingsTest, TheLastReleaseIsSavedInTheStateFileAndTheSettingsFileIsLeftAlone) {
    const std::string before = "[hosts]\r\nprofile1=10.0.0.1\r\n[security]\r\nlast_release=3\r\n";
    WriteFile(SettingsFile(), before);
    SaveLastRelease(17);
    // The save leaves the settings file byte for byte as it was, and the state file holds only its
    // [security] section. The load then takes 17, the higher of 3 and 17.
    EXPECT_EQ(ReadFile(SettingsFile()), before);
    EXPECT_EQ(ReadFile(StateFile()), "[security]\r\nlast_release=17\r\n");
    EXPECT_EQ(LoadLauncherSettings().lastRelease, 17u);
    EXPECT_EQ(LoadLauncherSettings().HostOfProfile("1"), "10.0.0.1");

    // A settings file that cannot be written (here a folder in its place; an
    // administrator's read-only or immutable file alike) does not stop the guard.
    fs::remove(SettingsFile());
    // With a folder where the settings file was, the save still succeeds and the load still finds
    // 18 in the state file.
    fs::create_directory(SettingsFile());
    SaveLastRelease(18);
    EXPECT_EQ(LoadLauncherSettings().lastRelease, 18u);
}

TEST_F(LauncherSettingsTest, TheHigherOfTheStateFileAndTheSettingsFileCounts) {
    struct Case {
        const char* inSettings;
        const char* inState;
        uint64_t release;
    } const cases[] = {
        {"5", nullptr, 5},  // kept by an earlier version, no state file yet
        {nullptr, "5", 5},
        {"5", "9", 9},
        {"9", "5", 9},  // an older state file does not lower the guard
        {"9", "x", 9},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // Both files are removed first, so that no case sees a file left by the case before it.
        fs::remove(SettingsFile());
        fs::remove(StateFile());
        if (c.inSettings) WriteFile(SettingsFile(), std::string("[security]\r\nlast_release=") + c.inSettings + "\r\n");
        if (c.inState) WriteFile(StateFile(), std::string("[security]\r\nlast_release=") + c.inState + "\r\n");
        EXPECT_EQ(LoadLauncherSettings().lastRelease, c.release)
            << (c.inSettings ? c.inSettings : "-") << " / " << (c.inState ? c.inState : "-");
    }
}

TEST_F(LauncherSettingsTest, SavingWithoutTheFolderFails) {
    // The fixture's drive has no Kelm\bin folder here, so the save throws IniWriteError.
    EXPECT_THROW(SaveLastRelease(1), IniWriteError);
}

}  // namespace
}  // namespace velt::app
