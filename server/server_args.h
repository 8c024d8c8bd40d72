// The command line of velt-update-server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "server/service_host.h"

namespace velt::server {

// A command line that does not say what to serve; the program exits with status 2.
class ServerUsageError : public std::runtime_error {
public:
    ServerUsageError(const std::string& what, bool showUsage)
        : std::runtime_error(what), showUsage_(showUsage) {}
    // Whether the usage text should follow the message.
    bool showUsage() const { return showUsage_; }

private:
    bool showUsage_;
};

struct ServerHelp {};
struct ServerVersion {};

// Where the records of the workstations are kept unless --state says otherwise.
inline constexpr char kDefaultStateFile[] = "/var/lib/velt-update-server/state/workstations";

// `velt-update-server status [--state FILE] [--json]`: the workstation records.
struct ServerStatus {
    std::filesystem::path stateFile = kDefaultStateFile;
    bool json = false;
};

struct ServeCommand {
    std::filesystem::path release;
    ServiceHost::Options options;  // address, port, threads, connection limit; the rest default
    // --config: the release folder and the address come from this settings file
    // (server_settings.h), read again on SIGHUP; release and the address are then
    // left to the caller to fill in.
    std::optional<std::filesystem::path> settingsFile;
    // --log: the log lines go to this file (appended), reopened on SIGHUP, instead of
    // standard error.
    std::optional<std::filesystem::path> logFile;
    // --state: the workstations' records are kept in this file across restarts
    // (workstation_records.h); without it only while the server runs.
    std::optional<std::filesystem::path> stateFile;
};

using ServerCommand = std::variant<ServerHelp, ServerVersion, ServeCommand, ServerStatus>;

// The arguments after the program name, read in order: "--help" or "--version"
// wherever an option may stand ends the reading; every other option takes the next
// argument as its value. Throws ServerUsageError.
ServerCommand ParseServerArgs(const std::vector<std::string>& args);

// "ADDR:PORT" as --listen and LISTEN take it: the address and a port of 1 to 65535;
// nothing for any other text.
std::optional<std::pair<std::string, uint16_t>> ParseListenAddress(std::string_view text);

extern const char* const kServerUsage;

}  // namespace velt::server
