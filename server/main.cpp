// velt-update-server: serves the file list and the downloads of a release folder to
// the launchers over the call protocol.
#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "server/call_log.h"
#include "server/expiry_watch.h"
#include "server/release_folder.h"
#include "server/server_args.h"
#include "server/service_host.h"

namespace {

constexpr int kExitFailure = 2;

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
    velt::server::ServerCommand command;
    try {
        command = velt::server::ParseServerArgs(
            std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const velt::server::ServerUsageError& error) {
        return Fail(error.what() +
                    (error.showUsage() ? "\n\n" + std::string(velt::server::kServerUsage) : ""));
    }
    if (std::holds_alternative<velt::server::ServerHelp>(command)) {
        std::cout << velt::server::kServerUsage;
        return 0;
    }
    if (std::holds_alternative<velt::server::ServerVersion>(command)) {
        std::cout << "velt-update-server " VELT_VERSION "\n";
        return 0;
    }
    auto& serve = std::get<velt::server::ServeCommand>(command);
    velt::server::ServiceHost::Options& options = serve.options;
    const std::filesystem::path& release = serve.release;

    // The folder must exist and be readable now; its files are read on each request.
    DIR* folder = ::opendir(release.c_str());
    if (folder == nullptr)
        return Fail("cannot read release folder " + release.string() + ": " + std::strerror(errno));
    ::closedir(folder);

    // The signals are taken by this thread alone: block them before any other thread
    // starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Request data of up to 1 MiB per connection come and go in large blocks. A fixed
    // threshold keeps every block from 128 KiB up in a mapping of its own, returned to
    // the system when it is freed; glibc's sliding threshold would otherwise move such
    // blocks onto the heap after the first few, where they stay after the crowd has
    // gone.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    if (const std::size_t fits = FitConnectionsToOpenFiles(options.maxConnections, options.threads);
        fits < options.maxConnections) {
        std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo) << "velt-update-server: "
                  << fits << " connections at most: the limit on open files allows no more" << std::endl;
        options.maxConnections = fits;
    }

    velt::server::ServiceHost host(options);
    velt::server::RegisterUpdateServices(host, release);
    try {
        host.Start();
    } catch (const std::system_error& error) {
        return Fail("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
                    error.what());
    }
    std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo)
              << "velt-update-server: serving " << release.string() << " on " << options.address
              << ":" << host.Port() << std::endl;

    // The signed list's expiry, now and every hour: a warning from a week before, an
    // error once launchers refuse it, each at most once a day.
    velt::server::ExpiryWatch expiry;
    velt::server::LogReleaseExpiry(expiry, release, std::time(nullptr));
    const timespec checkInterval{std::chrono::seconds(velt::server::kExpiryCheckInterval).count(), 0};
    int received = 0;
    for (;;) {
        received = sigtimedwait(&stopSignals, nullptr, &checkInterval);
        if (received == SIGINT || received == SIGTERM) break;
        if (received < 0 && errno == EAGAIN) velt::server::LogReleaseExpiry(expiry, release, std::time(nullptr));
    }
    std::cerr << velt::server::LogPriorityPrefix(velt::server::kLogInfo) << "velt-update-server: stopping ("
              << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    host.Stop();
    return 0;
}
