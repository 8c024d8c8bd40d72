/*
 * Tests reading DRIVE_C. DriveFromConfigText is run over cases covering comments, blanks, quotes,
 * CR line ends, repeated keys, relative and empty values and near-miss key names.
 * DriveFromConfigFile is tested with its file absent and then written.
 */
#include "platform/drive_config.h"

#include <gtest/gtest.h>

#include "platform/temp_drive.h"

namespace velt::platform {
namespace {

TEST(DriveConfig, DriveFromTheSettingText) {
    struct Case {
        const char* text;
        const char* drive;  // nullptr: none
    };
    const Case cases[] = {
        {"DRIVE_C=/var/lib/veltcontrol/C\n", "/var/lib/veltcontrol/C"},
        {"# the shared drive\n  DRIVE_C = \"/srv/velt/C/\"\r\n", "/srv/velt/C/"},
        {"DRIVE_C=/a\nDRIVE_C=/b\n", "/b"},                 // the last line wins
        {"DRIVE_C=/a\nDRIVE_C=relative/C\n", nullptr},      // ... also when it is unusable
        {"DRIVE_C=\n", nullptr},
        {"#DRIVE_C=/commented\n", nullptr},
        {"DRIVE_CX=/other\nXDRIVE_C=/other\n", nullptr},
        {"DRIVE_C=/no/line/end", "/no/line/end"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::filesystem::path> drive = DriveFromConfigText(c.text);
        if (c.drive) {
            ASSERT_TRUE(drive.has_value());
            EXPECT_EQ(*drive, std::filesystem::path(c.drive));
        } else {
            // The streamed *drive is evaluated only when the expectation fails, that is when a
            // drive is present.
            EXPECT_FALSE(drive.has_value()) << *drive;
        }
    }
}

TEST(DriveConfig, MissingFileGivesNoDrive) {
    const testing::TempFolder folder("velt-driveconf");
    const std::filesystem::path file = folder.path() / "veltcontrol.conf";
    EXPECT_FALSE(DriveFromConfigFile(file).has_value());
    // The same path is checked again after writing, so only the file's existence differs.
    folder.Write("veltcontrol.conf", "DRIVE_C=/var/lib/veltcontrol/C\n");
    EXPECT_EQ(DriveFromConfigFile(file), std::filesystem::path("/var/lib/veltcontrol/C"));
}

}  // namespace
}  // namespace velt::platform
