#include "app/workstation_layout.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/ini_file.h"
#include "app/launcher_settings.h"
#include "app/test_drive.h"
#include "app/workstation_args.h"
#include "platform/temp_drive.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;
using testing::DriveTest;

using WorkstationLayoutTest = DriveTest;

const std::string kKey(64, 'a');

WorkstationLayout Layout() {
    return ParseWorkstationArgs({"--office", "5512", "--host", "10.1.2.3", "--host3", "10.9.9.9",
                                 "--profile", "2", "--public-key", kKey, "--special1", "10.1.0.7",
                                 "--workstation", "본사,DEVELOPER,홍길동,10.1.0.8"})
        .layout;
}

TEST_F(WorkstationLayoutTest, LaysOutWhatTheLauncherReads) {
    EXPECT_NE(MissingLayoutText(), "");
    const std::vector<std::string> files = LayOutWorkstation(Layout(), false);
    EXPECT_EQ(files, (std::vector<std::string>{"C:\\Kelm\\bin\\kelm_ini.ini", "C:\\Kelm\\bin\\au\\ux.ini",
                                               "C:\\Kelm\\bin\\VeltControl.ini"}));
    EXPECT_EQ(MissingLayoutText(), "");
    EXPECT_TRUE(fs::is_directory(Root() / "Kelm" / "log"));

    // Code page 949 and CR LF, as the suite writes them.
    EXPECT_EQ(ReadFile(Root() / "Kelm" / "bin" / "au" / "ux.ini"),
              "[\xB1\xE2\xBA\xBB\xC1\xA4\xBA\xB8]\r\nuser_samuso_cd=5512\r\n");
    EXPECT_EQ(ReadFile(Root() / "Kelm" / "bin" / "kelm_ini.ini"), "[user_info]\r\nconnect_inf=2\r\n");

    // The launcher's own reader finds every value.
    const LauncherSettings settings = LoadLauncherSettings();
    EXPECT_EQ(settings.hosts[0], "10.1.2.3");
    EXPECT_EQ(settings.hosts[1], "10.1.2.3");
    EXPECT_EQ(settings.hosts[2], "10.9.9.9");
    EXPECT_EQ(settings.publicKey, kKey);
    EXPECT_FALSE(settings.allowUnsigned);
    EXPECT_EQ(settings.special1, "10.1.0.7");
    EXPECT_EQ(settings.special2, "");
    EXPECT_EQ(settings.workstations[0].organisation, "\xBA\xBB\xBB\xE7");  // 본사 in CP949
    EXPECT_EQ(settings.workstations[0].name, "\xC8\xAB\xB1\xE6\xB5\xBF");  // 홍길동
    EXPECT_EQ(settings.workstations[0].address, "10.1.0.8");
    EXPECT_EQ(settings.workstations[1].address, "");
}

TEST_F(WorkstationLayoutTest, RefusesExistingFilesUnlessForced) {
    LayOutWorkstation(Layout(), false);
    SaveLastRelease(7);  // the launcher's own record must survive a new layout
    const fs::path settingsFile = Root() / "Kelm" / "bin" / "VeltControl.ini";
    const std::string before = ReadFile(settingsFile);

    WorkstationLayout changed = Layout();
    changed.officeCode = "6000";
    changed.hosts[0] = "10.4.4.4";
    try {
        LayOutWorkstation(changed, false);
        ADD_FAILURE() << "an existing layout was overwritten";
    } catch (const LayoutError& e) {
        EXPECT_NE(std::string(e.what()).find("C:\\Kelm\\bin\\VeltControl.ini ("), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(settingsFile), before);

    LayOutWorkstation(changed, true);
    EXPECT_EQ(ReadIniString("ux.ini", "\xB1\xE2\xBA\xBB\xC1\xA4\xBA\xB8", "user_samuso_cd", ""), "6000");
    const LauncherSettings settings = LoadLauncherSettings();
    EXPECT_EQ(settings.hosts[0], "10.4.4.4");
    EXPECT_EQ(settings.lastRelease, 7u);
}

TEST(WorkstationArgsTest, RefusesWhatCannotMakeAWorkingLayout) {
    const velt::platform::testing::TempFolder folder("velt-wsargs");
    const std::string pubFile = folder.Write("release.pub", std::string(kKey) + "\n").string();
    const std::string keyFile =
        folder.Write("release.key", "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEI\n-----END PRIVATE KEY-----\n")
            .string();

    EXPECT_EQ(ParseWorkstationArgs({"--office=1", "--public-key", pubFile}).layout.publicKey, kKey);
    EXPECT_TRUE(ParseWorkstationArgs({"--office=1", "--allow-unsigned"}).layout.allowUnsigned);
    EXPECT_TRUE(ParseWorkstationArgs({"--help"}).help);

    const struct {
        std::vector<std::string> args;
        const char* error;  // a part of the text
    } cases[] = {
        {{"--host", "10.0.0.1", "--public-key", kKey}, "--office is missing"},
        {{"--office", "55x2", "--public-key", kKey}, "--office must be a whole number"},
        {{"--office", "1"}, "--public-key is missing"},
        {{"--office", "1", "--public-key", "abc"}, "neither 64 hexadecimal characters nor a readable file"},
        {{"--office", "1", "--public-key", keyFile}, "is a private key"},
        {{"--office", "1", "--allow-unsigned", "--profile", "4"}, "--profile must be 1, 2 or 3"},
        {{"--office", "1", "--allow-unsigned", "--workstation", "a,b,c"}, "four fields"},
        {{"--office", "1", "--office", "2", "--allow-unsigned"}, "--office given twice"},
        {{"--office", "1", "--allow-unsigned", "--frobnicate"}, "unknown argument: --frobnicate"},
        {{"--office"}, "--office needs a value"},
        {{"--office=1", "--force=yes"}, "--force takes no value"},
    };
    for (const auto& c : cases) {
        try {
            ParseWorkstationArgs(c.args);
            ADD_FAILURE() << c.error << ": accepted";
        } catch (const WorkstationUsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace velt::app
