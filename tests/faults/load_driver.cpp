// velt-load-driver: puts a running velt-update-server under bounded load on a loopback
// address and reports what held. While one normal client keeps asking for the file
// list, it holds many idle connections, trickles call frames a byte a second, sends
// garbage, bad names and oversize lengths, and runs many clients downloading at once;
// it samples the server's memory all along. Then it opens connections past the
// server's limit. Every loop ends by the clock; exit status 0 when every check held.
//
//   velt-load-driver --address A --port P --server-pid PID --env WINDOWS_PATH
//                    [--seconds 45] [--idle 1000] [--slow 20] [--downloaders 50]
//                    [--garbage-rate 20] [--max-connections N] [--idle-timeout 30]
//                    [--max-rss-mb 512] [--max-p95-ms 250] [--max-latency-ms 3000]
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/test_connection.h"
#include "tests/faults/service_client.h"
#include "tmax/frame.h"
#include "tmax/tmax.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using velt::server::testing::RawConnection;

// Command-line settings with their defaults. A maxConnections of 0 skips the connection-limit
// phase, and main refuses more than 600 seconds.
struct Options {
    std::string address = "127.0.0.150";
    uint16_t port = 7777;
    long serverPid = 0;
    std::string env;
    int seconds = 45;
    int idle = 1000;
    int slow = 20;
    int downloaders = 50;
    int garbageRate = 20;
    int maxConnections = 0;
    int idleTimeout = 30;
    int maxRssMb = 512;
    int maxP95Ms = 250;
    int maxLatencyMs = 3000;  // the client's own connect timeout
};

// Counts the checks that failed; the exit status is 0 only while this stays 0.
int failures = 0;

void Check(bool held, const std::string& what) {
    std::printf("%-6s %s\n", held ? "ok" : "FAILED", what.c_str());
    if (!held) ++failures;
}

