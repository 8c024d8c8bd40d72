#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <thread>

namespace velt::platform {
namespace {

using namespace std::chrono_literals;
using Mode = FolderLock::Mode;

// Readers share the lock; the writer waits for them and holds them off while it
// holds it; a reader that cannot wait long gives up with nothing.
TEST(FolderLockTest, ReadersShareTheWriterWaitsForThem) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velt-folder-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    auto first = FolderLock::TakeWithin(folder, Mode::Shared, 0ms);
    auto second = FolderLock::TakeWithin(folder, Mode::Shared, 0ms);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(FolderLock::TakeWithin(folder, Mode::Exclusive, 50ms));

    std::atomic<bool> written{false};
    std::thread writer([&] {
        FolderLock lock = FolderLock::Take(folder, Mode::Exclusive);
        written = true;
        std::this_thread::sleep_for(100ms);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(written);
    first.reset();
    second.reset();
    while (!written) std::this_thread::yield();
    EXPECT_FALSE(FolderLock::TakeWithin(folder, Mode::Shared, 0ms));
    EXPECT_TRUE(FolderLock::TakeWithin(folder, Mode::Shared, 2s));  // once the writer is done
    writer.join();

    EXPECT_THROW(FolderLock::Take(folder / "no such folder", Mode::Shared), std::system_error);
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace velt::platform
