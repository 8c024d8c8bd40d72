// The launcher window's message boxes: a modal box with the text and an OK button, or,
// unattended, nothing that waits. Every message is logged either way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/ui_hooks.h"

class QWidget;

namespace velt::app {

class WindowMessages : public velt::service::MessageSink {
public:
    WindowMessages(bool unattended, QWidget* owner) : unattended_(unattended), owner_(owner) {}

    // The text is CP949; carriage returns break lines.
    void ShowMessage(const std::string& cp949Text) override;

    bool Unattended() const { return unattended_; }
    // Every text shown so far, in order (CP949).
    const std::vector<std::string>& Shown() const { return shown_; }

    // Runs before a box is shown, so that the window is up to date behind it.
    std::function<void()> BeforeShow;

private:
    bool unattended_;
    QWidget* owner_;
    std::vector<std::string> shown_;
};

}  // namespace velt::app