// Returns the number after the first status line that starts with field; stol skips the blanks and
// stops at " kB". It returns -1 when the file or the line cannot be read, for example once the
// process has gone.
long RssKb(long pid, const char* field = "VmRSS:") {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// Signal 0 sends nothing; it only tests that the process exists and may be signalled.
bool Alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Timings of one kind of call, shared between threads: every member function takes the mutex.
struct Latencies {
    std::mutex mutex;
    std::vector<double> ms;
    std::vector<std::pair<double, double>> slowest;  // latency ms, seconds into the run
    Clock::time_point start = Clock::now();
    int calls = 0;
    int failed = 0;
    std::string firstFailure;

    void Add(const velt::faults::CallResult& result) {
        const std::lock_guard lock(mutex);
        ++calls;
        // elapsed is in microseconds, so dividing by 1000 gives milliseconds.
        ms.push_back(result.elapsed.count() / 1000.0);
        slowest.emplace_back(ms.back(), std::chrono::duration<double>(Clock::now() - start).count());
        // The pairs compare by latency first, so sorting in descending order and dropping the
        // fourth keeps the three slowest calls with their times into the run.
        std::sort(slowest.rbegin(), slowest.rend());
        if (slowest.size() > 3) slowest.pop_back();
        if (!result.ok) {
            ++failed;
            if (firstFailure.empty()) firstFailure = result.failure;
        }
    }
    std::string Slowest() {
        const std::lock_guard lock(mutex);
        std::string text;
        char item[64];
        for (const auto& [latency, when] : slowest) {
            std::snprintf(item, sizeof item, "%s%.0f ms at %.1f s", text.empty() ? "" : ", ", latency, when);
            text += item;
        }
        return text;
    }
    // Nearest rank without interpolation: index floor(p*n), clamped to n-1. With 20 samples, p 0.5
    // picks index 10, while p 0.95 (19) and p 1.0 (20, clamped to 19) both pick the maximum.
    double Percentile(double p) {
        const std::lock_guard lock(mutex);
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
    }
};

// Idle connections and slow senders: when each was opened and when the host closed it.
struct Watched {
    RawConnection connection;
    Clock::time_point opened;
    double closedAfter = -1;  // seconds, -1 while open
    std::string trickle;      // the bytes a slow sender still has to send
};

// Laid out as the eleven fixed-width header fields plus "###" and 0x1F, then three parameters each
// followed by 0x1F and a closing 0x00, and framed for the OMAN0307R6 service.
std::string FileListFrame() {
    std::string request = "20080805093015123127.000.000.001000000000KMVER OMAN0307R6Y000        ###\x1F";
    request += "42\x1F" "D\x1F" "20080805\x1F";
    request.push_back('\0');
    return velt::tmax::EncodeCallFrame("OMAN0307R6", request);
}

// One client that sends something the host must refuse, and what came of it.
enum class BadKind { Garbage, BadName, Oversize };

// Returns true only when the host answers with a reply frame carrying the expected error and no
// data, and then closes. A failed connect counts as false.
bool SendBad(const Options& options, BadKind kind, std::mt19937& random) {
    RawConnection connection;
    if (!connection.Connect(options.address, options.port, 3s)) return false;
    std::string bytes;
    // Garbage and a bad name both expect TPEINVAL; only the oversize length changes the
    // expectation, to TPELIMIT.
    uint32_t expected = velt::tmax::TPEINVAL;
    switch (kind) {
        case BadKind::Garbage:
            bytes = "GET / HTTP/1.0\r\n";
            for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
            break;
        case BadKind::BadName:
            bytes = std::string("VCP1\x05OM N0", 10);
            break;
        case BadKind::Oversize:
            bytes = std::string("VCP1\x0AOMAN0307R5\xFF\xFF\xFF\xF0", 19) + std::string(1000, 'x');
            expected = velt::tmax::TPELIMIT;
            break;
    }
    connection.Send(bytes);
    std::string received;
    const auto end = connection.ReadUntilEnd(received, Clock::now() + 10s);
    // The read waits at most 10 seconds; ending by the clock instead of Closed fails the check
    // even when the reply was right.
    const auto reply = velt::server::testing::ParseReplyFrame(received);
    return end == RawConnection::ReadEnd::Closed && reply && reply->error == expected &&
           reply->data.empty();
}

// firstFailure is a fixed array so that the whole struct can cross the pipe from the child as raw
// bytes.
struct DownloadCounts {
    long downloads = 0;
    long failures = 0;
    long bytes = 0;
    char firstFailure[200] = {};
};

// The downloading clients, each downloading the offered archives one after another
// until the deadline.
DownloadCounts RunDownloaders(const Options& options, const std::vector<velt::faults::OfferedArchive>& offered,
                              Clock::time_point deadline) {
    // The counters are atomic because every downloader thread adds to them; only the first failure
    // text needs the mutex.
    std::atomic<long> downloads{0}, failures{0}, bytes{0};
    std::mutex mutex;
    std::string firstFailure;
    std::vector<std::thread> threads;
    for (int d = 0; d < options.downloaders; ++d) {
        threads.emplace_back([&, d] {
            velt::faults::ServiceClient client(options.env);
            // Each thread starts at its own index and goes round the offered archives. With 3
            // archives, downloader 4 starts at archive 1.
            for (std::size_t i = static_cast<std::size_t>(d); Clock::now() < deadline; ++i) {
                const auto& archive = offered[i % offered.size()];
                const auto result = client.Download(archive);
                ++downloads;
                if (result.ok) {
                    bytes += static_cast<long>(archive.size);
                } else {
                    ++failures;
                    const std::lock_guard lock(mutex);
                    if (firstFailure.empty()) firstFailure = result.failure;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    DownloadCounts counts{downloads.load(), failures.load(), bytes.load(), {}};
    // At most 199 bytes are copied into the zeroed array, so the text stays terminated.
    firstFailure.copy(counts.firstFailure, sizeof counts.firstFailure - 1);
    return counts;
}

// Runs the downloaders in a process of their own at the lowest priority: on a network
// their work is done on their own machines, and here it must take neither the
// processor nor the memory map from the server and the normal client. The counts
// come back through the pipe.
pid_t StartDownloaders(const Options& options, const std::vector<velt::faults::OfferedArchive>& offered,
                       Clock::time_point deadline, int& readEnd) {
    // Returns -1 when the pipe cannot be made; main then skips reading and waiting and fails the
    // download check.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    // The child lowers itself to priority 19 and writes the counts once its deadline has passed.
    // It leaves by _exit with status 0 only when the whole struct was written.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::setpriority(PRIO_PROCESS, 0, 19);
        const DownloadCounts counts = RunDownloaders(options, offered, deadline);
        const ssize_t written = ::write(pipeEnds[1], &counts, sizeof counts);
        ::_exit(written == sizeof counts ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    // The parent keeps only the read end; reading from it later blocks until the child has written
    // or exited.
    readEnd = pipeEnds[0];
    return child;
}

// Only the error code is checked, so trailing characters are accepted: "12x" reads as 12.
bool ParseInt(const char* text, int& out) {
    const std::string_view view(text);
    return std::from_chars(view.data(), view.data() + view.size(), out).ec == std::errc();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Options come in name and value pairs; a last name without a value is ignored. A numeric
    // option whose value is not a number falls through to the error below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        int number = 0;
        const bool numeric = ParseInt(value, number);
        if (name == "--address") options.address = value;
        else if (name == "--env") options.env = value;
        else if (name == "--port" && numeric) options.port = static_cast<uint16_t>(number);
        else if (name == "--server-pid" && numeric) options.serverPid = number;
        else if (name == "--seconds" && numeric) options.seconds = number;
        else if (name == "--idle" && numeric) options.idle = number;
        else if (name == "--slow" && numeric) options.slow = number;
        else if (name == "--downloaders" && numeric) options.downloaders = number;
        else if (name == "--garbage-rate" && numeric) options.garbageRate = number;
        else if (name == "--max-connections" && numeric) options.maxConnections = number;
        else if (name == "--idle-timeout" && numeric) options.idleTimeout = number;
        else if (name == "--max-rss-mb" && numeric) options.maxRssMb = number;
        else if (name == "--max-latency-ms" && numeric) options.maxLatencyMs = number;
        else if (name == "--max-p95-ms" && numeric) options.maxP95Ms = number;
        else {
            std::cerr << "velt-load-driver: bad option " << name << " " << value << "\n";
            return 2;
        }
    }
    if (options.serverPid <= 0 || options.env.empty() || options.seconds > 600) {
        std::cerr << "velt-load-driver: --server-pid, --env needed; --seconds at most 600\n";
        return 2;
    }
    // Enough descriptors for every connection this run holds.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // Raises the soft descriptor limit to the hard one, because every RawConnection holds a
    // descriptor. That is 1000 idle and 20 slow connections by default, plus maxConnections+50 in
    // the last phase.
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    std::printf("load on %s:%d for %d s: %d idle, %d slow senders, %d downloaders, %d bad clients/s\n",
                options.address.c_str(), options.port, options.seconds, options.idle, options.slow,
                options.downloaders, options.garbageRate);

    // Baseline: the normal client alone.
    velt::faults::ServiceClient normal(options.env);
    if (!normal.Loaded()) {
        std::cerr << "velt-load-driver: cannot load " << options.env << "\n";
        return 2;
    }
    // The first file list makes the server compress the release: not its usual time.
    std::vector<velt::faults::OfferedArchive> offered;
    // This call also fills offered, the list the downloaders work through; its time is printed but
    // not checked.
    const auto first = normal.FileList(&offered);
    std::printf("first file list (the server compresses the release): %.1f ms\n",
                first.elapsed.count() / 1000.0);
    Latencies baseline;
    // Twenty calls, 50 ms apart, give the p50 and maximum that the under-load line compares
    // against.
    for (int i = 0; i < 20; ++i) {
        baseline.Add(normal.FileList());
        std::this_thread::sleep_for(50ms);
    }
    Check(baseline.failed == 0 && !offered.empty(),
          "baseline: " + std::to_string(baseline.calls - baseline.failed) + "/" +
              std::to_string(baseline.calls) + " file lists, " + std::to_string(offered.size()) +
              " archives offered" + (baseline.firstFailure.empty() ? "" : " (" + baseline.firstFailure + ")"));
    // This also seeds rssPeak, so the peak is never below the level before the load.
    const long rssBefore = RssKb(options.serverPid);

    // The load.
    std::atomic<bool> stop{false};
    const auto loadStart = Clock::now();
    int downloadPipe = -1;
    // The downloaders start first and run until the same deadline that ends the watch loop.
    const pid_t downloaders =
        StartDownloaders(options, offered, loadStart + std::chrono::seconds(options.seconds), downloadPipe);
    std::vector<Watched> idle(static_cast<std::size_t>(options.idle));
    std::vector<Watched> slow(static_cast<std::size_t>(options.slow));
    int idleOpened = 0;
    for (auto& w : idle) {
        if (w.connection.Connect(options.address, options.port, 3s)) ++idleOpened;
        // The open time is taken after the connect returns, so closedAfter measures the host's
        // idle time from the connection onward.
        w.opened = Clock::now();
    }
    for (auto& w : slow) {
        w.connection.Connect(options.address, options.port, 3s);
        w.opened = Clock::now();
        // Each slow sender owns a whole file-list frame, which the watch loop sends one byte a
        // second.
        w.trickle = FileListFrame();
    }

    std::vector<std::thread> threads;
    long rssPeak = rssBefore;
    std::mutex rssMutex;
    // Samples the server's resident memory every 100 ms until stop; the peak is shared under
    // rssMutex.
    threads.emplace_back([&] {
        while (!stop) {
            const long rss = RssKb(options.serverPid);
            {
                const std::lock_guard lock(rssMutex);
                rssPeak = std::max(rssPeak, rss);
            }
            std::this_thread::sleep_for(100ms);
        }
    });

    Latencies underLoad;
    underLoad.start = loadStart;
    // The normal client asks every 250 ms; its p95 and maximum are checked against maxP95Ms and
    // maxLatencyMs.
    threads.emplace_back([&] {
        while (!stop) {
            underLoad.Add(normal.FileList());
            std::this_thread::sleep_for(250ms);
        }
    });

    // The same call by hand, to tell the time to connect from the time to answer.
    Latencies probeConnect, probeAnswer;
    probeConnect.start = probeAnswer.start = loadStart;
    threads.emplace_back([&] {
        const std::string frame = FileListFrame();
        while (!stop) {
            RawConnection connection;
            const auto begin = Clock::now();
            velt::faults::CallResult connected, answered;
            connected.ok = connection.Connect(options.address, options.port, 5s);
            const auto made = Clock::now();
            connected.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(made - begin);
            probeConnect.Add(connected);
            // The answer is timed only after a successful connect, so a refused connect shows in
            // probeConnect alone.
            if (connected.ok) {
                answered.ok = connection.Send(frame) && connection.ReadReply(10s).has_value();
                answered.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - made);
                probeAnswer.Add(answered);
            }
            std::this_thread::sleep_for(250ms);
        }
    });

    std::map<BadKind, std::pair<int, int>> bad;  // kind -> sent, refused as the protocol says
    std::mutex badMutex;
    threads.emplace_back([&] {
        // The fixed seed makes the garbage bytes the same from run to run.
        std::mt19937 random(7);
        // A rate of 20 gives a 50000 µs pause, so at most 20 bad clients a second, fewer since
        // each exchange takes time too. std::max keeps a rate of 0 from dividing by zero.
        const auto pause = std::chrono::microseconds(1000000 / std::max(1, options.garbageRate));
        for (int n = 0; !stop; ++n) {
            // The kinds take turns in enum order: garbage, bad name, oversize.
            const auto kind = static_cast<BadKind>(n % 3);
            const bool asSaid = SendBad(options, kind, random);
            {
                const std::lock_guard lock(badMutex);
                auto& counts = bad[kind];
                ++counts.first;
                counts.second += asSaid ? 1 : 0;
            }
            std::this_thread::sleep_for(pause);
        }
    });

    // Watches idle and slow connections for the host's close, trickling a byte a
    // second into each slow one.
    const auto watchUntil = loadStart + std::chrono::seconds(options.seconds);
    auto nextTrickle = Clock::now();
    // Polls every 100 ms, so the close times are accurate to about a tenth of a second.
    while (Clock::now() < watchUntil) {
        const auto now = Clock::now();
        for (auto* group : {&idle, &slow}) {
            for (auto& w : *group) {
                // closedAfter is set once, and the local end is closed so that the next pass skips
                // it.
                if (w.closedAfter < 0 && w.connection.IsOpen() && w.connection.PeerHasClosed()) {
                    w.closedAfter = std::chrono::duration<double>(now - w.opened).count();
                    w.connection.Close();
                }
            }
        }
        if (now >= nextTrickle) {
            for (auto& w : slow) {
                if (w.closedAfter >= 0 || !w.connection.IsOpen() || w.trickle.empty()) continue;
                w.connection.Send(w.trickle.substr(0, 1));
                w.trickle.erase(0, 1);
            }
            // Adding a second to the planned time, rather than to now, keeps the pace at one byte
            // a second even when a pass runs late.
            nextTrickle += 1s;
        }
        std::this_thread::sleep_for(100ms);
    }
    // Ends the sampler, normal-client, probe and bad-client threads; the downloader process ends
    // by its own deadline.
    stop = true;
    for (auto& thread : threads) thread.join();
    DownloadCounts counts;
    // Blocks until the child writes. A short read, or no child at all, leaves countsRead false and
    // fails the download check.
    const bool countsRead = downloaders > 0 && ::read(downloadPipe, &counts, sizeof counts) == sizeof counts;
    int downloaderStatus = -1;
    if (downloaders > 0) ::waitpid(downloaders, &downloaderStatus, 0);
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();

    // What held under load.
    char text[256];
    std::snprintf(text, sizeof text,
                  "normal client under load: %d/%d answered, latency p50 %.1f ms p95 %.1f ms max %.1f ms "
                  "(alone: p50 %.1f ms max %.1f ms)",
                  underLoad.calls - underLoad.failed, underLoad.calls, underLoad.Percentile(0.5),
                  underLoad.Percentile(0.95), underLoad.Percentile(1.0), baseline.Percentile(0.5),
                  baseline.Percentile(1.0));
    Check(underLoad.failed == 0 && underLoad.calls > 0 && underLoad.Percentile(0.95) <= options.maxP95Ms &&
              underLoad.Percentile(1.0) <= options.maxLatencyMs,
          text + ("; slowest: " + underLoad.Slowest()) +
              (underLoad.firstFailure.empty() ? "" : "; first failure: " + underLoad.firstFailure));
    std::printf("probe: connect p50 %.1f ms max %.1f ms (slowest %s); answer p50 %.1f ms max %.1f ms (slowest %s)\n",
                probeConnect.Percentile(0.5), probeConnect.Percentile(1.0), probeConnect.Slowest().c_str(),
                probeAnswer.Percentile(0.5), probeAnswer.Percentile(1.0), probeAnswer.Slowest().c_str());
    std::snprintf(text, sizeof text, "downloads: %ld complete of %ld, %.1f MB in %.0f s (%.1f MB/s), %d at once",
                  counts.downloads - counts.failures, counts.downloads, counts.bytes / 1e6, loadSeconds,
                  counts.bytes / 1e6 / loadSeconds, options.downloaders);
    Check(countsRead && downloaderStatus == 0 && counts.failures == 0 && counts.downloads > 0,
          text + (counts.firstFailure[0] ? std::string("; first failure: ") + counts.firstFailure : ""));

    // Counts the closed connections of a group with their earliest and latest close times. With
    // none closed, earliest stays 1e9, hence the 0.0 printed in that case.
    const auto closedInTime = [&](const std::vector<Watched>& group, double& earliest, double& latest) {
        int closed = 0;
        earliest = 1e9;
        latest = 0;
        for (const auto& w : group) {
            if (w.closedAfter < 0) continue;
            ++closed;
            earliest = std::min(earliest, w.closedAfter);
            latest = std::max(latest, w.closedAfter);
        }
        return closed;
    };
    double earliest = 0, latest = 0;
    // The idle timeout can only be seen when the run outlasts it by 4 seconds; with the defaults,
    // 45 ≥ 34.
    const bool timeoutObservable = options.seconds >= options.idleTimeout + 4;
    int closed = closedInTime(idle, earliest, latest);
    std::snprintf(text, sizeof text, "idle connections: %d opened, %d closed by the host after %.1f to %.1f s",
                  idleOpened, closed, closed ? earliest : 0.0, latest);
    // Every connect must have succeeded. When the timeout is observable, every connection must
    // close between timeout-0.5 and timeout+3 seconds; otherwise none may close.
    Check(idleOpened == options.idle &&
              (!timeoutObservable ||
               (closed == options.idle && earliest >= options.idleTimeout - 0.5 &&
                latest <= options.idleTimeout + 3)) &&
              (timeoutObservable || closed == 0),
          text);
    closed = closedInTime(slow, earliest, latest);
    std::snprintf(text, sizeof text,
                  "slow senders (a byte a second): %d, %d closed by the host after %.1f to %.1f s", options.slow,
                  closed, closed ? earliest : 0.0, latest);
    // Slow senders must close in the same window as idle ones, so the bytes they trickle must not
    // extend a connection's life.
    Check(!timeoutObservable || (closed == options.slow && earliest >= options.idleTimeout - 0.5 &&
                                 latest <= options.idleTimeout + 3),
          text);
    // Indexed by the BadKind value, so the order must follow the enum.
    const char* names[] = {"garbage", "bad service names", "oversize lengths"};
    for (const auto& [kind, counts] : bad) {
        std::snprintf(text, sizeof text, "%s: %d sent, %d answered with their error and closed",
                      names[static_cast<int>(kind)], counts.first, counts.second);
        // Each kind must have been sent at least once, and every one refused as the protocol says.
        Check(counts.first > 0 && counts.first == counts.second, text);
    }
    const long rssAfterLoad = RssKb(options.serverPid);
    std::snprintf(text, sizeof text, "server memory: %.1f MB before, peak %.1f MB under load (limit %d MB), %.1f MB after",
                  rssBefore / 1024.0, rssPeak / 1024.0, options.maxRssMb, rssAfterLoad / 1024.0);
    // A positive peak shows that at least one sample was read; the limit is multiplied by 1024
    // because the samples are in kB.
    Check(rssPeak > 0 && rssPeak <= options.maxRssMb * 1024L, text);

    // Past the connection limit, once everything else has gone.
    for (auto* group : {&idle, &slow})
        for (auto& w : *group) w.connection.Close();
    // Gives the server time to release the closed connections before the limit is tested.
    std::this_thread::sleep_for(2500ms);
    if (options.maxConnections > 0) {
        // Opens 50 more than the limit. The check expects exactly 50 to be closed at once and the
        // limit held; the call while full is only reported, but the call after releasing must be
        // answered.
        const int extra = 50;
        std::vector<RawConnection> held(static_cast<std::size_t>(options.maxConnections + extra));
        int connected = 0;
        for (auto& connection : held) connected += connection.Connect(options.address, options.port, 3s) ? 1 : 0;
        std::this_thread::sleep_for(500ms);
        int closedAtOnce = 0;
        for (auto& connection : held) closedAtOnce += connection.PeerHasClosed() ? 1 : 0;
        const auto whileFull = normal.FileList();
        for (auto& connection : held) connection.Close();
        std::this_thread::sleep_for(500ms);
        const auto afterwards = normal.FileList();
        std::snprintf(text, sizeof text,
                      "connection limit %d: %d connections made, %d closed at once by the host, %d held; "
                      "a call while full %s, a call after %s",
                      options.maxConnections, connected, closedAtOnce, connected - closedAtOnce,
                      whileFull.ok ? "answered" : "refused", afterwards.ok ? "answered" : "refused");
        Check(connected - closedAtOnce == options.maxConnections && closedAtOnce == extra && afterwards.ok, text);
    }

    std::this_thread::sleep_for(1s);
    std::snprintf(text, sizeof text, "server alive at the end; memory %.1f MB, high-water mark %.1f MB",
                  RssKb(options.serverPid) / 1024.0, RssKb(options.serverPid, "VmHWM:") / 1024.0);
    Check(Alive(options.serverPid), text);
    std::printf("%d check(s) failed\n", failures);
    // Returns 1 when any check failed; option and setup errors returned 2 earlier.
    return failures == 0 ? 0 : 1;
}
