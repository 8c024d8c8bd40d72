// velt-bench-load: many concurrent clients on loopback, the same client for our update
// server and for a web server, so that their figures compare.
//
//   velt-bench-load --http ADDR:PORT PATH              [options]
//   velt-bench-load --vcp ADDR:PORT SERVICE [PARAM...] [options]
//     --connections N   clients at once (default 50)
//     --seconds S       how long to run (default 5; the run always stops by then)
//     --close           a new connection for every request (as the launcher calls)
//
// Each client sends a request, reads the whole reply and sends the next. Reply bodies
// are dropped inside the kernel (recv with MSG_TRUNC), so the client spends its time
// on requests, not on copying bytes. A reply counts only when it is a success: HTTP
// status 200, or call-protocol error 0 with the service status "Y".
//
// Prints one line: requests, bytes (body bytes received, partial replies included),
// seconds, requests per second, MB/s and errors.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peer_call.h"
#include "service/message_format.h"
#include "tmax/frame.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Protocol { Http, Vcp };

struct Options {
    Protocol protocol = Protocol::Http;
    sockaddr_in address{};
    std::string request;  // the bytes sent for every request
    int connections = 50;
    double seconds = 5;
    bool closeEach = false;
};

struct Totals {
    uint64_t requests = 0;
    uint64_t bytes = 0;
    uint64_t errors = 0;
};

// One client: a socket and where it is in its request.
struct Client {
    int fd = -1;
    bool connecting = false;
    std::size_t sent = 0;
    std::string head;         // reply bytes read before the body is known
    bool inBody = false;
    uint64_t bodyLeft = 0;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: velt-bench-load --http ADDR:PORT PATH [options]\n"
                 "       velt-bench-load --vcp ADDR:PORT SERVICE [PARAM...] [options]\n"
                 "options: --connections N  --seconds S  --close\n");
    std::exit(2);
}

sockaddr_in ParseAddress(const std::string& text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) Usage();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1)));
    if (::inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1) Usage();
    return address;
}

// A call frame of the request the launcher's service component builds.
std::string ServiceRequest(const std::string& service, const std::vector<std::string>& params) {
    return velt::tmax::EncodeCallFrame(service, velt::bench::LauncherRequestMessage(service, params));
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) Usage();
            return args[++i];
        };
        if (arg == "--connections") options.connections = std::atoi(value().c_str());
        else if (arg == "--seconds") options.seconds = std::atof(value().c_str());
        else if (arg == "--close") options.closeEach = true;
        else if (arg == "--http") options.protocol = Protocol::Http, positional.push_back(arg);
        else if (arg == "--vcp") options.protocol = Protocol::Vcp, positional.push_back(arg);
        else positional.push_back(arg);
    }
    if (positional.size() < 3 || options.connections < 1 || options.seconds <= 0) Usage();
    options.address = ParseAddress(positional[1]);
    if (options.protocol == Protocol::Http) {
        options.request = "GET " + positional[2] + " HTTP/1.1\r\nHost: bench\r\n" +
                          (options.closeEach ? "Connection: close\r\n" : "") + "\r\n";
    } else {
        options.request = ServiceRequest(
            positional[2], std::vector<std::string>(positional.begin() + 3, positional.end()));
    }
    return options;
}

class Load {
public:
    explicit Load(const Options& options) : options_(options), clients_(options.connections) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    }

    Totals Run() {
        for (std::size_t i = 0; i < clients_.size(); ++i) Open(i);
        const auto deadline = Clock::now() + std::chrono::duration<double>(options_.seconds);
        std::vector<epoll_event> events(clients_.size());
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                       static_cast<int>(left.count()));
            for (int k = 0; k < n; ++k) Serve(events[k].data.u64, events[k].events);
        }
        for (auto& client : clients_)
            if (client.fd >= 0) ::close(client.fd);
        return totals_;
    }

