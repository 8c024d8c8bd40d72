// What a file-list reply from a host without the key costs the launcher: a child
// process serves the file-list service on loopback with a reply of a few header bytes
// and MIB MiB of one separator byte; this process makes the launcher's call, runs the
// release check, and prints its own peak resident memory (VmHWM) before and after.
//
//   velt-bench-hostile-list MIB key|unsigned cells|fields [ADDRESS]
//
// key: a public key is configured (the list's signature cannot verify); unsigned: no
// key and allow_unsigned=1. cells: the flood is of cell separators (0x1E) inside the
// grid payload; fields: of field separators (0x1F) after it. Prints one line:
//   reply_mib=N mode=M flood=F verdict=... peak_before_kb=N peak_after_kb=N
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "release/ed25519.h"
#include "release/launcher_trust.h"
#include "server/release_folder.h"
#include "server/service_host.h"
#include "server/service_message.h"
#include "service/km_service.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"
#include "update/launcher_data.h"
#include "update/release_guard.h"
#include "update/server_list.h"

namespace {

long PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class Sink : public velt::service::MessageSink {
public:
    void ShowMessage(const std::string&) override {}
};

// Serves until killed; writes one byte to `ready` once it listens.
[[noreturn]] void Serve(const std::string& address, uint16_t port, std::string payloadFields, int ready) {
    velt::server::ServiceHost::Options options;
    options.address = address;
    options.port = port;
    options.threads = 1;
    velt::server::ServiceHost host(options);
    host.Register(velt::server::kFileListService, [fields = std::move(payloadFields)](const std::string& request) {
        velt::server::ServiceReply reply;
        // The reply as the header and the body bytes given (the flood included as is).
        reply.data = std::make_shared<const std::string>(
            velt::server::ReplyHeader(request, true) + fields);
        return reply;
    });
    host.Start();
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) std::_Exit(1);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s MIB key|unsigned cells|fields [ADDRESS]\n", argv[0]);
        return 2;
    }
    const std::size_t mib = std::strtoul(argv[1], nullptr, 10);
    const std::string mode = argv[2], flood = argv[3];
    const std::string address = argc > 4 ? argv[4] : "127.0.0.171";
    const uint16_t port = 7777;

    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velt-hostile-list-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Kelm" / "bin");
    ::setenv("VELT_ROOT", root.c_str(), 1);
    velt::tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\tmax.env", address, port);

    int ready[2];
    if (::pipe(ready) != 0) return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        const std::string body = flood == "cells"
                                     ? "00003" + std::string(mib << 20, '\x1E') + "\x1F" + std::string(128, '0')
                                     : "00001x\x1E" + std::string(mib << 20, '\x1F');
        Serve(address, port, body, ready[1]);
    }
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) {
        std::fprintf(stderr, "the serving process did not start\n");
        return 1;
    }

    const long before = PeakRssKb();
    std::string verdict;
    {
        velt::tmax::Client client;
        if (client.tmaxreadenv("C:\\Kelm\\bin\\tmax.env", "JCORVALE") != 1) {
            std::fprintf(stderr, "tmaxreadenv failed\n");
            ::kill(server, SIGKILL);
            return 1;
        }
        Sink sink;
        velt::service::KmServiceHooks hooks;
        hooks.workstationAddress = [] { return std::string("127.000.000.171"); };
        velt::service::TKmService service(client, sink, nullptr, hooks);
        velt::update::LauncherData window(sink, service);
        using velt::platform::Utf8ToCp949;
        window.SessionParams = {Utf8ToCp949("화면번호=KMVER"), Utf8ToCp949("화면명=KELMVERUP"),
                                Utf8ToCp949("개인번호=000000000"), Utf8ToCp949("CALL구분=0"),
                                Utf8ToCp949("복구대상=0")};
        velt::release::TrustSettings trust;
        if (mode == "key") {
            trust.publicKeyHex = velt::release::PrivateKey::Generate().Public().Hex();
        } else {
            trust.allowUnsigned = true;
        }
        try {
            velt::update::LoadServerFileList(window);
            const auto decision = velt::update::GuardServerFileList(window, trust, velt::platform::Now());
            verdict = decision.downloadsAllowed ? "used" : "refused";
        } catch (const std::exception& e) {
            verdict = std::string("error(") + e.what() + ")";
        }
        if (service.RcvMsgStatus != "Y") verdict += ",call-failed";
    }
    const long after = PeakRssKb();
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    std::filesystem::remove_all(root);
    std::printf("reply_mib=%zu mode=%s flood=%s verdict=%s peak_before_kb=%ld peak_after_kb=%ld\n", mib,
                mode.c_str(), flood.c_str(), verdict.c_str(), before, after);
    return 0;
}
