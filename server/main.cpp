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

#include "platform/codepage.h"
#include "platform/standard_error_file.h"
#include "server/call_log.h"
#include "server/expiry_watch.h"
#include "server/release_folder.h"
#include "server/server_args.h"
#include "server/server_settings.h"
#include "server/service_host.h"
#include "server/workstation_records.h"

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

// A line of the program's own.
void Say(int priority, const std::string& text) {
    std::cerr << velt::server::LogPriorityPrefix(priority) << "velt-update-server: " << text << std::endl;
}

int Fail(const std::string& message) {
    Say(velt::server::kLogError, message);
    return kExitFailure;
}

// Empty when the folder can be read now (its files are read on each request), else why not.
std::string UnreadableFolder(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return "cannot read release folder " + folder.string() + ": " + std::strerror(errno);
    ::closedir(dir);
    return {};
}

// SIGHUP: the log file opened again (a rotation tool moved the old one away), then the
// settings file read again. A new release folder is served from the next call on; a
// settings file that cannot be read, or names a folder that cannot be, leaves
// everything as it was.
void Reload(const velt::server::ServeCommand& serve, velt::server::ServerSettings& inUse,
            velt::server::ServedRelease& served, velt::server::ExpiryWatch& expiry) {
    using namespace velt::server;
    if (serve.logFile) {
        if (const std::error_code error = velt::platform::RedirectStandardErrorTo(*serve.logFile))
            Say(kLogError, "cannot reopen the log file " + serve.logFile->string() + ": " + error.message());
    }
    if (!serve.settingsFile) {
        Say(kLogInfo, "SIGHUP: log reopened; no settings file to read (--config)");
        return;
    }
    ServerSettings read;
    try {
        read = ReadServerSettings(*serve.settingsFile);
    } catch (const ServerUsageError& error) {
        Say(kLogError, std::string("SIGHUP: ") + error.what() + "; the settings in use stay");
        return;
    }
    if (read.release != inUse.release) {
        if (const std::string why = UnreadableFolder(read.release); !why.empty()) {
            Say(kLogError, "SIGHUP: " + why + "; still serving " + inUse.release.string());
            return;
        }
        served.Switch(std::make_shared<ReleaseFolder>(read.release));
        Say(kLogInfo, "SIGHUP: now serving " + read.release.string() + " (was " + inUse.release.string() + ")");
        inUse.release = read.release;
    }
    if (read.address != inUse.address || read.port != inUse.port) {
        Say(kLogWarning, "SIGHUP: LISTEN " + read.address + ":" + std::to_string(read.port) +
                             " takes a restart; still listening on " + inUse.address + ":" +
                             std::to_string(inUse.port));
    }
    Say(kLogInfo, "SIGHUP: settings read again from " + serve.settingsFile->string());
    LogReleaseExpiry(expiry, inUse.release, std::time(nullptr));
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
    if (const auto* status = std::get_if<velt::server::ServerStatus>(&command)) {
        std::error_code error;
        if (!std::filesystem::exists(status->stateFile, error))
            return Fail("no workstation records in " + status->stateFile.string() +
                        " (the server keeps them there with --state)");
        velt::server::WorkstationRecords records;
        records.Load(status->stateFile);
        std::cout << (status->json ? velt::server::RecordsJson(records.All())
                                   : velt::server::RecordsTable(records.All()));
        return 0;
    }
    auto& serve = std::get<velt::server::ServeCommand>(command);
    velt::server::ServiceHost::Options& options = serve.options;
    if (serve.logFile) {
        if (const std::error_code error = velt::platform::RedirectStandardErrorTo(*serve.logFile))
            return Fail("cannot open the log file " + serve.logFile->string() + ": " + error.message());
        velt::server::SetLogTarget(velt::server::LogTarget::Stream);
    }
    velt::server::ServerSettings inUse{serve.release, options.address, options.port};
    if (serve.settingsFile) {
        try {
            inUse = velt::server::ReadServerSettings(*serve.settingsFile);
        } catch (const velt::server::ServerUsageError& error) {
            return Fail(error.what());
        }
        options.address = inUse.address;
        options.port = inUse.port;
    }
    if (const std::string why = UnreadableFolder(inUse.release); !why.empty()) return Fail(why);

    // The signals are taken by this thread alone: block them before any other thread
    // starts, so every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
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

    // What each workstation did, noted as its calls end, saved every minute when it
    // changed and when the server stops.
    const auto records = std::make_shared<velt::server::WorkstationRecords>();
    if (serve.stateFile) records->Load(*serve.stateFile);
    options.onCallEnded = [records](const velt::server::CallEnded& call) {
        if (!call.ok) return;
        const std::time_t now = std::time(nullptr);
        if (call.service == velt::server::kFileListService) {
            records->NoteListCall(call.peerAddress, call.requestHeader, call.release, now);
        } else if (call.service == velt::server::kDownloadService && call.params.size() >= 2) {
            records->NoteDownload(call.peerAddress, call.requestHeader,
                                  {velt::platform::Cp949ToUtf8(call.params[1]), now, call.elapsed.count(),
                                   call.complete});
        }
    };
    auto saveRecords = [&] {
        if (serve.stateFile && records->Changed() && !records->Save(*serve.stateFile))
            Say(velt::server::kLogWarning, "cannot write the workstation records to " + serve.stateFile->string());
    };

    velt::server::ServiceHost host(options);
    const auto served = std::make_shared<velt::server::ServedRelease>(
        std::make_shared<velt::server::ReleaseFolder>(inUse.release));
    velt::server::RegisterUpdateServices(host, served);
    try {
        host.Start();
    } catch (const std::system_error& error) {
        return Fail("cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
                    error.what());
    }
    Say(velt::server::kLogInfo,
        "serving " + inUse.release.string() + " on " + options.address + ":" + std::to_string(host.Port()));

    // The signed list's expiry, now and every hour: a warning from a week before, an
    // error once launchers refuse it, each at most once a day.
    velt::server::ExpiryWatch expiry;
    velt::server::LogReleaseExpiry(expiry, inUse.release, std::time(nullptr));
    constexpr int kMinute = 60;
    const timespec saveInterval{kMinute, 0};
    const int minutesBetweenChecks = std::chrono::minutes(velt::server::kExpiryCheckInterval).count();
    int minutes = 0;
    int received = 0;
    for (;;) {
        received = sigtimedwait(&stopSignals, nullptr, &saveInterval);
        if (received == SIGINT || received == SIGTERM) break;
        if (received == SIGHUP) Reload(serve, inUse, *served, expiry);
        if (received < 0 && errno == EAGAIN) {
            saveRecords();
            if (++minutes % minutesBetweenChecks == 0)
                velt::server::LogReleaseExpiry(expiry, inUse.release, std::time(nullptr));
        }
    }
    Say(velt::server::kLogInfo, std::string("stopping (") + (received == SIGINT ? "SIGINT" : "SIGTERM") + ")");
    host.Stop();
    saveRecords();
    return 0;
}
