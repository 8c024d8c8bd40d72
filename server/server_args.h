// The command line of velt-update-server.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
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

struct ServeCommand {
    std::filesystem::path release;
    ServiceHost::Options options;  // address, port, threads, connection limit; the rest default
};

using ServerCommand = std::variant<ServerHelp, ServerVersion, ServeCommand>;

// The arguments after the program name, read in order: "--help" or "--version"
// wherever an option may stand ends the reading; every other option takes the next
// argument as its value. Throws ServerUsageError.
ServerCommand ParseServerArgs(const std::vector<std::string>& args);

extern const char* const kServerUsage;

}  // namespace velt::server
