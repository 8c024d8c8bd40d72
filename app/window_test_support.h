// What the window tests share: a fresh drive C: per test, the window made unattended
// with the suite's programs left alone (stopping and starting them is recorded, not
// done: other tests' programs of the same names may be running), and small file
// helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window_form.h"
#include "platform/drive_root_fixture.h"

namespace velt::app::testing {

class WindowTest : public velt::platform::DriveRootTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Options that record instead of stopping and starting programs.
    WindowOptions Options();
    TVeltControlF1& MakeWindow();
    TVeltControlF1& MakeWindow(WindowOptions options);

    // Writes an INI file (UTF-8 text, converted to CP949, CR LF line ends).
    void WriteIni(std::string_view relative, std::string_view utf8Text);
    std::string ReadFile(std::string_view relative);
    bool Exists(std::string_view relative);

    // "stop" and "launch office=N" in call order.
    std::vector<std::string> suiteCalls;
    std::unique_ptr<TVeltControlF1> window;
};

// Texts as the window holds them (CP949) from UTF-8 source.
std::string Cp(std::string_view utf8);

}  // namespace velt::app::testing
