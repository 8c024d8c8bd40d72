// velt-console-launcher: the launcher's run without a window, for a console and for
// tests. It reads what VeltControl reads (the settings files on drive C:, VELT_ROOT,
// VELT_UNATTENDED) and exits with VeltControl's exit statuses.
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/console_view.h"
#include "app/launcher_controller.h"
#include "app/window_log.h"
#include "platform/drive_lock.h"
#include "platform/winpath.h"

namespace {

constexpr char kLauncherLock[] = "C:\\VeltControl.lock";
constexpr int kAnotherLauncherRuns = 4;

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        velt::app::LogWindowLine("usage: velt-console-launcher (no arguments; see VeltControl(1))");
        return 2;
    }
    velt::platform::FixDriveRootOnce();
    // One launcher per drive, whichever view it has.
    std::optional<velt::platform::DriveLock> launcherLock;
    try {
        launcherLock = velt::platform::DriveLock::TryAcquire(kLauncherLock);
    } catch (const std::exception& e) {
        velt::app::LogWindowLine(std::string("launcher: cannot take the launcher lock: ") + e.what());
        return 1;
    }
    if (!launcherLock) {
        velt::app::LogWindowLine("launcher: another launcher is running on this drive C:; this one ends and does nothing");
        return kAnotherLauncherRuns;
    }

    const char* unattendedSetting = std::getenv("VELT_UNATTENDED");
    const bool unattended = unattendedSetting && std::string_view(unattendedSetting) == "1";
    velt::app::ControllerOptions options;
    options.unattended = unattended;
    velt::app::ConsoleView view;
    velt::app::LauncherController controller(view, nullptr, nullptr, std::move(options));
    view.SetController(controller);
    controller.FormCreate();
    if (unattended && controller.ExitStatus() != 0) return 1;
    if (!view.Run()) {
        velt::app::LogWindowLine("launcher: the run waits for a click on the connect button, which a console cannot give");
        return controller.ExitStatus() != 0 ? controller.ExitStatus() : 1;
    }
    return controller.ExitStatus();
}
