// velt-bench-update: updates one 64 MB program through velt-update-server on loopback
// (a separate process, so the figures are the launcher's alone) and prints the wall
// time of the four update steps, the peak resident set size, and, for comparison, the
// time a plain inflate of the same archive takes in this process.
//
//   velt-bench-update [SIZE_MB]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"
#include "service/km_service.h"
#include "tmax/test_env_file.h"
#include "tmax/tmax.h"
#include "update/download_file.h"
#include "update/download_updates.h"
#include "update/launcher_data.h"
#include "update/local_files.h"
#include "update/select_updates.h"
#include "update/server_list.h"

// Handed to posix_spawn so the server inherits VELT_ROOT, which is set before it is spawned.
extern char** environ;

namespace {

constexpr const char* kAddress = "127.0.0.69";
constexpr int kPort = 7777;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ru_maxrss is the process's peak so far, in KiB on Linux, not its current size, so successive
// readings never fall.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Program-like content, written in blocks so the bench never holds it whole:
// runs of repeated code-like bytes between stretches of random data, which
// compresses to roughly half.
void WriteProgram(const std::filesystem::path& path, size_t megabytes) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937 generator(2008);
    std::vector<char> block(1 << 20);
    for (size_t mb = 0; mb < megabytes; ++mb) {
        for (size_t i = 0; i < block.size();) {
            // Each run is 64 to 575 bytes, either fresh random bytes or the fill byte cycling
            // through fill, fill+1, fill+2 and fill+3; the last run is cut at the block edge, and
            // seed 2008 makes a given size always give the same file.
            const size_t run = 64 + generator() % 512;
            const bool random = generator() % 2 == 0;
            const char fill = static_cast<char>(generator());
            for (size_t j = 0; j < run && i < block.size(); ++j, ++i)
                block[i] = random ? static_cast<char>(generator()) : static_cast<char>(fill + (j % 4));
        }
        // Every block is exactly 1 MiB, so the file is megabytes << 20 bytes, the size the install
        // check expects.
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// Polls up to 100 times, 50 ms apart, about five seconds in all, by opening and closing a TCP
// connection; the first accepted connect means the server is listening.
bool WaitForServer() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kPort);
        ::inet_pton(AF_INET, kAddress, &addr.sin_addr);
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class PrintingSink : public velt::service::MessageSink {
public:
    // Each message the service or update steps show goes to stderr with a "message:" prefix.
    void ShowMessage(const std::string& text) override { std::cerr << "message: " << text << "\n"; }
};

// Inflates the archive file into a discarded buffer in 4096-byte chunks.
double PlainInflateSeconds(std::string_view bytes) {
    const auto start = Clock::now();
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    unsigned char chunk[4096];
    int result = Z_OK;
    // The output chunk is reused on every pass because only the time counts; the loop ends on
    // Z_STREAM_END or on any other result than Z_OK.
    while (result == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) std::cerr << "plain inflate failed: " << result << "\n";
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // SIZE_MB defaults to 64; text that is not a number parses as 0.
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    // mkdtemp replaces XXXXXX in place, so pattern becomes the new directory's path.
    char pattern[] = "/tmp/velt-bench-update-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    ::setenv("VELT_ROOT", root.c_str(), 1);
    // release is the folder the server serves; home, root/Kelm/bin/au, is where the install check
    // below looks for the program written through C:\Kelm\bin\au.
    const std::filesystem::path release = root / "release";
    const std::filesystem::path home = root / "Kelm" / "bin" / "au";
    std::filesystem::create_directories(release);
    std::filesystem::create_directories(home);
    WriteProgram(release / "VeltAuct.exe", megabytes);

    const std::string listen = std::string(kAddress) + ":" + std::to_string(kPort);
    const std::string releaseText = release.string();
    // The server's argv: --release with the release folder and --listen with address:port, ended
    // by nullptr as posix_spawn requires; the casts only drop const.
    std::vector<char*> args = {const_cast<char*>(VELT_UPDATE_SERVER), const_cast<char*>("--release"),
                               const_cast<char*>(releaseText.c_str()), const_cast<char*>("--listen"),
                               const_cast<char*>(listen.c_str()), nullptr};
    pid_t server = 0;
    if (posix_spawn(&server, VELT_UPDATE_SERVER, nullptr, nullptr, args.data(), environ) != 0) {
        std::cerr << "cannot start " << VELT_UPDATE_SERVER << "\n";
        return 1;
    }
    int status = 1;
    // Without a listening server nothing is measured, but the server is still killed and reaped
    // below.
    if (WaitForServer()) {
        velt::tmax::testing::WriteEnvFile("C:\\Kelm\\bin\\tmax.env", kAddress, kPort);
        velt::tmax::Client client;
        client.tmaxreadenv("C:\\Kelm\\bin\\tmax.env", "JCORVALE");
        PrintingSink sink;
        velt::service::KmServiceHooks hooks;
        hooks.workstationAddress = [] { return std::string("127.000.000.001"); };
        // The service sends through client and reports through sink; window is built on both, and
        // every update step below works on it.
        velt::service::TKmService service(client, sink, nullptr, hooks);
        velt::update::LauncherData window(sink, service);
        // The session parameters are converted from UTF-8 to code page 949 text before the service
        // sees them.
        window.SessionParams = {velt::platform::Utf8ToCp949("개인번호=1"),
                                velt::platform::Utf8ToCp949("화면번호=1"),
                                velt::platform::Utf8ToCp949("CALL구분=0"),
                                velt::platform::Utf8ToCp949("복구대상=N")};
        velt::platform::SetCurrentDirectory("C:\\Kelm\\bin\\au");
        window.edt_HomeDir = "C:\\KELM\\BIN\\AU";

        // Read before the clock starts, so this figure covers the file generation and setup.
        const long rssBefore = PeakRssKb();
        const auto start = Clock::now();
        // The four listing steps run in this order on the same window, and the listing time ends
        // after SelectUpdates.
        velt::update::ListLocalFiles(window);
        velt::update::LoadServerFileList(window);
        velt::update::ListServerArchives(window, &velt::update::kUnsignedFileListLimits);
        velt::update::SelectUpdates(window);
        // The file list's time is mostly the server compressing the release.
        const double listing = Seconds(start);
        // Fetches and installs what SelectUpdates chose; its share of the time is wall minus
        // listing.
        velt::update::DownloadUpdates(window);
        const double wall = Seconds(start);
        const long rssPeak = PeakRssKb();

        // Installed means the program is in home with exactly megabytes MiB, the size WriteProgram
        // wrote.
        const bool installed = std::filesystem::exists(home / "VeltAuct.exe") &&
                               std::filesystem::file_size(home / "VeltAuct.exe") == megabytes << 20;
        // The same archive again, kept this time, for the plain inflate.
        const bool fetched = velt::update::DownloadFile(window, "VeltAuct.exe.zip");
        // A view of the bytes DownloadFile left in KmMessageBinary1, used only when fetched is
        // true; -1 marks a failed fetch in the printed figures.
        const std::string_view archive = window.KmMessageBinary1.DataView();
        const double plain = fetched ? PlainInflateSeconds(archive) : -1;

        std::printf("file           %zu MB (archive %.1f MB)\n", megabytes,
                    fetched ? archive.size() / 1048576.0 : -1.0);
        std::printf("installed      %s\n", installed ? "yes" : "NO");
        std::printf("update wall    %.3f s (list %.3f s, download and install %.3f s)\n", wall,
                    listing, wall - listing);
        std::printf("peak RSS       %.1f MB (%.1f MB before the update)\n", rssPeak / 1024.0,
                    rssBefore / 1024.0);
        std::printf("plain inflate  %.3f s\n", plain);
        // The exit status depends only on the install check, not on the timings or the second
        // fetch.
        status = installed ? 0 : 1;
    } else {
        std::cerr << "velt-update-server did not come up on " << listen << "\n";
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing, so the temporary tree is
    // removed whatever the status.
    std::filesystem::remove_all(root, ec);
    return status;
}
