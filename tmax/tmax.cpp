#include "tmax/tmax.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "platform/winpath.h"
#include "tmax/frame.h"

namespace velt::tmax {

namespace {

constexpr int kDefaultBlockTimeoutSeconds = 60;
constexpr uint64_t kDefaultMaxReply = 268435456;
// A TPSTART buffer is never read; it only has to exist.
constexpr long kTpstartBufferSize = 64;

std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A whole decimal number without sign; nothing for anything else.
std::optional<uint64_t> ParseUnsigned(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Milliseconds for poll, from whole seconds, without overflowing int.
int PollMillis(uint64_t seconds) {
    constexpr uint64_t kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return static_cast<int>(std::min(seconds, kMaxSeconds) * 1000);
}

// Memory for a large reply is touched page by page as it is filled; in 2 MiB pages
// that is a few hundred faults for an archive instead of tens of thousands. A hint:
// where the system does not take it, nothing changes.
void AdviseLargePages(char* data, std::size_t size) {
    constexpr std::uintptr_t kLargePage = 2u << 20;
    if (size < 2 * kLargePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

struct Client::State {
    bool envLoaded = false;
    std::string hostAddr;
    std::string hostPort;
    uint64_t connectTimeoutSeconds = 0;
    uint64_t blockTimeoutSeconds = kDefaultBlockTimeoutSeconds;
    uint64_t maxReply = kDefaultMaxReply;
    int fd = -1;

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Waits until the socket is ready for the events, at most the block timeout.
    IoResult Wait(short events) const {
        pollfd pfd{fd, events, 0};
        for (;;) {
            const int n = ::poll(&pfd, 1, PollMillis(blockTimeoutSeconds));
            if (n > 0) return IoResult::Ok;
            if (n == 0) return IoResult::Timeout;
            if (errno != EINTR) return IoResult::Closed;
        }
    }

    // Sends all the pieces; the block timeout applies to each stall.
    IoResult SendAll(iovec* pieces, int count) const {
        while (count > 0) {
            msghdr message{};
            message.msg_iov = pieces;
            message.msg_iovlen = static_cast<std::size_t>(count);
            const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    const IoResult waited = Wait(POLLOUT);
                    if (waited != IoResult::Ok) return waited;
                    continue;
                }
                return IoResult::Closed;
            }
            auto left = static_cast<std::size_t>(sent);
            while (count > 0 && left >= pieces->iov_len) {
                left -= pieces->iov_len;
                ++pieces;
                --count;
            }
            if (count > 0) {
                pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
                pieces->iov_len -= left;
            }
        }
        return IoResult::Ok;
    }

    // Reads exactly count bytes into out; the block timeout runs anew with every byte
    // that arrives.
    IoResult ReceiveExactly(char* out, std::size_t count) const {
        while (count > 0) {
            const ssize_t got = ::recv(fd, out, count, 0);
            if (got > 0) {
                out += got;
                count -= static_cast<std::size_t>(got);
                continue;
            }
            if (got == 0) return IoResult::Closed;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Closed;
            const IoResult waited = Wait(POLLIN);
            if (waited != IoResult::Ok) return waited;
        }
        return IoResult::Ok;
    }
};

Client::Client() : state_(new State) {}

Client::~Client() {
    state_->Close();
    delete state_;
}

int Client::tmaxreadenv(std::string_view windowsFile, std::string_view section) {
    std::string content;
    try {
        std::ifstream in(platform::HostPath(windowsFile), std::ios::binary);
        if (!in) {
            errno_ = TPEOS;
            return -1;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        content = buffer.str();
    } catch (const std::exception&) {
        errno_ = TPEOS;
        return -1;
    }

    section = Trim(section);
    if (section.size() >= 2 && section.front() == '[' && section.back() == ']')
        section = Trim(section.substr(1, section.size() - 2));

    // The keys of the first section of that name, upper-cased, with their values.
    std::optional<std::string> addr, port, connectTimeout, blockTimeout, maxReply;
    bool inSection = false;
    bool sectionSeen = false;
    std::string_view rest = content;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, eol));
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (sectionSeen) break;
            const std::size_t close = line.find(']');
            const std::string_view name =
                Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            inSection = platform::SameTextAscii(name, section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key = platform::UpperAscii(Trim(line.substr(0, equals)));
        std::string value(Trim(line.substr(equals + 1)));
        if (key == "TMAX_HOST_ADDR") addr = value;
        else if (key == "TMAX_HOST_PORT") port = value;
        else if (key == "TMAX_CONNECT_TIMEOUT") connectTimeout = value;
        else if (key == "TMAX_BLOCK_TIMEOUT") blockTimeout = value;
        else if (key == "TMAX_MAX_REPLY") maxReply = value;
    }
    if (!sectionSeen) {
        errno_ = TPEINVAL;
        return -1;
    }

    // The process environment wins over the file for the two optional settings.
    if (const char* fromEnv = std::getenv("TMAX_BLOCK_TIMEOUT")) blockTimeout = fromEnv;
    if (const char* fromEnv = std::getenv("TMAX_MAX_REPLY")) maxReply = fromEnv;

    // 0 stands for a value that is missing or not a number: no port or timeout is 0.
    const uint64_t portNumber = port ? ParseUnsigned(*port).value_or(0) : 0;
    const uint64_t connectSeconds = connectTimeout ? ParseUnsigned(*connectTimeout).value_or(0) : 0;
    const uint64_t blockSeconds =
        blockTimeout ? ParseUnsigned(*blockTimeout).value_or(0) : kDefaultBlockTimeoutSeconds;
    const auto maxReplyBytes = maxReply ? ParseUnsigned(*maxReply) : std::optional<uint64_t>(kDefaultMaxReply);
    if (!addr || addr->empty() || portNumber == 0 || portNumber > 65535 || connectSeconds == 0 ||
        blockSeconds == 0 || !maxReplyBytes || *maxReplyBytes > std::numeric_limits<uint32_t>::max()) {
        errno_ = TPEINVAL;
        return -1;
    }

    state_->hostAddr = *addr;
    state_->hostPort = std::to_string(portNumber);
    state_->connectTimeoutSeconds = connectSeconds;
    state_->blockTimeoutSeconds = blockSeconds;
    state_->maxReply = *maxReplyBytes;
    state_->envLoaded = true;
    return 1;
}

char* Client::tpalloc(const char* type, const char* /*subtype*/, long size) {
    if (type == nullptr || size < 0) {
        errno_ = TPEINVAL;
        return nullptr;
    }
    long bytes = 0;
    if (std::strcmp(type, "CARRAY") == 0) {
        bytes = std::max(size, 1L);
    } else if (std::strcmp(type, "TPSTART") == 0) {
        bytes = std::max(size, kTpstartBufferSize);
    } else {
        errno_ = TPENOENT;
        return nullptr;
    }
    char* buffer = static_cast<char*>(std::calloc(static_cast<std::size_t>(bytes), 1));
    if (buffer == nullptr) errno_ = TPELIMIT;
    return buffer;
}

void Client::tpfree(char* buffer) { std::free(buffer); }

int Client::tpstart(char* /*tpstartBuffer*/) {
    if (!state_->envLoaded) {
        errno_ = TPEPROTO;
        return -1;
    }
    state_->Close();

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(state_->hostAddr.c_str(), state_->hostPort.c_str(), &hints, &found) != 0) {
        errno_ = TPECLOSE;
        return -1;
    }

