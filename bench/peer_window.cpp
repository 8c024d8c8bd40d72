// velt-bench-peer-window ADDR PORT: the least a launcher with nothing to update can do.
// A Qt Widgets program that shows a window, waits 100 ms on a message-loop timer as
// the launcher does before its run, makes one file-list call to the update server
// over loopback, and quits. Exit status 0 when the call succeeded.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "bench/peer_call.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const std::string address = argv[1];
    const std::string port = argv[2];

    QWidget window;
    window.setWindowTitle("peer");
    window.resize(665, 375);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("checking for updates ..."));
    window.show();

    int status = 1;
    QTimer::singleShot(100, [&] {
        status = velt::bench::CallFileList(address, port) ? 0 : 1;
        window.close();
        app.quit();
    });
    app.exec();
    return status;
}
