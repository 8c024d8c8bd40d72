// VeltControl: the launcher and updater. No command line; everything it needs comes
// from the settings files on drive C: and from VELT_ROOT, VELT_UNATTENDED and
// VELT_SNAPSHOT in the environment.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <QApplication>

#include "app/launcher_start.h"
#include "app/run_log.h"
#include "app/window_form.h"

int main(int argc, char** argv) {
    // No command line of its own; --help and --version answer without a display.
    if (auto answered = velt::app::AnswerCommandLine(
            argc, argv, VELT_VERSION,
            "Drive C: is the folder VELT_ROOT, else DRIVE_C of\n"
            "/etc/velt/veltcontrol.conf, else ~/.local/share/velt/C. The log of the last runs is\n"
            "in C:\\Kelm\\log\\VeltControl.log (and .1.log to .4.log)."))
        return *answered;
    std::optional<velt::platform::DriveLock> launcherLock;
    if (auto status = velt::app::TakeLauncherLock(launcherLock)) return *status;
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

    // The run's log also goes to a file on the drive, to be read after the run.
    velt::app::OpenRunLogFile();
    const velt::app::WindowOptions options = velt::app::WindowOptionsFromEnvironment();
    velt::app::TVeltControlF1 window(options);
    // Unattended, a window that could not even be made has nothing to wait for.
    if (options.unattended && window.ExitStatus() != 0) return 1;
    window.show();
    const int status = QApplication::exec();
    return status != 0 ? status : window.ExitStatus();
}
