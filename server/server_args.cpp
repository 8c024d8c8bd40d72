/*
 * Turns the arguments after the program name into one of four commands: help, version, a status
 * query, or a serve command with its options. ParseServerArgs hands a leading "status" to
 * ParseStatusArgs. Otherwise it walks the arguments in pairs, each option taking the next argument
 * as its value, and checks every count through ParseCount. ParseListenAddress is also used for the
 * LISTEN line of the settings file. Every refusal is a ServerUsageError, whose flag says whether
 * the usage text should follow the message.
 */
#include "server/server_args.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace velt::server {

// The help text. The serve defaults it names (1024 connections, 64 per address, 3600 s, 16 bytes a
// second, 64 MiB) are not set by this parser, which only overwrites the ServiceHost::Options
// fields that are given. Only the status default comes from this code's side, through
// kDefaultStateFile.
const char* const kServerUsage =
    "usage: velt-update-server --release DIR [--listen ADDR:PORT] [OPTION]...\n"
    "       velt-update-server --config FILE [OPTION]...\n"
    "       velt-update-server status [--state FILE] [--json]\n"
    "       velt-update-server --help | --version\n"
    "\n"
    "Serves the files of the release folder DIR to the launchers: the file list\n"
    "(OMAN0307R6) and the download of one file as a zlib stream (OMAN0307R5).\n"
    "\n"
    "  --listen ADDR:PORT     address to listen on (default 127.0.0.1:7777)\n"
    "  --release DIR          the release folder (required without --config)\n"
    "  --config FILE          RELEASE_DIR and LISTEN from FILE, NAME=value lines\n"
    "                         (/etc/velt/update-server.conf); read again on SIGHUP\n"
    "  --log FILE             log to FILE (appended) instead of standard error;\n"
    "                         reopened on SIGHUP, after the file was rotated\n"
    "  --state FILE           keep the record of each workstation (address, header\n"
    "                         fields, last file list and release, downloads) in FILE\n"
    "                         across restarts; status prints it (default for status:\n"
    "                         /var/lib/velt-update-server/state/workstations)\n"
    "  --json                 status as JSON, for scripts\n"
    "  --threads N            network threads (default: one per processor)\n"
    "  --max-connections N    connections served at once; more are closed (default 1024)\n"
    "  --max-per-address N    connections from one address at once (default 64)\n"
    "  --connection-lifetime SECONDS\n"
    "                         a connection open this long is closed (default 3600)\n"
    "  --min-rate BYTES       bytes a second a connection must send while the server\n"
    "                         waits for its calls, after 60 s of waiting (default 16)\n"
    "  --max-request-memory MIB\n"
    "                         request data held by all connections together (default 64)\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "Stops cleanly on SIGINT or SIGTERM. SIGHUP reads the settings file again (a new\n"
    "release folder is served from the next call on; a new address takes a restart)\n"
    "and reopens the log file. Exit status 2 on a usage error, an unreadable settings\n"
    "file or release folder, or an address that cannot be bound.\n";

namespace {

// Accepts only a whole decimal number above zero. from_chars takes no sign, so "-1" and "+1" fail.
// Trailing text fails through the end check, so "80x" is refused. Empty text fails, and so does a
// value too large for unsigned long. Zero is refused here, so a caller that allows 0 must test for
// it before calling.
std::optional<unsigned long> ParseCount(std::string_view text) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

}  // namespace

// Splits at the last colon, so "::1:7000" gives "::1" and port 7000. No colon, or a colon first
// (":80", no address), is refused. ParseCount rules out port 0, and the range check rules out
// "h:65536". The address text itself is not checked here.
std::optional<std::pair<std::string, uint16_t>> ParseListenAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const auto port = ParseCount(text.substr(colon + 1));
    if (!port || *port > 65535) return std::nullopt;
    return std::pair<std::string, uint16_t>(std::string(text.substr(0, colon)), static_cast<uint16_t>(*port));
}

namespace {

// Index 0 is "status" itself and is skipped. "--state" as the last argument has no value, so it
// falls to the else branch and is refused as "not --state". Serve options such as --release are
// refused the same way, without the usage text.
ServerCommand ParseStatusArgs(const std::vector<std::string>& args) {
    ServerStatus status;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") return ServerHelp{};
        if (args[i] == "--json") {
            status.json = true;
        } else if (args[i] == "--state" && i + 1 < args.size()) {
            status.stateFile = args[++i];
        } else {
            throw ServerUsageError("status takes --state FILE and --json, not " + args[i], false);
        }
    }
    return status;
}

}  // namespace

