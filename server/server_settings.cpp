/*
 * Reads the settings text into ServerSettings: RELEASE_DIR must be given and not empty, while
 * LISTEN is optional and read by ParseListenAddress. Without LISTEN the struct's own default
 * address and port stay. Each refusal is a ServerUsageError without usage text, starting with the
 * file's name.
 */
#include "server/server_settings.h"

#include "platform/config_text.h"
#include "server/server_args.h"

namespace velt::server {

ServerSettings ParseServerSettings(std::string_view text, const std::filesystem::path& file) {
    ServerSettings settings;
    const auto release = platform::ConfigValue(text, "RELEASE_DIR");
    if (!release || release->empty())
        throw ServerUsageError(file.string() + " gives no RELEASE_DIR, the release folder", false);
    settings.release = *release;
    // A LISTEN line that is present but empty reaches ParseListenAddress, which finds no colon and
    // refuses it.
    if (const auto listen = platform::ConfigValue(text, "LISTEN")) {
        const auto parsed = ParseListenAddress(*listen);
        if (!parsed)
            throw ServerUsageError(file.string() + ": LISTEN wants ADDR:PORT, not \"" + *listen + "\"", false);
        settings.address = parsed->first;
        settings.port = parsed->second;
    }
    return settings;
}

ServerSettings ReadServerSettings(const std::filesystem::path& file) {
    const std::optional<std::string> text = platform::ReadWholeFile(file);
    // An unreadable file is refused before any parsing.
    if (!text) throw ServerUsageError("cannot read the settings file " + file.string(), false);
    return ParseServerSettings(*text, file);
}

}  // namespace velt::server
