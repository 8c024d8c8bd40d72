// Recording stand-ins for the window's message boxes and busy indicator, and the
// CP949 form of test texts, for the service layer's tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "service/ui_hooks.h"

namespace velt::service::testing {

inline std::string Cp949(std::string_view utf8) { return velt::platform::Utf8ToCp949(utf8); }

class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& cp949Text) override { shown.push_back(cp949Text); }
    std::vector<std::string> shown;
};

class RecordingBusy : public BusyIndicator {
public:
    void ShowBusy() override { events.push_back("show"); }
    void HideBusy() override { events.push_back("hide"); }
    std::vector<std::string> events;
};

}  // namespace velt::service::testing