    // One deadline for all the addresses the name resolves to.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::min<uint64_t>(state_->connectTimeoutSeconds, 86400));
    int connected = -1;
    for (addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0) continue;
        bool ok = ::connect(fd, at->ai_addr, at->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                const int n = ::poll(&pfd, 1, static_cast<int>(left.count()));
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                }
                break;
            }
        }
        if (ok) {
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (connected < 0) {
        errno_ = TPECLOSE;
        return -1;
    }
    const int one = 1;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    state_->fd = connected;
    return 1;
}

long Client::SendCallReadHeader(const char* service, const char* request, long requestLength,
                                uint32_t& replyError) {
    if (state_->fd < 0) {
        errno_ = TPEPROTO;
        return -1;
    }
    if (service == nullptr || !IsValidServiceName(service) || requestLength < 0 ||
        (request == nullptr && requestLength > 0) ||
        static_cast<uint64_t>(requestLength) > std::numeric_limits<uint32_t>::max()) {
        errno_ = TPEINVAL;
        return -1;
    }

    std::string header = EncodeCallHeader(service, static_cast<std::size_t>(requestLength));
    iovec pieces[2] = {{header.data(), header.size()},
                       {const_cast<char*>(request), static_cast<std::size_t>(requestLength)}};
    // A host that refuses the call may close before taking all of it; its reply can
    // still be waiting, so a failed send goes on to read.
    if (state_->SendAll(pieces, requestLength > 0 ? 2 : 1) == IoResult::Timeout) return Fail(TPETIME);

    char headerBytes[kReplyHeaderSize];
    const IoResult got = state_->ReceiveExactly(headerBytes, sizeof headerBytes);
    if (got == IoResult::Timeout) return Fail(TPETIME);
    if (got == IoResult::Closed) return Fail(TPESVRDOWN);
    const ReplyHeader replyHeader = DecodeReplyHeader(headerBytes);
    if (!replyHeader.magicOk) return Fail(TPESYSTEM);
    if (replyHeader.dataLength > state_->maxReply) return Fail(TPELIMIT);
    replyError = replyHeader.error;
    return static_cast<long>(replyHeader.dataLength);
}

