// The command line of velt-workstation, the administrator's command that lays out
// drive C: of a workstation.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/workstation_layout.h"

namespace velt::app {

// A command line that does not say what to do; the program exits with status 2.
class WorkstationUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WorkstationCommand {
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> drive;  // --drive; else the launcher's drive C:
    bool force = false;
    WorkstationLayout layout;
};

// The arguments after the program name; options take their value as the next argument
// or after "=". --public-key takes the 64 hexadecimal characters or a file holding
// them (release.pub), which is read here. Throws WorkstationUsageError.
WorkstationCommand ParseWorkstationArgs(const std::vector<std::string>& args);

extern const char* const kWorkstationUsage;

}  // namespace velt::app
