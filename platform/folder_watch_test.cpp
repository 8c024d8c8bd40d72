#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "platform/temp_drive.h"

namespace velt::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Every kind of change a publisher makes shows once, at the next ask; asking again
// with nothing new says unchanged.
TEST(FolderWatchTest, EachChangeShowsOnceAtTheNextAsk) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"new file", [](const fs::path& f) { std::ofstream(f / "new") << "x"; }},
        {"written in place", [](const fs::path& f) { std::ofstream(f / "release.grid", std::ios::app) << "y"; }},
        {"renamed in", [](const fs::path& f) { fs::rename(f / "staged", f / "release.sig"); }},
        {"removed", [](const fs::path& f) { fs::remove(f / "release.grid"); }},
        {"attributes", [](const fs::path& f) { ::chmod((f / "release.grid").c_str(), 0600); }},
        {"time set", [](const fs::path& f) { fs::last_write_time(f / "release.grid", fs::file_time_type{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder("velt-watch");
        folder.Write("release.grid", "list");
        folder.Write("staged", "signature");
        FolderWatch watch(folder.path());
        ASSERT_TRUE(watch.Works());
        EXPECT_FALSE(watch.ChangedSinceLastAsked());
        c.change(folder.path());
        EXPECT_TRUE(watch.ChangedSinceLastAsked());
        EXPECT_FALSE(watch.ChangedSinceLastAsked());
        // Reading a file is no change.
        std::ifstream(folder.path() / "staged").get();
        EXPECT_FALSE(watch.ChangedSinceLastAsked());
    }
}

// A folder renamed away and another put under its name: the change shows, and the
// watch follows the name. A folder reached through a link that could be pointed
// elsewhere, or one that is not there: the reader is told to look every time, until
// the folder appears.
TEST(FolderWatchTest, FollowsTheFolderUnderItsNameOrLooksEveryTime) {
    TempFolder base("velt-watch");
    const fs::path release = base.MakeFolder("release");
    FolderWatch renamed(release);
    ASSERT_TRUE(renamed.Works());
    fs::rename(release, base.path() / "old");
    fs::create_directory(release);
    EXPECT_TRUE(renamed.ChangedSinceLastAsked());
    EXPECT_FALSE(renamed.ChangedSinceLastAsked());
    std::ofstream(base.path() / "old" / "unseen") << "x";
    EXPECT_FALSE(renamed.ChangedSinceLastAsked());
    std::ofstream(release / "seen") << "x";
    EXPECT_TRUE(renamed.ChangedSinceLastAsked());

    fs::create_directory_symlink(release, base.path() / "current");
    FolderWatch linked(base.path() / "current");
    EXPECT_FALSE(linked.Works());
    EXPECT_TRUE(linked.ChangedSinceLastAsked());
    EXPECT_TRUE(linked.ChangedSinceLastAsked());

    FolderWatch later(base.path() / "later");
    EXPECT_TRUE(later.ChangedSinceLastAsked());
    fs::create_directory(base.path() / "later");
    EXPECT_TRUE(later.ChangedSinceLastAsked());
    EXPECT_FALSE(later.ChangedSinceLastAsked());
}

}  // namespace
}  // namespace velt::platform