private:
    void Open(std::size_t index) {
        Client& client = clients_[index];
        client = Client{};
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int rc = ::connect(client.fd, reinterpret_cast<const sockaddr*>(&options_.address),
                                 sizeof options_.address);
        client.connecting = rc != 0 && errno == EINPROGRESS;
        if (rc != 0 && !client.connecting) {
            Fail(index);
            return;
        }
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = index;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client.fd, &event);
    }

    void Fail(std::size_t index) {
        ++totals_.errors;
        Reopen(index);
    }

    void Reopen(std::size_t index) {
        Client& client = clients_[index];
        if (client.fd >= 0) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, client.fd, nullptr);
            ::close(client.fd);
        }
        client.fd = -1;
        // A peer that refuses at once is not hammered in a tight loop.
        if (totals_.errors > 1000) return;
        Open(index);
    }

    void Want(std::size_t index, uint32_t events) {
        epoll_event event{};
        event.events = events;
        event.data.u64 = index;
        ::epoll_ctl(epoll_, EPOLL_CTL_MOD, clients_[index].fd, &event);
    }

    void Serve(std::size_t index, uint32_t events) {
        Client& client = clients_[index];
        if (client.fd < 0) return;
        if (events & EPOLLOUT) {
            if (client.connecting) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0) return Fail(index);
                client.connecting = false;
            }
            SendSome(index);
            return;
        }
        if (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) ReceiveSome(index);
    }

    void SendSome(std::size_t index) {
        Client& client = clients_[index];
        const std::string& request = options_.request;
        while (client.sent < request.size()) {
            const ssize_t n = ::send(client.fd, request.data() + client.sent,
                                     request.size() - client.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN) return;
                return Fail(index);
            }
            client.sent += static_cast<std::size_t>(n);
        }
        Want(index, EPOLLIN);
    }

    void ReceiveSome(std::size_t index) {
        Client& client = clients_[index];
        if (client.inBody) {
            // Dropped in the kernel: counted, never copied.
            const ssize_t n = ::recv(client.fd, nullptr,
                                     static_cast<std::size_t>(std::min<uint64_t>(client.bodyLeft, 1u << 30)),
                                     MSG_TRUNC | MSG_DONTWAIT);
            if (n == 0) return Fail(index);
            if (n < 0) {
                if (errno == EAGAIN) return;
                return Fail(index);
            }
            totals_.bytes += static_cast<uint64_t>(n);
            client.bodyLeft -= static_cast<uint64_t>(n);
            if (client.bodyLeft == 0) Done(index);
            return;
        }
        char buffer[16384];
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) return Fail(index);
        if (n < 0) {
            if (errno == EAGAIN) return;
            return Fail(index);
        }
        client.head.append(buffer, static_cast<std::size_t>(n));
        const int verdict = options_.protocol == Protocol::Http ? ReadHttpHead(client) : ReadVcpHead(client);
        if (verdict < 0) return Fail(index);
        if (verdict > 0 && client.bodyLeft == 0) Done(index);
    }

    // 1 when the reply head is complete and good (bodyLeft set, head bytes of the body
    // counted), 0 when more is needed, -1 for a failed or unreadable reply.
    int ReadHttpHead(Client& client) {
        const std::size_t end = client.head.find("\r\n\r\n");
        if (end == std::string::npos) return client.head.size() > 65536 ? -1 : 0;
        if (client.head.compare(0, 12, "HTTP/1.1 200") != 0) return -1;
        std::string lower = client.head.substr(0, end);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return -1;
        const uint64_t length = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
        return StartBody(client, end + 4, length);
    }

    int ReadVcpHead(Client& client) {
        constexpr std::size_t kHeader = velt::tmax::kReplyHeaderSize;
        if (client.head.size() < kHeader) return 0;
        char bytes[kHeader];
        std::memcpy(bytes, client.head.data(), kHeader);
        const auto header = velt::tmax::DecodeReplyHeader(bytes);
        if (!header.magicOk || header.error != 0) return -1;
        // The service's own status byte must have arrived and say "Y".
        const std::size_t status = kHeader + velt::service::kReplyStatusOffset;
        if (header.dataLength <= velt::service::kReplyStatusOffset) return -1;
        if (client.head.size() <= status) return 0;
        if (client.head[status] != 'Y') return -1;
        return StartBody(client, kHeader, header.dataLength);
    }

    int StartBody(Client& client, std::size_t bodyStart, uint64_t length) {
        const uint64_t have = client.head.size() - bodyStart;
        if (have > length) return -1;  // one request at a time: nothing may follow
        totals_.bytes += have;
        client.bodyLeft = length - have;
        client.inBody = true;
        return 1;
    }

    void Done(std::size_t index) {
        ++totals_.requests;
        Client& client = clients_[index];
        if (options_.closeEach) return Reopen(index);
        client.sent = 0;
        client.head.clear();
        client.inBody = false;
        client.bodyLeft = 0;
        Want(index, EPOLLOUT);
    }

    const Options& options_;
    std::vector<Client> clients_;
    int epoll_ = -1;
    Totals totals_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const auto start = Clock::now();
    const Totals totals = Load(options).Run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("requests=%llu bytes=%llu seconds=%.3f rps=%.1f mbps=%.1f errors=%llu\n",
                static_cast<unsigned long long>(totals.requests),
                static_cast<unsigned long long>(totals.bytes), seconds, totals.requests / seconds,
                totals.bytes / seconds / 1e6, static_cast<unsigned long long>(totals.errors));
    return totals.requests > 0 ? 0 : 1;
}
