// A view of the launcher's run for a console, with no window: what the window would
// show is printed as it changes, message boxes are printed and need no one to press
// OK, each blocking call simply runs, and the window's 100 ms timer is a pause in the
// console's own loop. The run ends where the window would close.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/launcher_controller.h"
#include "app/launcher_view.h"

namespace velt::app {

class ConsoleView final : public LauncherView {
public:
    // printLine gets each line (UTF-8, no line end); default: standard output.
    explicit ConsoleView(std::function<void(std::string_view)> printLine = {});

    // The run's controller; set before Run.
    void SetController(LauncherController& controller) { controller_ = &controller; }

    // The window is shown (FormShow), then the timer is served until the run closes
    // the window. A run that leaves no timer armed and does not close waits for a
    // person's click, which a console has not: it ends there. True when the run closed
    // the window itself.
    bool Run();

    void ShowData() override;
    void RepaintNow() override { ShowData(); }
    void ShowMessage(const std::string& cp949Text) override;
    void SetTimer(bool armed) override { timerArmed_ = armed; }
    void WaitFor(const std::function<void()>& call) override { call(); }
    void CloseNow() override { closed_ = true; }
    void CloseLater() override { closed_ = true; }

private:
    void Print(const std::string& utf8) const;

    std::function<void(std::string_view)> printLine_;
    LauncherController* controller_ = nullptr;
    bool timerArmed_ = false;
    bool closed_ = false;
    std::string shown_;  // the last status line printed
};

}  // namespace velt::app