// Options are read left to right, and a repeated option overwrites the earlier value. --help and
// --version return at once, so anything after them is never looked at. An unknown option before
// them still throws first.
ServerCommand ParseServerArgs(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "status") return ParseStatusArgs(args);
    ServeCommand serve;
    std::optional<std::filesystem::path> release;
    bool listenGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") return ServerHelp{};
        if (arg == "--version") return ServerVersion{};
        // The value is demanded before the option's name is checked. A lone unknown option such as
        // {"--verbose"} is therefore reported as "missing value after --verbose", not as unknown.
        if (i + 1 >= args.size()) throw ServerUsageError("missing value after " + std::string(arg), true);
        // The next argument is taken as the value whatever it looks like. "--release --help"
        // serves a folder named "--help".
        const std::string_view value = args[++i];
        if (arg == "--listen") {
            const auto listen = ParseListenAddress(value);
            if (!listen)
                throw ServerUsageError("--listen wants ADDR:PORT, not \"" + std::string(value) + "\"", false);
            serve.options.address = listen->first;
            serve.options.port = listen->second;
            listenGiven = true;
        } else if (arg == "--config") {
            serve.settingsFile = std::filesystem::path(value);
        } else if (arg == "--state") {
            serve.stateFile = std::filesystem::path(value);
        } else if (arg == "--log") {
            serve.logFile = std::filesystem::path(value);
        } else if (arg == "--release") {
            release = std::filesystem::path(value);
        } else if (arg == "--threads") {
            const auto count = ParseCount(value);
            // ParseCount already refuses 0, "-1" and non-numbers; this adds the upper bound of
            // 256.
            if (!count || *count > 256) throw ServerUsageError("--threads wants 1 to 256", false);
            serve.options.threads = static_cast<unsigned>(*count);
        } else if (arg == "--max-connections") {
            const auto count = ParseCount(value);
            if (!count) throw ServerUsageError("--max-connections wants a positive number", false);
            // No upper bound here; any positive unsigned long is stored.
            serve.options.maxConnections = *count;
        } else if (arg == "--max-per-address") {
            const auto count = ParseCount(value);
            if (!count) throw ServerUsageError("--max-per-address wants a positive number", false);
            serve.options.maxConnectionsPerPeer = *count;
        } else if (arg == "--connection-lifetime") {
            const auto seconds = ParseCount(value);
            // 7 * 24 * 3600 = 604800 seconds, one week.
            if (!seconds || *seconds > 7 * 24 * 3600)
                throw ServerUsageError("--connection-lifetime wants 1 to 604800 seconds", false);
            serve.options.maxLifetime = std::chrono::seconds(*seconds);
        } else if (arg == "--min-rate") {
            // 0 turns the rate check off.
            const auto rate = value == "0" ? std::optional<unsigned long>(0) : ParseCount(value);
            // Only the exact text "0" means off. "00" goes to ParseCount, which reads 0 and
            // refuses it.
            if (!rate) throw ServerUsageError("--min-rate wants a number of bytes a second", false);
            serve.options.minBytesPerSecond = *rate;
        } else if (arg == "--max-request-memory") {
            const auto mib = ParseCount(value);
            if (!mib || *mib > 65536) throw ServerUsageError("--max-request-memory wants 1 to 65536 MiB", false);
            // MiB to bytes by shifting 20 places: 8 becomes 8388608, and the cap of 65536 MiB
            // becomes 68719476736 bytes.
            serve.options.maxHeldRequestData = static_cast<std::size_t>(*mib) << 20;
        } else {
            throw ServerUsageError("unknown option " + std::string(arg), true);
        }
    }
    // Checked after the loop, so order does not matter: "--listen h:80 --config f" is refused like
    // "--config f --release r". With --config, release stays empty and the address and port keep
    // their defaults for the caller to fill in.
    if (serve.settingsFile) {
        // One place for each setting, so that a reload cannot be overruled.
        if (release || listenGiven)
            throw ServerUsageError("--release and --listen are set in the --config file, not beside it", false);
        return serve;
    }
    // Without --config a release folder is required; --listen alone is not enough, and the usage
    // text follows.
    if (!release) throw ServerUsageError("--release DIR is required", true);
    serve.release = *release;
    return serve;
}

}  // namespace velt::server
