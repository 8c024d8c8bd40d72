// The middleware environment file: an INI-like text whose section names the host and
// the timeouts of the client library. ParseEnvSection is the whole of the reading
// (text in, settings or the reason out); LoadEnvFile adds the file and the process
// environment around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velt::tmax {

inline constexpr uint64_t kDefaultBlockTimeoutSeconds = 60;
// The overall limit of one call, so that a host dripping a byte now and then cannot hold
// a launcher for ever, set so that an honest slow download of the largest reply the
// client takes still meets it: the largest reply is TMAX_MAX_REPLY, 256 MiB by default
// (268,435,456 bytes, or 2,147,483,648 bits); at 1 Mbit/s, a slow VPN line, that takes
// 2,148 seconds (36 minutes), and within 3,600 seconds it needs no more than 597 kbit/s
// (75 KB/s). An archive of one of the suite's programs is a small part of that.
inline constexpr uint64_t kDefaultCallTimeoutSeconds = 3600;
inline constexpr uint64_t kDefaultMaxReply = 268435456;

struct EnvSettings {
    std::string hostAddr;
    uint16_t hostPort = 0;
    uint64_t connectTimeoutSeconds = 0;
    // Seconds a call waits for the next byte.
    uint64_t blockTimeoutSeconds = kDefaultBlockTimeoutSeconds;
    // Seconds a call may take from its first byte sent to its last byte received.
    uint64_t callTimeoutSeconds = kDefaultCallTimeoutSeconds;
    uint64_t maxReply = kDefaultMaxReply;
};

// The optional settings as the process environment gives them: when set there they win
// over the file.
struct EnvOverrides {
    std::optional<std::string> blockTimeout;
    std::optional<std::string> callTimeout;
    std::optional<std::string> maxReply;
};

struct EnvParse {
    std::optional<EnvSettings> settings;
    // Why there are none: the section missing, or the setting that is missing or bad.
    std::string reason;
};

// The first section of the name (without or within "[ ]", letter case and blanks
// around it ignored): TMAX_HOST_ADDR, TMAX_HOST_PORT (1 to 65535) and
// TMAX_CONNECT_TIMEOUT (whole seconds above 0) are needed; TMAX_BLOCK_TIMEOUT,
// TMAX_CALL_TIMEOUT (whole seconds above 0) and TMAX_MAX_REPLY (bytes, at most
// 4294967295) may be given. Keys are found case-blind; lines starting with ";" or "#"
// are comments.
EnvParse ParseEnvSection(std::string_view text, std::string_view section, const EnvOverrides& overrides = {});

// The overrides this process's environment sets.
EnvOverrides EnvOverridesOfProcess();

struct EnvLoad {
    std::optional<EnvSettings> settings;
    // The middleware error number when there are none: 7 (the file cannot be read) or
    // 4 (the parse refused it).
    int error = 0;
    std::string reason;
};

// Reads the file of a Windows-form path (found case-blind) and parses the section, with
// the process environment's overrides.
EnvLoad LoadEnvFile(std::string_view windowsFile, std::string_view section);

}  // namespace velt::tmax
