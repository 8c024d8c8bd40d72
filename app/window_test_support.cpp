/*
 * Runs each window test on a fresh drive root where C:\Kelm\bin already exists. The fixture holds
 * at most one window, replaced by each MakeWindow and destroyed in TearDown before the drive root
 * goes away. Options makes the window unattended and hands suiteCalls to UseTestSurroundings.
 */
#include "app/window_test_support.h"

#include <fstream>
#include <sstream>

#include "app/test_controller_options.h"
#include "platform/codepage.h"
#include "platform/winpath.h"

namespace velt::app::testing {

std::string Cp(std::string_view utf8) { return velt::platform::Utf8ToCp949(utf8); }

void WindowTest::SetUp() {
    DriveRootTest::SetUp();
    MakeFolder("Kelm/bin");
}

void WindowTest::TearDown() {
    window.reset();
    velt::platform::SetCurrentDirectory("C:\\");
    DriveRootTest::TearDown();
}

WindowOptions WindowTest::Options() {
    WindowOptions options;
    options.unattended = true;
    UseTestSurroundings(options, suiteCalls);
    return options;
}

TVeltControlF1& WindowTest::MakeWindow() { return MakeWindow(Options()); }

TVeltControlF1& WindowTest::MakeWindow(WindowOptions options) {
    // Assigning a new window destroys the previous one.
    window = std::make_unique<TVeltControlF1>(std::move(options));
    return *window;
}

void WindowTest::WriteIni(std::string_view relative, std::string_view utf8Text) {
    std::string text;
    // Each LF gets a CR in front before the CP949 conversion, so "a\nb" becomes "a\r\nb"; text
    // that already has CR LF would get a second CR.
    for (char c : utf8Text) {
        if (c == '\n') text += '\r';
        text += c;
    }
    const std::string cp949 = Cp(text);
    MakeFile(relative, cp949);
}

std::string WindowTest::ReadFile(std::string_view relative) {
    std::ifstream in(root_ / std::string(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WindowTest::Exists(std::string_view relative) {
    return std::filesystem::exists(root_ / std::string(relative));
}

}  // namespace velt::app::testing
