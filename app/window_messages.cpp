/*
 * Records and logs the text before anything else, so Shown() and the log hold every message even
 * when no box appears.
 */
#include "app/window_messages.h"

#include "app/launcher_view.h"
#include "app/window_log.h"

namespace velt::app {

void WindowMessages::ShowMessage(const std::string& cp949Text) {
    shown_.push_back(cp949Text);
    log_(MessageLogLine(cp949Text));
    if (unattended_) return;
    view_.ShowData();
    view_.ShowMessage(cp949Text);
}

}  // namespace velt::app
