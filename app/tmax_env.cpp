#include "app/tmax_env.h"

#include <string>

#include "app/file_replace.h"
#include "app/workstation_layout.h"
#include "platform/winpath.h"

namespace velt::app {

std::string TmaxEnvContent(std::string_view profile, const LauncherSettings& settings) {
    const std::string& host = settings.HostOfProfile(profile);
    return "[" + std::string(kTmaxEnvSection) + "]\r\n" +
           "TMAX_HOST_ADDR=" + host + "\r\n" +
           "TMAX_HOST_PORT=7777\r\n"
           "TMAX_CONNECT_TIMEOUT=3\r\n";
}

void WriteTmaxEnv(std::string_view profile, const LauncherSettings& settings) {
    const std::string content = TmaxEnvContent(profile, settings);
    std::filesystem::path hostPath;
    try {
        hostPath = platform::HostPath(kTmaxEnvWritePath);
    } catch (const platform::PathError& e) {
        throw IoError(e.what());
    }
    if (std::error_code ec = ReplaceFileContent(hostPath, content)) {
        // On a workstation nobody has laid out this is the first write: the text says
        // which folder is missing and how to make it, not only the system's reason.
        std::string text = "Cannot write " + std::string(kTmaxEnvWritePath) + " (" + hostPath.string() +
                           "): " + ec.message();
        if (const std::string missing = MissingLayoutText(); !missing.empty()) text += "; " + missing;
        throw IoError(text);
    }
}

}  // namespace velt::app
