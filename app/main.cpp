// VeltControl: the launcher and updater. No command line; everything it needs comes
// from the settings files on drive C: and from VELT_ROOT, VELT_UNATTENDED and
// VELT_SNAPSHOT in the environment.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <QApplication>

#include "app/window_form.h"
#include "app/window_log.h"
#include "platform/drive_lock.h"
#include "platform/winpath.h"

namespace {

// One launcher per drive C:. The lock is held for the whole run and released by the
// system when the launcher ends, however it ends.
constexpr char kLauncherLock[] = "C:\\VeltControl.lock";

// The exit status of a launcher that found another one running on its drive.
constexpr int kAnotherLauncherRuns = 4;

constexpr char kUsage[] =
    "usage: VeltControl\n"
    "       VeltControl --help | --version\n"
    "\n"
    "Brings the suite's programs in C:\\Kelm\\bin\\au up to date from the update server\n"
    "and starts them. Drive C: is the folder VELT_ROOT (default ~/.local/share/velt/C).\n"
    "See VeltControl(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // No command line of its own; --help and --version answer without a display.
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (argc == 2 && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc == 2 && arg == "--version") {
            std::puts("VeltControl " VELT_VERSION);
            return 0;
        }
        std::fprintf(stderr, "VeltControl: unknown argument %s\n\n%s", argv[1], kUsage);
        return 2;
    }
    // The drive is where VELT_ROOT named it at start, before the run changes into the
    // install folder.
    velt::platform::FixDriveRootOnce();
    // A second launcher on the same drive touches nothing: not the settings files,
    // not the install folder, where the first one's temporary files are its own.
    std::optional<velt::platform::DriveLock> launcherLock;
    try {
        launcherLock = velt::platform::DriveLock::TryAcquire(kLauncherLock);
    } catch (const std::exception& e) {
        velt::app::LogWindowLine(std::string("launcher: cannot take the launcher lock: ") + e.what());
        return 1;
    }
    if (!launcherLock) {
        velt::app::LogWindowLine("launcher: another launcher is running on this drive C: (" +
                                 velt::platform::DriveRoot().string() + "); this one ends and does nothing");
        return kAnotherLauncherRuns;
    }
    // Under a limit on file sizes a write past it must fail (and be cleaned up like a
    // full disk), not kill the launcher in the middle of replacing a program file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt is given no arguments of ours to interpret: the program reads none.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("VeltControl"));
    // Ties the window to veltcontrol.desktop and its icon on Wayland desktops.
    QGuiApplication::setDesktopFileName(QStringLiteral("veltcontrol"));

    const velt::app::WindowOptions options = velt::app::WindowOptionsFromEnvironment();
    velt::app::TVeltControlF1 window(options);
    // Unattended, a window that could not even be made has nothing to wait for.
    if (options.unattended && window.ExitStatus() != 0) return 1;
    window.show();
    const int status = QApplication::exec();
    return status != 0 ? status : window.ExitStatus();
}
