// velt-fault-proxy: stands between the launcher and the update server on a loopback
// address and breaks one call in a chosen way, so the launcher meets a fault exactly
// where a test wants it.
//
//   velt-fault-proxy --listen ADDR:PORT --to ADDR:PORT --on SERVICE [--match TEXT]
//                    [--nth N] --after-bytes K --then kill:PID | reset | stall | close |
//                                                     trickle:BYTES_PER_SECOND
//   velt-fault-proxy --listen ADDR:PORT --silent
//
// Every call is passed through to the server, except the Nth call (default 1) of the
// service whose request holds TEXT (any call of it without --match): of its reply
// only K bytes reach the launcher, and then
//   kill:PID  the server (PID) is killed with SIGKILL while it is still sending; what it
//             had sent is passed on, then the connection ends as the server's did;
//   reset     the launcher's connection is reset;
//   stall     nothing more is sent and the connection stays open;
//   close     the launcher's connection is closed;
//   trickle:R the rest of the reply is passed on whole, but slowly: R bytes a second,
//             a twentieth of that every 50 ms (a slow line, not a broken one).
// --silent accepts every connection and never answers. One line per fault goes to
// standard output. Runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tmax/frame.h"

namespace {

struct Options {
    std::string listenAddress;
    uint16_t listenPort = 0;
    std::string toAddress;
    uint16_t toPort = 0;
    std::string service;
    std::string match;
    int nth = 1;
    long afterBytes = 0;
    std::string then;
    pid_t killPid = 0;
    long trickleRate = 0;
    bool silent = false;
};

Options options;
std::atomic<int> callsOfService{0};
std::mutex outputMutex;

void Say(const std::string& line) {
    const std::lock_guard lock(outputMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool SplitAddress(const std::string& text, std::string& address, uint16_t& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    address = text.substr(0, colon);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

sockaddr_in Endpoint(const std::string& address, uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    return where;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Holds the connection until the launcher gives up on it.
void WaitForHangUp(int fd) {
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

void Reset(int fd) {
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

void Serve(int client) {
    // The launcher sends one call per connection; a second would be passed on as well.
    velt::tmax::CallFrameReader reader(64u << 20);
    std::string frame;
    char buffer[65536];
    while (reader.state() == velt::tmax::CallFrameReader::State::NeedMore) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::close(client);
            return;
        }
        frame.append(buffer, static_cast<std::size_t>(got));
        reader.Feed(buffer, static_cast<std::size_t>(got));
    }
    if (options.silent) {
        Say("fault: " + reader.Service() + " accepted and never answered");
        WaitForHangUp(client);
        ::close(client);
        return;
    }
    const bool faulted = reader.Service() == options.service &&
                         reader.Data().find(options.match) != std::string::npos &&
                         ++callsOfService == options.nth;

    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Endpoint(options.toAddress, options.toPort);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        !SendAll(server, frame.data(), frame.size())) {
        ::close(server);
        ::close(client);
        return;
    }
    long passed = 0;
    bool fired = false;
    for (;;) {
        std::size_t want = sizeof buffer;
        if (faulted && !fired) want = static_cast<std::size_t>(std::min<long>(want, options.afterBytes - passed));
        if (faulted && !fired && want == 0) {
            fired = true;
            const std::string where = reader.Service() + " after " + std::to_string(passed) + " reply bytes: ";
            if (options.then == "reset") {
                Say("fault: " + where + "connection reset");
                Reset(client);
                ::close(server);
                return;
            }
            if (options.then == "close") {
                Say("fault: " + where + "connection closed");
                ::close(client);
                ::close(server);
                return;
            }
            if (options.then == "stall") {
                Say("fault: " + where + "no more bytes");
                WaitForHangUp(client);
                ::close(client);
                ::close(server);
                return;
            }
            if (options.then == "trickle") {
                Say("fault: " + where + "the rest at " + std::to_string(options.trickleRate) + " bytes a second");
                continue;
            }
            // kill: the server is stopped in the middle of sending, its connection
            // ends as the kernel ends it, and whatever it had sent still goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(options.killPid, SIGKILL);
            Say("fault: " + where + "server " + std::to_string(options.killPid) + " killed");
            continue;
        }
        const ssize_t got = ::recv(server, buffer, want, 0);
        if (got == 0) {
            ::shutdown(client, SHUT_WR);
            WaitForHangUp(client);
            break;
        }
        if (got < 0) {
            Reset(client);
            ::close(server);
            return;
        }
        if (fired && options.then == "trickle") {
            // Each piece of at most a twentieth of the rate, a twentieth of a second apart.
            const std::size_t piece = static_cast<std::size_t>(std::max<long>(options.trickleRate / 20, 1));
            bool sent = true;
            for (std::size_t at = 0; sent && at < static_cast<std::size_t>(got); at += piece) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                sent = SendAll(client, buffer + at, std::min(piece, static_cast<std::size_t>(got) - at));
            }
            if (!sent) break;
        } else if (!SendAll(client, buffer, static_cast<std::size_t>(got))) {
            break;
        }
        passed += got;
    }
    ::close(client);
    ::close(server);
}

bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--silent") {
            options.silent = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (name == "--listen") {
            if (!SplitAddress(value, options.listenAddress, options.listenPort)) return false;
        } else if (name == "--to") {
            if (!SplitAddress(value, options.toAddress, options.toPort)) return false;
        } else if (name == "--on") {
            options.service = value;
        } else if (name == "--match") {
            options.match = value;
        } else if (name == "--nth") {
            options.nth = std::stoi(value);
        } else if (name == "--after-bytes") {
            options.afterBytes = std::stol(value);
        } else if (name == "--then") {
            options.then = value;
            if (value.rfind("trickle:", 0) == 0) {
                options.trickleRate = std::stol(value.substr(8));
                options.then = "trickle";
            }
            if (value.rfind("kill:", 0) == 0) {
                options.killPid = static_cast<pid_t>(std::stol(value.substr(5)));
                options.then = "kill";
            }
        } else {
            return false;
        }
    }
    if (options.listenAddress.empty()) return false;
    if (options.silent) return true;
    return !options.toAddress.empty() && !options.service.empty() &&
           (options.then == "reset" || options.then == "stall" || options.then == "close" ||
            (options.then == "kill" && options.killPid > 0) ||
            (options.then == "trickle" && options.trickleRate > 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: velt-fault-proxy --listen ADDR:PORT --to ADDR:PORT --on SERVICE [--match TEXT]\n"
                     "                        [--nth N] --after-bytes K --then kill:PID|reset|stall|close|trickle:RATE\n"
                     "       velt-fault-proxy --listen ADDR:PORT --silent\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in at = Endpoint(options.listenAddress, options.listenPort);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 64) != 0) {
        std::perror("velt-fault-proxy: listen");
        return 1;
    }
    Say("listening on " + options.listenAddress + ":" + std::to_string(options.listenPort));
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::thread(Serve, client).detach();
    }
}
