// velt-busy-assets FOLDER: writes busy-clip.avi and progressbar.bmp, the busy panel's
// pictures for the native Windows window's resources (win32ui/resources/).
#include <cstdio>

#include <QFile>
#include <QGuiApplication>

#include "controls/busy_assets.h"

namespace {

// True only when the file opened and every byte was written; a short write counts as failure.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the folder; anything else prints the usage and exits with 2.
    if (argc != 2) {
        std::fputs("usage: velt-busy-assets FOLDER\n", stderr);
        return 2;
    }
    // Qt reads the platform when the application is constructed, so setting it first lets the tool
    // run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The || stops at the first failed write, so the second file is not tried; either failure
    // exits with 1.
    if (!Write(folder + "/busy-clip.avi", velt::controls::BusyClipAvi()) ||
        !Write(folder + "/progressbar.bmp", velt::controls::ProgressBarBmp())) {
        std::fprintf(stderr, "velt-busy-assets: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
