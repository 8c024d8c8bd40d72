// The run controller's surroundings as the launcher's tests give them, whichever view
// is on top: the suite's programs recorded instead of stopped and started, a fixed
// workstation identity, and no pause before a second connect.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/launcher_controller.h"

namespace velt::app {

// Records "stop" and "launch office=N" in suiteCalls, which must outlive the options.
inline void UseTestSurroundings(ControllerOptions& options, std::vector<std::string>& suiteCalls) {
    options.stopSuitePrograms = [&suiteCalls] { suiteCalls.push_back("stop"); };
    options.launchSuitePrograms = [&suiteCalls](const TLocalInfo&, const std::string&, int32_t office,
                                                 const LauncherSettings&) {
        suiteCalls.push_back("launch office=" + std::to_string(office));
    };
    options.getLocalInfo = [](std::string& ip, TLocalInfo& info) {
        info.HostName = "test-workstation";
        info.Octet1 = 10;
        info.Octet2 = 1;
        info.Octet3 = 2;
        info.Octet4 = 3;
        ip = "10.1.2.3";
    };
    options.serviceHooks.pause = [](std::chrono::milliseconds) {};
}

}  // namespace velt::app
