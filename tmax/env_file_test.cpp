// The environment file's section as the client library reads it, on text alone.
#include "tmax/env_file.h"

#include <gtest/gtest.h>

namespace velt::tmax {
namespace {

// The smallest text that parses: the three required keys and nothing else, so the optional
// settings take their defaults unless a case adds them.
constexpr char kMinimal[] = "[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n";

TEST(EnvFileTest, SettingsOfTheSection) {
    struct Case {
        const char* what;
        std::string text;
        const char* section;
        // The overrides stand in for the process environment, so the cases do not depend on real
        // variables.
        EnvOverrides overrides;
        EnvSettings expected;
    } cases[] = {
        {"as the launcher writes it, defaults for the rest",
         "[JCORVALE]\r\nTMAX_HOST_ADDR=127.0.0.11\r\nTMAX_HOST_PORT=7777\r\nTMAX_CONNECT_TIMEOUT=3\r\n", "JCORVALE", {},
         {"127.0.0.11", 7777, 3, 60, 3600, 268435456}},
        {"section in brackets and other letter cases, blanks and comments",
         "; comment\n# comment\n[ jcorvale ]\n tmax_host_addr = h \nTMAX_HOST_PORT=65535\nTMAX_CONNECT_TIMEOUT=9\n",
         "[JCORVALE]", {}, {"h", 65535, 9, 60, 3600, 268435456}},
        {"the first section of the name, among others",
         "[OTHER]\nTMAX_HOST_PORT=x\n[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n"
         "[JCORVALE]\nTMAX_HOST_ADDR=later\n",
         "JCORVALE", {}, {"h", 1, 1, 60, 3600, 268435456}},
        {"optional settings from the file",
         std::string(kMinimal) + "TMAX_BLOCK_TIMEOUT=5\nTMAX_CALL_TIMEOUT=7\nTMAX_MAX_REPLY=4294967295\n", "JCORVALE",
         {}, {"h", 1, 1, 5, 7, 4294967295u}},
        {"the environment wins over the file",
         std::string(kMinimal) + "TMAX_BLOCK_TIMEOUT=5\nTMAX_CALL_TIMEOUT=7\nTMAX_MAX_REPLY=9\n", "JCORVALE",
         {"2", "3", "0"}, {"h", 1, 1, 2, 3, 0}},
    };
    // In the first-section case, the bad port under [OTHER] is never read, and the second
    // [JCORVALE] with address "later" is never reached.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvParse parsed = ParseEnvSection(c.text, c.section, c.overrides);
        // Stops the case and prints the reason, since none of the fields can be checked without
        // settings.
        ASSERT_TRUE(parsed.settings) << parsed.reason;
        EXPECT_EQ(parsed.settings->hostAddr, c.expected.hostAddr);
        EXPECT_EQ(parsed.settings->hostPort, c.expected.hostPort);
        EXPECT_EQ(parsed.settings->connectTimeoutSeconds, c.expected.connectTimeoutSeconds);
        EXPECT_EQ(parsed.settings->blockTimeoutSeconds, c.expected.blockTimeoutSeconds);
        EXPECT_EQ(parsed.settings->callTimeoutSeconds, c.expected.callTimeoutSeconds);
        EXPECT_EQ(parsed.settings->maxReply, c.expected.maxReply);
    }
}

// Each case breaks one rule, and the reason text is compared exactly, so changing a message means
// changing its case here.
TEST(EnvFileTest, RefusedWithTheReason) {
    // The cases built on this text differ from it in one optional setting, given either by the
    // file or by an override.
    const std::string base = kMinimal;
    struct Case {
        std::string text;
        EnvOverrides overrides;
        const char* reason;
    } cases[] = {
        {"", {}, "no section [JCORVALE]"},
        {"[OTHER]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n", {}, "no section [JCORVALE]"},
        {"[JCORVALE]\nTMAX_HOST_ADDR=\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=1\n", {}, "TMAX_HOST_ADDR is missing"},
        {"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_CONNECT_TIMEOUT=1\n", {}, "TMAX_HOST_PORT is missing or not a port"},
        {"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=65536\nTMAX_CONNECT_TIMEOUT=1\n", {},
         "TMAX_HOST_PORT is missing or not a port"},
        {"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\nTMAX_CONNECT_TIMEOUT=3s\n", {},
         "TMAX_CONNECT_TIMEOUT is missing or not whole seconds above 0"},
        {"[JCORVALE]\nTMAX_HOST_ADDR=h\nTMAX_HOST_PORT=1\n", {},
         "TMAX_CONNECT_TIMEOUT is missing or not whole seconds above 0"},
        {base + "TMAX_BLOCK_TIMEOUT=-1\n", {}, "TMAX_BLOCK_TIMEOUT is not whole seconds above 0"},
        {base, {"0", std::nullopt, std::nullopt}, "TMAX_BLOCK_TIMEOUT is not whole seconds above 0"},
        {base + "TMAX_CALL_TIMEOUT=0\n", {}, "TMAX_CALL_TIMEOUT is not whole seconds above 0"},
        {base, {std::nullopt, "soon", std::nullopt}, "TMAX_CALL_TIMEOUT is not whole seconds above 0"},
        {base + "TMAX_MAX_REPLY=4294967296\n", {}, "TMAX_MAX_REPLY is not a number of bytes up to 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An override of "0" or "soon" is refused just as the same value in the file would be, and
        // "-1" shows that a sign is refused.
        const EnvParse parsed = ParseEnvSection(c.text, "JCORVALE", c.overrides);
        EXPECT_FALSE(parsed.settings);
        EXPECT_EQ(parsed.reason, c.reason);
    }
}

}  // namespace
}  // namespace velt::tmax
