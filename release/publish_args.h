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

// The program names a launcher takes from a release; velt-publish warns about others.
inline const std::vector<std::string> kLauncherTakes = {"VeltAuct.exe", "VeltLog.exe", "QuilLup.exe",
                                                       "Fennlog.exe"};

struct ReleaseCommand {
    std::filesystem::path keyFile;
    std::filesystem::path from;
    std::filesystem::path to;
    uint64_t releaseNumber = 0;
    int validDays = 30;
    // --date: empty for each file's own last-write time, "now", or a local date-time
    // text ("2024-03-05 10:15:30") that every file is dated with.
    std::string date;
    // --new-key: the release folder may hold a release signed by another key.
    bool newKey = false;
    // --admit: the names the launchers take (comma-separated on the command line).
    std::vector<std::string> admitted = kLauncherTakes;
};

struct StatusCommand {
    std::filesystem::path folder;
};

struct VerifyCommand {
    std::filesystem::path folder;
    std::string publicKey;  // 64 hexadecimal characters or a file holding them
};

struct PublicKeyCommand {
    std::filesystem::path keyFile;
};

using PublishCommand = std::variant<HelpCommand, VersionCommand, KeygenCommand, ReleaseCommand,
                                    StatusCommand, VerifyCommand, PublicKeyCommand>;

// The arguments after the program name. Options take their value as the next
// argument or after "="; status and verify take the release folder first. Throws
// UsageError, whose text is one line.
PublishCommand ParsePublishArgs(const std::vector<std::string>& args);

extern const char* const kPublishUsage;

}  // namespace velt::release
