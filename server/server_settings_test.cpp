/*
 * Table-driven checks of ParseServerSettings. Each text is either read into the expected release,
 * address and port, or refused with a message containing the given fragment. A last check covers a
 * file that cannot be read.
 */
#include "server/server_settings.h"

#include <gtest/gtest.h>

#include "server/server_args.h"

namespace velt::server {
namespace {

TEST(ServerSettingsTest, ReadsTheReleaseFolderAndTheAddress) {
    struct Case {
        const char* text;
        // The release column also marks the outcome: nullptr means the text must be refused, and
        // refusal then holds a piece of the expected message.
        const char* release;  // nullptr: refused
        const char* address;
        uint16_t port;
        const char* refusal;
    } cases[] = {
        {"# the package's file\nRELEASE_DIR=/var/lib/velt-update-server/release\nLISTEN=0.0.0.0:7777\n",
         "/var/lib/velt-update-server/release", "0.0.0.0", 7777, nullptr},
        {"RELEASE_DIR=\"/srv/release two\"\r\n", "/srv/release two", "127.0.0.1", 7777, nullptr},
        {"RELEASE_DIR=/a\nLISTEN=::1:7000\nRELEASE_DIR=/b\n", "/b", "::1", 7000, nullptr},
        {"LISTEN=127.0.0.1:7777\n", nullptr, nullptr, 0, "conf gives no RELEASE_DIR"},
        {"RELEASE_DIR=\n", nullptr, nullptr, 0, "conf gives no RELEASE_DIR"},
        {"RELEASE_DIR=/r\nLISTEN=127.0.0.1\n", nullptr, nullptr, 0, "conf: LISTEN wants ADDR:PORT"},
    };
    // The cases include a comment line, a quoted value with a CRLF ending, and a repeated
    // RELEASE_DIR where the later value wins, together with an IPv6 LISTEN.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // The file name "conf" is what the refusal messages start with.
            const ServerSettings settings = ParseServerSettings(c.text, "conf");
            ASSERT_TRUE(c.release) << "accepted";
            EXPECT_EQ(settings.release, std::filesystem::path(c.release));
            EXPECT_EQ(settings.address, c.address);
            EXPECT_EQ(settings.port, c.port);
        } catch (const ServerUsageError& e) {
            // A refusal of a case meant to be accepted fails here, printing the message.
            ASSERT_TRUE(c.refusal) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ReadServerSettings("/nonexistent/update-server.conf"), ServerUsageError);
}

}  // namespace
}  // namespace velt::server
