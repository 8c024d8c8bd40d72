// The client library's environment-file parser on any text: it gives the section's
// settings or a reason, never both and never neither, never takes a section that the
// text does not name or one without a host address, and what it gives is always
// usable (a port, timeouts above 0, a reply limit a frame can carry).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/winpath.h"
#include "tmax/env_file.h"

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    return velt::platform::UpperAscii(text).find(velt::platform::UpperAscii(word)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(bytes), size);
    const velt::tmax::EnvParse parsed = velt::tmax::ParseEnvSection(content, "JCORVALE");
    FUZZ_REQUIRE(parsed.settings.has_value() == parsed.reason.empty(), "settings and reason");
    if (!parsed.settings) return 0;
    const velt::tmax::EnvSettings& s = *parsed.settings;
    FUZZ_REQUIRE(ContainsIgnoringCase(content, "JCORVALE"), "loaded a section the file lacks");
    FUZZ_REQUIRE(ContainsIgnoringCase(content, "TMAX_HOST_ADDR"), "loaded without a host address");
    FUZZ_REQUIRE(!s.hostAddr.empty() && s.hostPort != 0, "no host to connect to");
    FUZZ_REQUIRE(s.connectTimeoutSeconds > 0 && s.blockTimeoutSeconds > 0 && s.callTimeoutSeconds > 0,
                 "a timeout of 0");
    FUZZ_REQUIRE(s.maxReply <= std::numeric_limits<uint32_t>::max(), "a reply limit beyond a frame's length");
    return 0;
}
