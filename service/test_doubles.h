// Recording stand-ins for the window's message boxes and busy indicator, the CP949
// form of test texts, and the launcher's session parameters: for the tests and tools
// that drive a service component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "service/ui_hooks.h"

namespace velt::service::testing {

inline std::string Cp949(std::string_view utf8) { return velt::platform::Utf8ToCp949(utf8); }

// The session parameters the launcher sends with its calls.
inline std::vector<std::string> LauncherSession() {
    return {Cp949("화면번호=KMVER"), Cp949("화면명=KELMVERUP"), Cp949("개인번호=000000000"),
            Cp949("CALL구분=0"), Cp949("복구대상=0")};
}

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
