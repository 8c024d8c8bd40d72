// What the service and update layers need from the window, as interfaces the window
// implements and tests record.
#pragma once

#include <string>

namespace velt::service {

// A message box. The text is CP949 and may hold carriage returns (0x0D).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& cp949Text) = 0;
};

// The busy indicator shown around a service call; ShowBusy paints before it returns.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void ShowBusy() = 0;
    virtual void HideBusy() = 0;
};

}  // namespace velt::service
