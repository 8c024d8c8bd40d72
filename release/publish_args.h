// The command line of velt-publish.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velt::release {

// A command line that does not say what to do; the program exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HelpCommand {};

struct VersionCommand {};

struct KeygenCommand {
    std::filesystem::path outDir;
};

struct ReleaseCommand {
    std::filesystem::path keyFile;
    std::filesystem::path from;
    std::filesystem::path to;
    uint64_t releaseNumber = 0;
    int validDays = 30;
};

using PublishCommand = std::variant<HelpCommand, VersionCommand, KeygenCommand, ReleaseCommand>;

// The arguments after the program name. Options take their value as the next
// argument or after "=". Throws UsageError.
PublishCommand ParsePublishArgs(const std::vector<std::string>& args);

extern const char* const kPublishUsage;

}  // namespace velt::release
