// The client library's environment-file reader on any file content: it loads the
// section or refuses it, and never takes a section that the file does not name or
// one without a host address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/winpath.h"
#include "tmax/tmax.h"

namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    return velt::platform::UpperAscii(text).find(velt::platform::UpperAscii(word)) != std::string::npos;
}

struct Setup {
    std::filesystem::path file;
    Setup() {
        velt::fuzz::ScratchDrive();
        ::unsetenv("TMAX_BLOCK_TIMEOUT");
        ::unsetenv("TMAX_MAX_REPLY");
        file = velt::platform::HostPath("C:\\Kelm\\bin\\au\\tmax.env");
        std::filesystem::create_directories(file.parent_path());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    const std::string_view content(reinterpret_cast<const char*>(bytes), size);
    velt::fuzz::WriteWholeFile(setup->file, content);
    velt::tmax::Client client;
    const int loaded = client.tmaxreadenv("C:\\Kelm\\bin\\au\\Tmax.env", "JCORVALE");
    FUZZ_REQUIRE(loaded == 1 || loaded == -1, "tmaxreadenv result");
    if (loaded == 1) {
        FUZZ_REQUIRE(ContainsIgnoringCase(content, "JCORVALE"), "loaded a section the file lacks");
        FUZZ_REQUIRE(ContainsIgnoringCase(content, "TMAX_HOST_ADDR"), "loaded without a host address");
    } else {
        FUZZ_REQUIRE(client.gettperrno() != 0, "refused without an error number");
    }
    return 0;
}
