// The update host's handling of request data, whatever it holds: the request parser,
// the call log line, and both update services over a small release folder that also
// holds a folder, a hidden file and a link out of it. A request that parses keeps its
// parameters byte for byte; the log line is valid UTF-8 on one line; a download
// succeeds only for a name the file list offers, whatever the case of its letters.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/winpath.h"
#include "server/call_log.h"
#include "server/release_folder.h"
#include "server/service_message.h"

namespace {

struct Setup {
    std::filesystem::path dir;
    std::shared_ptr<velt::server::ReleaseFolder> release;

    Setup() {
        dir = velt::fuzz::ScratchDrive() / "release";
        std::filesystem::create_directories(dir / "sub");
        velt::fuzz::WriteWholeFile(dir / "VeltAuct.exe", "program bytes");
        velt::fuzz::WriteWholeFile(dir / "notes.txt", "");
        velt::fuzz::WriteWholeFile(dir / ".hidden", "secret");
        velt::fuzz::WriteWholeFile(dir / "sub" / "inner.exe", "inner");
        std::error_code ignored;
        std::filesystem::create_symlink("/etc/hostname", dir / "outside.exe", ignored);
        release = std::make_shared<velt::server::ReleaseFolder>(dir);
    }
};

std::string Join(const velt::server::Request& request) {
    std::string text = request.header + "###\x1F";
    for (const std::string& param : request.params) text += param + '\x1F';
    return text + '\0';
}

bool Offered(const std::string& name) {
    return velt::platform::SameTextAscii(name, "VeltAuct.exe.zip") ||
           velt::platform::SameTextAscii(name, "notes.txt.zip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    const std::string data(reinterpret_cast<const char*>(bytes), size);

    const auto request = velt::server::ParseRequest(data);
    if (request) FUZZ_REQUIRE(Join(*request) == data, "a parsed request does not give back its bytes");

    velt::server::CallRecord record;
    record.peer = "127.0.0.1:1";
    record.service = data.substr(0, 32);
    record.request = data;
    record.replyHead = data;
    record.replyBytes = data.size();
    const std::string line = velt::server::FormatCallRecord(record);
    FUZZ_REQUIRE(velt::fuzz::IsValidUtf8(line), "log line is not UTF-8");
    FUZZ_REQUIRE(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
                 "log line breaks");

    const velt::server::ServiceReply list = setup->release->FileList(data);
    FUZZ_REQUIRE(list.error == 0 && list.data && list.data->size() >= 69, "file list reply");
    FUZZ_REQUIRE((*list.data)[57] == (request ? 'Y' : 'N'), "file list status");

    const velt::server::ServiceReply download = setup->release->Download(data);
    FUZZ_REQUIRE(download.error == 0 && download.data && download.data->size() >= 69, "download reply");
    if ((*download.data)[57] == 'Y') {
        FUZZ_REQUIRE(request && request->params.size() >= 2 && Offered(request->params[1]),
                     "a download served a name the list does not offer");
        const bool carried = (download.file && download.file->length() > 0) ||
                             (!download.more.empty() && download.more[0] && !download.more[0]->empty());
        FUZZ_REQUIRE(carried, "download without its archive");
    }
    return 0;
}
