// velt-render-icons OUT_DIR SIZE...: writes the launcher's window icon as
// OUT_DIR/SIZExSIZE/apps/veltcontrol.png for each size, the layout of an XDG icon theme,
// so the desktop shows the same picture as the window.
#include <charconv>
#include <cstdio>
#include <string_view>

#include <QDir>
#include <QString>

#include "app/window_icon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velt-render-icons OUT_DIR SIZE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string_view text = argv[i];
        int size = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
            std::fprintf(stderr, "velt-render-icons: not an icon size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "velt-render-icons: cannot make %s\n", qPrintable(folder));
            return 1;
        }
        const QString file = folder + QStringLiteral("/veltcontrol.png");
        if (!velt::app::WindowIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "velt-render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
