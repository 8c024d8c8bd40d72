// VeltControl: the launcher and updater. No command line; everything it needs comes
// from the settings files on drive C: and from VELT_ROOT, VELT_UNATTENDED and
// VELT_SNAPSHOT in the environment.
#include <QApplication>

#include "app/window_form.h"

int main(int, char** argv) {
    // Qt is given no arguments of ours to interpret: the program reads none.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("VeltControl"));

    const velt::app::WindowOptions options = velt::app::WindowOptionsFromEnvironment();
    velt::app::TVeltControlF1 window(options);
    // Unattended, a window that could not even be made has nothing to wait for.
    if (options.unattended && window.ExitStatus() != 0) return 1;
    window.show();
    const int status = QApplication::exec();
    return status != 0 ? status : window.ExitStatus();
}
