// How the launcher program starts, whatever its window: the command line (none of its
// own; --help and --version answer without a window), the environment settings of the
// window (VELT_UNATTENDED, VELT_SNAPSHOT), and the one-launcher-per-drive lock.
// Header only: the Qt program and the Windows program each include it in their main.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher_controller.h"
#include "app/window_log.h"
#include "platform/drive_lock.h"
#include "platform/winpath.h"

namespace velt::app {

// What the window takes from its surroundings: the controller's options, and where
// a picture of the window is saved as it closes (empty: none).
struct WindowOptions : ControllerOptions {
    std::string snapshotPath;
};

// VELT_UNATTENDED=1 and VELT_SNAPSHOT=FILE.
inline WindowOptions WindowOptionsFromEnvironment() {
    WindowOptions options;
    const char* unattended = std::getenv("VELT_UNATTENDED");
    options.unattended = unattended && std::string_view(unattended) == "1";
    if (const char* snapshot = std::getenv("VELT_SNAPSHOT")) options.snapshotPath = snapshot;
    return options;
}

// The exit status of a launcher that found another one running on its drive.
constexpr int kAnotherLauncherRuns = 4;

// Answers --help, --version and anything else on the command line; nothing when the
// command line is empty and the launcher runs. driveNote says where drive C: is.
inline std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view version,
                                            std::string_view driveNote) {
    if (argc <= 1) return std::nullopt;
    const std::string usage = "usage: VeltControl\n"
                              "       VeltControl --help | --version\n"
                              "\n"
                              "Brings the suite's programs in C:\\Kelm\\bin\\au up to date from the update server\n"
                              "and starts them. " +
                              std::string(driveNote) + "\nSee VeltControl(1).\n";
    const std::string_view arg = argv[1];
    if (argc == 2 && (arg == "--help" || arg == "-h")) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (argc == 2 && arg == "--version") {
        std::printf("VeltControl %.*s\n", static_cast<int>(version.size()), version.data());
        return 0;
    }
    std::fprintf(stderr, "VeltControl: unknown argument %s\n\n%s", argv[1], usage.c_str());
    return 2;
}

// One launcher per drive C:. The lock is held for the whole run and released by the
// system when the launcher ends, however it ends. A second launcher on the same drive
// touches nothing: not the settings files, not the install folder, where the first
// one's temporary files are its own. Returns the exit status when this launcher must
// end at once.
inline std::optional<int> TakeLauncherLock(std::optional<velt::platform::DriveLock>& lock) {
    // The drive is where VELT_ROOT named it at start, before the run changes into the
    // install folder.
    velt::platform::FixDriveRootOnce();
    try {
        lock = velt::platform::DriveLock::TryAcquire("C:\\VeltControl.lock");
    } catch (const std::exception& e) {
        LogWindowLine(std::string("launcher: cannot take the launcher lock: ") + e.what());
        return 1;
    }
    if (!lock) {
        LogWindowLine("launcher: another launcher is running on this drive C: (" +
                      velt::platform::DriveRoot().string() + "); this one ends and does nothing");
        return kAnotherLauncherRuns;
    }
    return std::nullopt;
}

}  // namespace velt::app
