/*
 * Prints the launcher controller's output through a line callback: each text is cut at CR and LF
 * into separate lines, the status is rebuilt from the controller's data and printed only when it
 * differs from the last one, and Run drives the controller's timer callback from a sleep loop.
 */
#include "app/console_view.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/codepage.h"

namespace velt::app {

ConsoleView::ConsoleView(std::function<void(std::string_view)> printLine) : printLine_(std::move(printLine)) {
    if (!printLine_) {
        printLine_ = [](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };
    }
}

void ConsoleView::Print(const std::string& utf8) const {
    // A carriage return breaks a line of the window's texts.
    std::string line;
    for (char c : utf8) {
        if (c == '\r' || c == '\n') {
            // Empty pieces, such as the gap between CR and LF, print nothing, so blank lines never
            // reach the callback.
            if (!line.empty()) printLine_(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) printLine_(line);
}

void ConsoleView::ShowData() {
    if (!controller_) return;
    const LauncherWindowData& d = controller_->Data();
    // The label and the progress figures; printed when they change, not at every call.
    std::string status = platform::Cp949ToUtf8(d.Label1);
    // Example: Min 0, Max 10, Position 4 appends " [4/10]"; a bar whose Max is not above Min adds
    // no figures.
    if (d.ProgressBar1.Max > d.ProgressBar1.Min)
        status += " [" + std::to_string(d.ProgressBar1.Position - d.ProgressBar1.Min) + "/" +
                  std::to_string(d.ProgressBar1.Max - d.ProgressBar1.Min) + "]";
    if (status == shown_) return;
    shown_ = status;
    Print(status);
}

void ConsoleView::ShowMessage(const std::string& cp949Text) { Print("message: " + platform::Cp949ToUtf8(cp949Text)); }

bool ConsoleView::Run() {
    if (!controller_) return false;
    controller_->FormShow();
    // The flag is cleared before the callback, so the loop goes on only if Timer1Timer re-arms
    // through SetTimer(true); it stops once CloseNow or CloseLater sets closed_.
    while (!closed_ && timerArmed_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        timerArmed_ = false;  // one shot
        controller_->Timer1Timer();
    }
    return closed_;
}

}  // namespace velt::app
