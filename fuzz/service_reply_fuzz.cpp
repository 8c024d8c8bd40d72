// What the launcher does with a service reply, whatever the host sends: TKmService
// makes a real call to a loopback host that answers with the fuzzed reply data, and
// the update steps take it from there (the file list, the selection and the downloads
// with their installs; or one download on its own). Errors may end the run, as they
// end the run sequence; a crash, a hang or a temporary file left behind may not, and
// the busy indicator is hidden again however the call ends.
//
// Input: byte 0 picks the step (even: the file list and what follows, odd: one
// download), byte 1 the reply's error number (0 for most values), the rest is the
// reply data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/loopback_peer.h"
#include "platform/codepage.h"
#include "platform/winpath.h"
#include "service/km_service.h"
#include "service/test_doubles.h"
#include "tmax/frame.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"
#include "update/download_file.h"
#include "update/download_updates.h"
#include "update/launcher_data.h"
#include "update/select_updates.h"
#include "update/server_list.h"

namespace {

constexpr const char* kAddress = "127.0.0.141";
constexpr const char* kHome = "C:\\Kelm\\bin\\au";

class Sink : public velt::service::MessageSink {
public:
    void ShowMessage(const std::string&) override { ++shown; }
    int shown = 0;
};

class Busy : public velt::service::BusyIndicator {
public:
    void ShowBusy() override { ++depth; }
    void HideBusy() override { --depth; }
    int depth = 0;
};

using velt::service::testing::LauncherSession;

struct Setup {
    velt::fuzz::LoopbackPeer peer{kAddress};
    velt::tmax::Client client;
    std::filesystem::path home;

    Setup() {
        velt::fuzz::ScratchDrive();
        ::unsetenv("TMAX_BLOCK_TIMEOUT");
        ::unsetenv("TMAX_MAX_REPLY");
        velt::tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\Tmax.env", kAddress, peer.Port(),
                                          "TMAX_BLOCK_TIMEOUT=5\r\n");
        FUZZ_REQUIRE(client.tmaxreadenv("C:\\Kelm\\bin\\Tmax.env", "JCORVALE") == 1, "tmaxreadenv");
        home = velt::platform::HostPath(kHome);
    }

    void FreshHome() {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        velt::platform::SetCurrentDirectory(kHome);
    }
};

uint32_t ErrorNumber(uint8_t selector) {
    switch (selector) {
        case 1: return velt::tmax::TPENOENT;
        case 2: return velt::tmax::TPESVCERR;
        case 3: return velt::tmax::TPESVCFAIL;
        case 4: return velt::tmax::TPESYSTEM;
        case 5: return 0xFFFFFFFFu;
        default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    if (size < 2) return 0;
    static Setup* setup = new Setup;
    setup->FreshHome();
    const bool listMode = bytes[0] % 2 == 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 2, size - 2);
    const auto header = velt::tmax::EncodeReplyHeader(ErrorNumber(bytes[1]),
                                                      static_cast<uint32_t>(data.size()));
    setup->peer.SetReply(std::string(header.data(), header.size()) + data);

    Sink sink;
    Busy busy;
    velt::service::KmServiceHooks hooks;
    hooks.pause = [](std::chrono::milliseconds) {};
    hooks.workstationAddress = [] { return std::string("127.000.000.141"); };
    velt::service::TKmService service(setup->client, sink, &busy, hooks);
    velt::update::LauncherData window(sink, service);
    window.SessionParams = LauncherSession();
    window.edt_HomeDir = kHome;

    try {
        if (listMode) {
            velt::update::LoadServerFileList(window);
            velt::update::ListServerArchives(window, &velt::update::kUnsignedFileListLimits);
            FUZZ_REQUIRE(window.rgd_Server_List.RowCount() <= std::max(window.ServerList.rows - 1, 0),
                         "more archives listed than rows announced");
            velt::update::SelectUpdates(window);
            // Every download gets the same reply; a few are enough.
            if (window.rgd_Compare.RowCount() <= 4) velt::update::DownloadUpdates(window);
        } else {
            const bool held = velt::update::DownloadFile(window, "VeltAuct.exe.zip");
            FUZZ_REQUIRE(held || window.KmMessageBinary1.DataView().empty(),
                         "an archive held after a failed download");
            FUZZ_REQUIRE(!std::filesystem::exists(setup->home / "VeltAuct.exe.zip"),
                         "the archive was written to disk");
        }
    } catch (const std::exception&) {
        // Ends the run sequence with a message box: allowed.
    }
    FUZZ_REQUIRE(busy.depth == 0, "busy indicator left showing");
    FUZZ_REQUIRE(service.RcvMsgStatus.size() == 1, "status is not one character");
    for (const auto& entry : std::filesystem::directory_iterator(setup->home)) {
        const std::string name = entry.path().filename().string();
        FUZZ_REQUIRE(name.empty() || name.front() != '.', "temporary file left behind: " + name);
    }
    return 0;
}
