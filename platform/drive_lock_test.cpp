#include "platform/drive_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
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
    // The holder says through a pipe when it has the lock, so a slow start on a busy
    // machine is waited for, not taken for a free lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        std::optional<DriveLock> lock = DriveLock::TryAcquire(kLock);
        const char taken = lock ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    while (::read(ready[0], &taken, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (taken != 'y') {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        FAIL() << "the holder could not take the lock";
    }
    EXPECT_FALSE(FreeForAnotherProcess());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(FreeForAnotherProcess());
}

}  // namespace
}  // namespace velt::platform
