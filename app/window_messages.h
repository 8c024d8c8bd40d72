// The launcher's message boxes: the view's modal box with the text and an OK button,
// or, unattended, nothing that waits. Every message is logged and recorded either way.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ui_hooks.h"

namespace velt::app {

class LauncherView;

class WindowMessages : public velt::service::MessageSink {
public:
    // log: one UTF-8 line.
    WindowMessages(bool unattended, LauncherView& view, std::function<void(std::string_view)> log)
        : unattended_(unattended), view_(view), log_(std::move(log)) {}

    // The text is CP949; carriage returns break lines. Attended, the view is brought
    // up to date first, so that the window behind the box shows where the run is.
    void ShowMessage(const std::string& cp949Text) override;

    bool Unattended() const { return unattended_; }
    // Every text shown so far, in order (CP949).
    const std::vector<std::string>& Shown() const { return shown_; }

private:
    bool unattended_;
    LauncherView& view_;
    std::function<void(std::string_view)> log_;
    std::vector<std::string> shown_;
};

}  // namespace velt::app