int Client::Fail(int error) {
    // Every failure inside a call leaves the stream out of step, so the connection goes.
    state_->Close();
    errno_ = error;
    return -1;
}

int Client::Received(IoResult got, uint32_t replyError) {
    if (got == IoResult::Timeout) return Fail(TPETIME);
    if (got == IoResult::Closed) return Fail(TPESVRDOWN);
    if (replyError != 0) {
        errno_ = static_cast<int>(replyError);
        return -1;
    }
    errno_ = 0;
    return 1;
}

int Client::tpcall(const char* service, char* request, long requestLength, char** reply,
                   long* replyLength, long /*flags*/) {
    if (replyLength != nullptr) *replyLength = 0;
    if (state_->fd >= 0 && (reply == nullptr || replyLength == nullptr)) {
        errno_ = TPEINVAL;
        return -1;
    }
    uint32_t replyError = 0;
    const long dataLength = SendCallReadHeader(service, request, requestLength, replyError);
    if (dataLength < 0) return -1;

    IoResult got = IoResult::Ok;
    if (dataLength > 0) {
        // The buffer is made to fit exactly and the data read straight into it: a
        // reply can be a whole archive.
        char* grown = static_cast<char*>(std::realloc(*reply, static_cast<std::size_t>(dataLength)));
        if (grown == nullptr) return Fail(TPELIMIT);
        *reply = grown;
        got = state_->ReceiveExactly(grown, static_cast<std::size_t>(dataLength));
    }
    if (got == IoResult::Ok) *replyLength = dataLength;
    return Received(got, replyError);
}

int Client::tpcall(const char* service, const char* request, long requestLength, std::size_t headSize,
                   std::string& head, std::string& body, long /*flags*/) {
    head.clear();
    body.clear();
    uint32_t replyError = 0;
    const long dataLength = SendCallReadHeader(service, request, requestLength, replyError);
    if (dataLength < 0) return -1;

    const auto length = static_cast<std::size_t>(dataLength);
    const std::size_t headLength = std::min(length, headSize);
    IoResult got = IoResult::Ok;
    try {
        head.resize(headLength);
        if (length > headLength) {
            // Sized before the data arrives, with the one spare byte, so it never moves.
            body.reserve(length - headLength + 1);
            AdviseLargePages(body.data(), body.capacity());
            body.resize(length - headLength);
        }
    } catch (const std::bad_alloc&) {
        head.clear();
        body.clear();
        return Fail(TPELIMIT);
    }
    if (headLength > 0) got = state_->ReceiveExactly(head.data(), headLength);
    if (got == IoResult::Ok && !body.empty()) got = state_->ReceiveExactly(body.data(), body.size());
    if (got != IoResult::Ok) {
        head.clear();
        body.clear();
    }
    return Received(got, replyError);
}

int Client::tpend() {
    state_->Close();
    return 1;
}

}  // namespace velt::tmax
