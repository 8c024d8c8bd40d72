// A second process for the drive lock test where no fork is at hand:
//   velt_platform_lock_probe try  PATH   writes "y" when it could take the lock, else "n"
//   velt_platform_lock_probe hold PATH   the same, and when it took it, keeps it until
//                                        it is killed (or a minute has passed)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/drive_lock.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::optional<velt::platform::DriveLock> lock = velt::platform::DriveLock::TryAcquire(argv[2]);
    std::fputs(lock ? "y" : "n", stdout);
    std::fflush(stdout);
    if (lock && std::strcmp(argv[1], "hold") == 0) std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
