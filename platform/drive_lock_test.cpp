#include "platform/drive_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drive_root_fixture.h"

namespace velt::platform {
namespace {

constexpr char kLock[] = "C:\\VeltControl.lock";

// Whether another process can take the lock now.
bool FreeForAnotherProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DriveLock::TryAcquire(kLock) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DriveRootTest, LockIsHeldWhileTheHolderLivesAndFreedAfter) {
    {
        std::optional<DriveLock> held = DriveLock::TryAcquire(kLock);
        ASSERT_TRUE(held);
        EXPECT_FALSE(FreeForAnotherProcess());
        DriveLock moved = std::move(*held);
        held.reset();
        EXPECT_FALSE(FreeForAnotherProcess());  // the moved-to object holds it
    }
    EXPECT_TRUE(FreeForAnotherProcess());

    // A holder killed without any clean-up leaves the lock free: the system ends it.
    const pid_t holder = ::fork();
    if (holder == 0) {
        std::optional<DriveLock> lock = DriveLock::TryAcquire(kLock);
        ::pause();
        ::_exit(0);
    }
    for (int i = 0; i < 200 && FreeForAnotherProcess(); ++i) ::usleep(10000);
    EXPECT_FALSE(FreeForAnotherProcess());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(FreeForAnotherProcess());
}

}  // namespace
}  // namespace velt::platform
