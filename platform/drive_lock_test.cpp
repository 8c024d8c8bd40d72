#include "platform/drive_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/drive_root_fixture.h"

namespace velt::platform {
namespace {

constexpr char kLock[] = "C:\\VeltControl.lock";

#ifdef _WIN32
// Another process is the lock probe program, whose one-letter answer comes through a
// pipe: "y" when it took the lock.
class Probe {
public:
    explicit Probe(const wchar_t* mode) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!::CreatePipe(&output_, &write, &inherited, 0)) return;
        ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        std::wstring command = L"\"" + std::filesystem::path(VELT_LOCK_PROBE).wstring() + L"\" " + mode +
                               L" C:\\VeltControl.lock";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = write;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
            ::CloseHandle(info.hThread);
            process_ = info.hProcess;
        }
        ::CloseHandle(write);
    }
    ~Probe() {
        if (process_) {
            ::TerminateProcess(process_, 1);
            ::WaitForSingleObject(process_, INFINITE);
            ::CloseHandle(process_);
        }
        if (output_) ::CloseHandle(output_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Waits for its answer: whether it took the lock.
    bool TookTheLock() {
        char answer = 0;
        DWORD got = 0;
        return process_ && ::ReadFile(output_, &answer, 1, &got, nullptr) && got == 1 && answer == 'y';
    }
    // Ends it without any clean-up of its own.
    void Kill() {
        ::TerminateProcess(process_, 9);
        ::WaitForSingleObject(process_, INFINITE);
    }

private:
    HANDLE process_ = nullptr;
    HANDLE output_ = nullptr;
};

bool FreeForAnotherProcess() { return Probe(L"try").TookTheLock(); }

#else
// Whether another process can take the lock now.
bool FreeForAnotherProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(DriveLock::TryAcquire(kLock) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process that takes the lock and keeps it until it is killed. It says through a
// pipe when it has the lock, so a slow start on a busy machine is waited for, not
// taken for a free lock.
class Probe {
public:
    Probe() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        holder_ = ::fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            std::optional<DriveLock> lock = DriveLock::TryAcquire(kLock);
            const char taken = lock ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        while (::read(ready[0], &taken_, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~Probe() { Kill(); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool TookTheLock() const { return taken_ == 'y'; }
    void Kill() {
        if (holder_ <= 0) return;
        ::kill(holder_, SIGKILL);
        ::waitpid(holder_, nullptr, 0);
        holder_ = 0;
    }

private:
    pid_t holder_ = 0;
    char taken_ = 0;
};
#endif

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
#ifdef _WIN32
    Probe holder(L"hold");
#else
    Probe holder;
#endif
    ASSERT_TRUE(holder.TookTheLock()) << "the holder could not take the lock";
    EXPECT_FALSE(FreeForAnotherProcess());
    holder.Kill();
    EXPECT_TRUE(FreeForAnotherProcess());
}

}  // namespace
}  // namespace velt::platform
