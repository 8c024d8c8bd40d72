/*
 * Reads the client's settings from one section of an INI-like text. ParseEnvSection collects the
 * six known keys of the first section with the wanted name, lets the given overrides replace the
 * three optional ones, then checks the settings in a fixed order and reports the first that fails.
 * LoadEnvFile reads the whole file into memory, takes the overrides from the process environment,
 * and turns each failure into a middleware error number with a reason.
 */
#include "tmax/env_file.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/winpath.h"
#include "tmax/tmax.h"

namespace velt::tmax {

namespace {

// Strips spaces, tabs, CR and LF from both ends, so a CR left by a CR LF line end vanishes along
// with the blanks.
std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A whole decimal number without sign; nothing for anything else.
std::optional<uint64_t> ParseUnsigned(std::string_view text) {
    // Blanks around the digits are allowed, so " 7 " parses as 7.
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars rejects a sign, out-of-range values and trailing text, so "-1", "+5", "3s" and
    // anything past 2^64 - 1 all give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Whole seconds above 0 of an optional setting: its default when it is not given.
std::optional<uint64_t> Seconds(const std::optional<std::string>& given, uint64_t byDefault) {
    // A setting that is present but empty, unparsable or 0 is refused rather than replaced by the
    // default; only a missing one gets the default.
    if (!given) return byDefault;
    const std::optional<uint64_t> value = ParseUnsigned(*given);
    if (!value || *value == 0) return std::nullopt;
    return value;
}

EnvParse Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

// A variable that is set but empty still counts as given, and it is then refused as not a number.
std::optional<std::string> FromEnvironment(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace

EnvParse ParseEnvSection(std::string_view text, std::string_view section, const EnvOverrides& overrides) {
    // "[JCORVALE]", " JCORVALE " and "[ jcorvale ]" all become "JCORVALE" before matching.
    section = Trim(section);
    if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
        section = Trim(section.substr(1, section.size() - 2));

    // The keys of the first section of that name, upper-cased, with their values.
    std::optional<std::string> addr, port, connectTimeout, blockTimeout, callTimeout, maxReply;
    bool inSection = false;
    bool sectionSeen = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, eol));
        // The last line may lack a newline; substr(0, npos) takes the rest, and the loop then
        // ends.
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Once the wanted section has begun, any next header ends the reading, so a later
            // section of the same name is never looked at.
            if (sectionSeen) break;
            const std::size_t close = line.find(']');
            const std::string_view name =
                Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            inSection = platform::SameTextAscii(name, section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // Within the section a repeated key keeps its last value, and unknown keys and lines
        // without "=" are ignored.
        const std::string key = platform::UpperAscii(Trim(line.substr(0, equals)));
        std::string value(Trim(line.substr(equals + 1)));
        if (key == "TMAX_HOST_ADDR") addr = value;
        else if (key == "TMAX_HOST_PORT") port = value;
        else if (key == "TMAX_CONNECT_TIMEOUT") connectTimeout = value;
        else if (key == "TMAX_BLOCK_TIMEOUT") blockTimeout = value;
        else if (key == "TMAX_CALL_TIMEOUT") callTimeout = value;
        else if (key == "TMAX_MAX_REPLY") maxReply = value;
    }
    // The overrides only apply once the section is found, so an empty text is refused whatever the
    // environment sets.
    if (!sectionSeen) return Refused("no section [" + std::string(section) + "]");

    if (overrides.blockTimeout) blockTimeout = overrides.blockTimeout;
    if (overrides.callTimeout) callTimeout = overrides.callTimeout;
    if (overrides.maxReply) maxReply = overrides.maxReply;

    EnvSettings settings;
    if (!addr || addr->empty()) return Refused("TMAX_HOST_ADDR is missing");
    settings.hostAddr = *addr;
    // A missing or unparsable port becomes 0, which the range check below refuses, just as it
    // refuses 65536.
    const uint64_t portNumber = port ? ParseUnsigned(*port).value_or(0) : 0;
    if (portNumber == 0 || portNumber > 65535) return Refused("TMAX_HOST_PORT is missing or not a port");
    settings.hostPort = static_cast<uint16_t>(portNumber);
    // Seconds' default is never used here, since a missing connect timeout has no default and is
    // refused.
    const std::optional<uint64_t> connectSeconds = connectTimeout ? Seconds(connectTimeout, 0) : std::nullopt;
    if (!connectSeconds) return Refused("TMAX_CONNECT_TIMEOUT is missing or not whole seconds above 0");
    settings.connectTimeoutSeconds = *connectSeconds;
    const std::optional<uint64_t> blockSeconds = Seconds(blockTimeout, kDefaultBlockTimeoutSeconds);
    if (!blockSeconds) return Refused("TMAX_BLOCK_TIMEOUT is not whole seconds above 0");
    settings.blockTimeoutSeconds = *blockSeconds;
    const std::optional<uint64_t> callSeconds = Seconds(callTimeout, kDefaultCallTimeoutSeconds);
    if (!callSeconds) return Refused("TMAX_CALL_TIMEOUT is not whole seconds above 0");
    settings.callTimeoutSeconds = *callSeconds;
    // Only an upper bound is checked, so 0 is accepted, and 4294967296 is refused.
    const std::optional<uint64_t> maxReplyBytes = maxReply ? ParseUnsigned(*maxReply) : kDefaultMaxReply;
    if (!maxReplyBytes || *maxReplyBytes > std::numeric_limits<uint32_t>::max())
        return Refused("TMAX_MAX_REPLY is not a number of bytes up to 4294967295");
    settings.maxReply = *maxReplyBytes;
    return {std::move(settings), {}};
}

EnvOverrides EnvOverridesOfProcess() {
    return {FromEnvironment("TMAX_BLOCK_TIMEOUT"), FromEnvironment("TMAX_CALL_TIMEOUT"),
            FromEnvironment("TMAX_MAX_REPLY")};
}

EnvLoad LoadEnvFile(std::string_view windowsFile, std::string_view section) {
    std::string content;
    try {
        // Binary mode keeps CR bytes, which Trim removes line by line.
        std::ifstream in(platform::HostPath(windowsFile), std::ios::binary);
        if (!in) return {std::nullopt, TPEOS, "cannot read the environment file"};
        std::ostringstream buffer;
        buffer << in.rdbuf();
        content = buffer.str();
    } catch (const std::exception& e) {
        return {std::nullopt, TPEOS, e.what()};
    }
    EnvParse parsed = ParseEnvSection(content, section, EnvOverridesOfProcess());
    // A file that was read but has bad content is reported as TPEINVAL, while a file that cannot
    // be read is reported as TPEOS.
    if (!parsed.settings) return {std::nullopt, TPEINVAL, std::move(parsed.reason)};
    return {std::move(parsed.settings), 0, {}};
}

}  // namespace velt::tmax
