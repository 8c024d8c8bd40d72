// VeltControl.exe: the launcher and updater as a native Windows program. No command
// line; everything it needs comes from the settings files on drive C: and from
// VELT_ROOT, VELT_UNATTENDED and VELT_SNAPSHOT in the environment. The log goes to
// standard error and to C:\Kelm\log\VeltControl.log, as on Linux.
#include <windows.h>

#include <optional>

#include "app/launcher_start.h"
#include "app/run_log.h"
#include "win32ui/launcher_window.h"

int main(int argc, char** argv) {
    if (auto answered = velt::app::AnswerCommandLine(argc, argv, VELT_VERSION,
                                                     "Drive C: is the real one, or the folder VELT_ROOT names."))
        return *answered;
    std::optional<velt::platform::DriveLock> launcherLock;
    if (auto status = velt::app::TakeLauncherLock(launcherLock)) return *status;
    // The run's log also goes to a file on the drive, to be read after the run.
    velt::app::OpenRunLogFile();

    const velt::app::WindowOptions options = velt::app::WindowOptionsFromEnvironment();
    velt::win32ui::LauncherWindow window(options);
    // Unattended, a window that could not even be made has nothing to wait for.
    if (options.unattended && window.ExitStatus() != 0) return 1;
    window.Show();
    return window.Run();
}
