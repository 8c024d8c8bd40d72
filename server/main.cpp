// velt-update-server: serves the file list and the downloads of a release folder to
// the launchers over the call protocol.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "server/call_log.h"
#include "server/service_host.h"

namespace {

constexpr int kExitFailure = 2;

constexpr char kUsage[] =
    "usage: velt-update-server --release DIR [--listen ADDR:PORT] [--threads N]\n"
    "                          [--max-connections N]\n"
    "       velt-update-server --help | --version\n"
    "\n"
    "Serves the files of the release folder DIR to the launchers: the file list\n"
    "(OMAN0307R6) and the download of one file as a zlib stream (OMAN0307R5).\n"
    "\n"
    "  --listen ADDR:PORT     address to listen on (default 127.0.0.1:7777)\n"
    "  --release DIR          the release folder (required)\n"
    "  --threads N            network threads (default 4)\n"
    "  --max-connections N    connections served at once; more are closed (default 1024)\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "Stops cleanly on SIGINT or SIGTERM. Exit status 2 on a usage error, an unreadable\n"
    "release folder or an address that cannot be bound.\n";

std::optional<unsigned long> ParseCount(std::string_view text) {
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// Every connection holds a descriptor. Raises the soft limit on open files as far as
// the hard limit allows and, when that is still too few, serves fewer connections, so
// that one past the limit is closed at once rather than left waiting in the listen
// queue for a descriptor. Returns the connection limit that fits.
std::size_t FitConnectionsToOpenFiles(std::size_t wanted, unsigned threads) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return wanted;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        ::getrlimit(RLIMIT_NOFILE, &files);
    }
    // The host's own: standard streams, listener, a few per network thread, archives.
    const rlim_t reserve = 64 + 4 * static_cast<rlim_t>(threads);
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= wanted + reserve) return wanted;
    return files.rlim_cur > reserve + 1 ? static_cast<std::size_t>(files.rlim_cur - reserve) : 1;
}

int Fail(const std::string& message) {
    std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogError) << "velt-update-server: "
              << message << "\n";
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    velt::server::SetLogTarget(velt::server::DetectLogTarget());
    velt::server::ServiceHost::Options options;
    std::optional<std::filesystem::path> release;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "velt-update-server " VELT_VERSION "\n";
            return 0;
        }
        if (i + 1 >= argc) return Fail("missing value after " + std::string(arg) + "\n\n" + kUsage);
        const std::string_view value = argv[++i];
        if (arg == "--listen") {
            const std::size_t colon = value.rfind(':');
            const auto port = colon == std::string_view::npos ? std::nullopt
                                                               : ParseCount(value.substr(colon + 1));
            if (!port || *port > 65535 || colon == 0)
                return Fail("--listen wants ADDR:PORT, not \"" + std::string(value) + "\"");
            options.address = std::string(value.substr(0, colon));
            options.port = static_cast<uint16_t>(*port);
        } else if (arg == "--release") {
            release = std::filesystem::path(value);
        } else if (arg == "--threads") {
            const auto count = ParseCount(value);
            if (!count || *count > 256) return Fail("--threads wants 1 to 256");
            options.threads = static_cast<unsigned>(*count);
        } else if (arg == "--max-connections") {
            const auto count = ParseCount(value);
            if (!count) return Fail("--max-connections wants a positive number");
            options.maxConnections = *count;
        } else {
            return Fail("unknown option " + std::string(arg) + "\n\n" + kUsage);
        }
    }
    if (!release) return Fail("--release DIR is required\n\n" + std::string(kUsage));

    // The folder must exist and be readable now; its files are read on each request.
    DIR* folder = ::opendir(release->c_str());
    if (folder == nullptr)
        return Fail("cannot read release folder " + release->string() + ": " + std::strerror(errno));
    ::closedir(folder);

    // The signals are taken by this thread alone: block them before any other thread
    // starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    if (const std::size_t fits = FitConnectionsToOpenFiles(options.maxConnections, options.threads);
        fits < options.maxConnections) {
        std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo) << "velt-update-server: "
                  << fits << " connections at most: the limit on open files allows no more" << std::endl;
        options.maxConnections = fits;
    }

    velt::server::ServiceHost host(options);
    velt::server::RegisterUpdateServices(host, *release);
    try {
        host.Start();
    } catch (const std::system_error& error) {
        return Fail("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
                    error.what());
    }
    std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo)
              << "velt-update-server: serving " << release->string() << " on " << options.address
              << ":" << host.Port() << std::endl;

    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo) << "velt-update-server: stopping ("
              << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    host.Stop();
    return 0;
}
