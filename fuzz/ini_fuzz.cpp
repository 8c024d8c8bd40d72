// The INI reader and writer on any settings file. A value set is read back (trimmed
// of blanks), every other value reads as before, the launcher's own settings load
// from the file whatever it holds, and a host read from it goes into the middleware
// environment file without breaking its lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ini_text.h"
#include "app/launcher_settings.h"
#include "app/tmax_env.h"
#include "fuzz/fuzz_support.h"
#include "platform/winpath.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool HasLineEndOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What the settings writer accepts, less names with blanks around them (a name is
// read back trimmed, so it is only ever written so).
bool Writable(std::string_view section, std::string_view key, std::string_view value) {
    return !HasLineEndOrNul(section) && !HasLineEndOrNul(key) && !HasLineEndOrNul(value) &&
           section.find(']') == std::string_view::npos && TrimBlanks(section) == section &&
           !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';' && TrimBlanks(key) == key;
}

struct Setup {
    std::filesystem::path settingsFile;
    Setup() {
        velt::fuzz::ScratchDrive();
        settingsFile = velt::platform::HostPath("C:\\Kelm\\bin\\VeltControl.ini");
        std::filesystem::create_directories(settingsFile.parent_path());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    FuzzedDataProvider input(bytes, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(48);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const std::string content = input.ConsumeRemainingBytesAsString();

    const std::optional<std::string> found = velt::app::FindIniValue(content, section, key);
    if (found) {
        FUZZ_REQUIRE(TrimBlanks(*found) == *found, "value not trimmed");
        FUZZ_REQUIRE(found->find('\n') == std::string::npos, "value spans lines");
    }

    if (Writable(section, key, value)) {
        const std::string written = velt::app::SetIniValue(content, section, key, value);
        FUZZ_REQUIRE(velt::app::FindIniValue(written, section, key) == std::string(TrimBlanks(value)),
                     "the value set is not read back");
        const bool sameEntry = velt::platform::SameTextAscii(otherSection, section) &&
                               velt::platform::SameTextAscii(otherKey, key);
        if (!sameEntry) {
            FUZZ_REQUIRE(velt::app::FindIniValue(written, otherSection, otherKey) ==
                             velt::app::FindIniValue(content, otherSection, otherKey),
                         "setting one value changed another");
        }
    }

    velt::fuzz::WriteWholeFile(setup->settingsFile, content);
    const velt::app::LauncherSettings settings = velt::app::LoadLauncherSettings();
    for (const char* profile : {"1", "2", "3"}) {
        const std::string env = velt::app::TmaxEnvContent(profile, settings);
        std::size_t lines = 0;
        for (std::size_t at = env.find('\n'); at != std::string::npos; at = env.find('\n', at + 1)) ++lines;
        FUZZ_REQUIRE(lines == 4, "a host from the settings broke the environment file's lines");
    }
    return 0;
}
