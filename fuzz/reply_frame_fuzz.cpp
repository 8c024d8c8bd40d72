// The client library reading a reply from a host that sends any bytes at all, then
// ends the stream. What tpcall gives back must follow the table of the call protocol:
// fewer than twelve bytes or fewer data bytes than announced -> -1 and 29, bad magic
// -> 12, data over TMAX_MAX_REPLY -> 5, else the data with 1 and 0 or -1 and e.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/loopback_peer.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"

namespace {

constexpr const char* kAddress = "127.0.0.140";
constexpr uint32_t kMaxReply = 65536;

struct Setup {
    velt::fuzz::LoopbackPeer peer{kAddress};
    velt::tmax::Client client;

    Setup() {
        velt::fuzz::ScratchDrive();
        ::unsetenv("TMAX_BLOCK_TIMEOUT");
        ::unsetenv("TMAX_MAX_REPLY");
        velt::tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\au\\Tmax.env", kAddress, peer.Port(),
                                          "TMAX_BLOCK_TIMEOUT=5\r\nTMAX_MAX_REPLY=65536\r\n");
        FUZZ_REQUIRE(client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE") == 1,
                     "tmaxreadenv");
    }
};

uint32_t BigEndian(std::string_view bytes) {
    uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    const std::string sent(reinterpret_cast<const char*>(bytes), size);
    setup->peer.SetReply(sent);

    velt::tmax::Client& client = setup->client;
    char* start = client.tpalloc("TPSTART", nullptr, 0);
    FUZZ_REQUIRE(client.tpstart(start) == 1, "tpstart to the loopback peer");
    client.tpfree(start);
    char request[] = "request";
    char* reply = client.tpalloc("CARRAY", nullptr, 16);
    long replyLength = -1;
    const int result = client.tpcall("OMAN0307R6", request, sizeof request, &reply, &replyLength, 0);
    const int error = client.gettperrno();
    client.tpend();

    // What the table says for these bytes.
    int expectedResult = -1;
    int expectedError = 0;
    std::string_view expectedData;
    if (sent.size() < 12) {
        expectedError = velt::tmax::TPESVRDOWN;
    } else if (sent.compare(0, 4, "VCR1") != 0) {
        expectedError = velt::tmax::TPESYSTEM;
    } else {
        const uint32_t e = BigEndian(std::string_view(sent).substr(4, 4));
        const uint32_t m = BigEndian(std::string_view(sent).substr(8, 4));
        if (m > kMaxReply) {
            expectedError = velt::tmax::TPELIMIT;
        } else if (sent.size() - 12 < m) {
            expectedError = velt::tmax::TPESVRDOWN;
        } else {
            expectedData = std::string_view(sent).substr(12, m);
            expectedError = static_cast<int>(e);
            expectedResult = e == 0 ? 1 : -1;
        }
    }
    FUZZ_REQUIRE(result == expectedResult, "tpcall gave " + std::to_string(result));
    FUZZ_REQUIRE(error == expectedError, "gettperrno gave " + std::to_string(error) + ", not " +
                                             std::to_string(expectedError));
    FUZZ_REQUIRE(replyLength == static_cast<long>(expectedData.size()), "reply length");
    FUZZ_REQUIRE(reply != nullptr, "reply buffer lost");
    FUZZ_REQUIRE(std::string_view(reply, static_cast<std::size_t>(replyLength)) == expectedData,
                 "reply data");
    client.tpfree(reply);
    return 0;
}
