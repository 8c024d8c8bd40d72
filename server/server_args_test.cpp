/*
 * Drives ParseServerArgs from whole command lines. The tests cover options in any order, defaults,
 * help and version stopping the reading, each refusal's exact message and usage flag, --config and
 * --log, and the status command.
 */
#include "server/server_args.h"

#include <gtest/gtest.h>

namespace velt::server {
namespace {

TEST(ServerArgsTest, ReadsOptionsInAnyOrderWithDefaults) {
    // Every serve option at once, in an order unlike the usage text. "--min-rate 0" takes the path
    // that allows zero.
    const auto serve = std::get<ServeCommand>(ParseServerArgs(
        {"--threads", "2", "--release", "rel", "--listen", "127.0.0.9:8080", "--max-connections", "16",
         "--max-per-address", "3", "--connection-lifetime", "90", "--min-rate", "0", "--max-request-memory", "8"}));
    EXPECT_EQ(serve.release, "rel");
    EXPECT_EQ(serve.options.address, "127.0.0.9");
    EXPECT_EQ(serve.options.port, 8080);
    EXPECT_EQ(serve.options.threads, 2u);
    EXPECT_EQ(serve.options.maxConnections, 16u);
    EXPECT_EQ(serve.options.maxConnectionsPerPeer, 3u);
    EXPECT_EQ(serve.options.maxLifetime, std::chrono::seconds(90));
    EXPECT_EQ(serve.options.minBytesPerSecond, 0u);
    EXPECT_EQ(serve.options.maxHeldRequestData, 8u << 20);

    const auto defaults = std::get<ServeCommand>(ParseServerArgs({"--release", "r"}));
    // Compared with a fresh Options, so these four lines follow whatever defaults ServiceHost
    // sets. The four after them pin the numbers the usage text promises.
    const ServiceHost::Options fresh;
    EXPECT_EQ(defaults.options.address, fresh.address);
    EXPECT_EQ(defaults.options.port, fresh.port);
    EXPECT_EQ(defaults.options.threads, fresh.threads);
    EXPECT_EQ(defaults.options.maxConnections, fresh.maxConnections);
    EXPECT_EQ(defaults.options.maxConnectionsPerPeer, 64u);
    EXPECT_EQ(defaults.options.maxLifetime, std::chrono::hours(1));
    EXPECT_EQ(defaults.options.minBytesPerSecond, 16u);
    EXPECT_EQ(defaults.options.maxHeldRequestData, 64u << 20);
    // An IPv6 address keeps its colons: the port is after the last.
    EXPECT_EQ(std::get<ServeCommand>(ParseServerArgs({"--listen", "::1:7000", "--release", "r"})).options.address,
              "::1");

    // Help and version end the reading wherever they stand as an option.
    EXPECT_TRUE(std::holds_alternative<ServerHelp>(ParseServerArgs({"--help"})));
    // "-h" stops the reading before "--bogus" is reached, so no unknown-option error is thrown.
    EXPECT_TRUE(std::holds_alternative<ServerHelp>(ParseServerArgs({"--release", "r", "-h", "--bogus"})));
    EXPECT_TRUE(std::holds_alternative<ServerVersion>(ParseServerArgs({"--version"})));
    // As an option's value it is only a value.
    EXPECT_EQ(std::get<ServeCommand>(ParseServerArgs({"--release", "--help"})).release, "--help");
}

// Each case gives the arguments, the exact message expected, and whether the usage text should
// follow it. That flag is true for a missing value, an unknown option or a missing --release, and
// false for a bad value.
TEST(ServerArgsTest, RefusesBadCommandLinesSayingWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
        bool showUsage;
    } cases[] = {
        {{}, "--release DIR is required", true},
        {{"--listen", "127.0.0.1:1"}, "--release DIR is required", true},
        {{"--release"}, "missing value after --release", true},
        {{"--release", "r", "--threads"}, "missing value after --threads", true},
        {{"--verbose", "x"}, "unknown option --verbose", true},
        {{"--listen", "127.0.0.1", "--release", "r"}, "--listen wants ADDR:PORT, not \"127.0.0.1\"", false},
        {{"--listen", ":80", "--release", "r"}, "--listen wants ADDR:PORT, not \":80\"", false},
        {{"--listen", "h:0", "--release", "r"}, "--listen wants ADDR:PORT, not \"h:0\"", false},
        {{"--listen", "h:65536", "--release", "r"}, "--listen wants ADDR:PORT, not \"h:65536\"", false},
        {{"--listen", "h:80x", "--release", "r"}, "--listen wants ADDR:PORT, not \"h:80x\"", false},
        {{"--threads", "0", "--release", "r"}, "--threads wants 1 to 256", false},
        {{"--threads", "257", "--release", "r"}, "--threads wants 1 to 256", false},
        {{"--threads", "-1", "--release", "r"}, "--threads wants 1 to 256", false},
        {{"--max-connections", "0", "--release", "r"}, "--max-connections wants a positive number", false},
        {{"--max-connections", "many", "--release", "r"}, "--max-connections wants a positive number", false},
        {{"--max-per-address", "0", "--release", "r"}, "--max-per-address wants a positive number", false},
        {{"--connection-lifetime", "0", "--release", "r"}, "--connection-lifetime wants 1 to 604800 seconds", false},
        {{"--connection-lifetime", "604801", "--release", "r"}, "--connection-lifetime wants 1 to 604800 seconds",
         false},
        {{"--min-rate", "-1", "--release", "r"}, "--min-rate wants a number of bytes a second", false},
        {{"--max-request-memory", "0", "--release", "r"}, "--max-request-memory wants 1 to 65536 MiB", false},
        {{"--config", "f", "--release", "r"}, "--release and --listen are set in the --config file, not beside it",
         false},
        {{"--listen", "h:80", "--config", "f"}, "--release and --listen are set in the --config file, not beside it",
         false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        // The joined arguments name the failing case in the output.
        SCOPED_TRACE(shown);
        try {
            ParseServerArgs(c.args);
            // Reached only when the arguments were accepted. An exception other than
            // ServerUsageError is not caught here, so gtest fails the test for that as well.
            ADD_FAILURE() << "accepted";
        } catch (const ServerUsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.showUsage(), c.showUsage);
        }
    }
}

// --config with other options is accepted; release stays empty for the caller.
TEST(ServerArgsTest, SettingsFileAndLogFile) {
    const auto serve = std::get<ServeCommand>(
        ParseServerArgs({"--config", "/etc/velt/update-server.conf", "--log", "/var/log/velt.log", "--threads", "2"}));
    EXPECT_EQ(serve.settingsFile, std::filesystem::path("/etc/velt/update-server.conf"));
    EXPECT_EQ(serve.logFile, std::filesystem::path("/var/log/velt.log"));
    EXPECT_EQ(serve.options.threads, 2u);
    EXPECT_FALSE(std::get<ServeCommand>(ParseServerArgs({"--release", "r"})).settingsFile);
}

TEST(ServerArgsTest, StatusCommand) {
    const auto plain = std::get<ServerStatus>(ParseServerArgs({"status"}));
    EXPECT_EQ(plain.stateFile, std::filesystem::path(kDefaultStateFile));
    EXPECT_FALSE(plain.json);
    const auto json = std::get<ServerStatus>(ParseServerArgs({"status", "--json", "--state", "w"}));
    EXPECT_EQ(json.stateFile, std::filesystem::path("w"));
    EXPECT_TRUE(json.json);
    EXPECT_THROW(ParseServerArgs({"status", "--state"}), ServerUsageError);
    // "--release" is a serve option, which status refuses.
    EXPECT_THROW(ParseServerArgs({"status", "--release", "r"}), ServerUsageError);
}

}  // namespace
}  // namespace velt::server
