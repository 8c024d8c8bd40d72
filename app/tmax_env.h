// The middleware environment file "C:\Kelm\bin\au\tmax.env": four ASCII lines ended
// by CR LF, naming the server of the chosen connection profile. The client library
// loads its section "JCORVALE".
#pragma once

#include <stdexcept>
#include <string_view>

#include "app/launcher_settings.h"

namespace velt::app {

inline constexpr std::string_view kTmaxEnvWritePath = "C:\\KELM\\bin\\au\\tmax.env";
inline constexpr std::string_view kTmaxEnvLoadPath = "C:\\Kelm\\bin\\au\\Tmax.env";
inline constexpr std::string_view kTmaxEnvSection = "JCORVALE";

// The environment file could not be written; the text names the file, the system's
// reason and, where the drive is not laid out, what is missing and how to lay it out.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's content for the profile ("1", "2" or "3"; std::invalid_argument else).
std::string TmaxEnvContent(std::string_view profile, const LauncherSettings& settings);

// Creates the file anew for the profile. Throws std::invalid_argument for an unknown
// profile (before the file is touched) and IoError when it cannot be written; a
// failed write leaves the earlier file as it was.
void WriteTmaxEnv(std::string_view profile, const LauncherSettings& settings);

}  // namespace velt::app
