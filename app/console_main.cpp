// velt-console-launcher: the launcher's run without a window, for a console and for
// tests. It reads what VeltControl reads (the settings files on drive C:, VELT_ROOT,
// VELT_UNATTENDED) and exits with VeltControl's exit statuses.
#include <optional>

#include "app/console_view.h"
#include "app/launcher_start.h"
#include "app/run_log.h"

int main(int argc, char**) {
    if (argc > 1) {
        velt::app::LogWindowLine("usage: velt-console-launcher (no arguments; see VeltControl(1))");
        return 2;
    }
    // One launcher per drive, whichever view it has.
    std::optional<velt::platform::DriveLock> launcherLock;
    if (auto status = velt::app::TakeLauncherLock(launcherLock)) return *status;
    // The run's log also goes to a file on the drive, to be read after the run.
    velt::app::OpenRunLogFile();

    const velt::app::ControllerOptions options = velt::app::WindowOptionsFromEnvironment();
    const bool unattended = options.unattended;
    velt::app::ConsoleView view;
    velt::app::LauncherController controller(view, nullptr, nullptr, options);
    view.SetController(controller);
    controller.FormCreate();
    if (unattended && controller.ExitStatus() != 0) return 1;
    if (!view.Run()) {
        velt::app::LogWindowLine("launcher: the run waits for a click on the connect button, which a console cannot give");
        return controller.ExitStatus() != 0 ? controller.ExitStatus() : 1;
    }
    return controller.ExitStatus();
}
