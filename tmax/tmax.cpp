#include "tmax/tmax.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "platform/memory_hint.h"
#include "platform/socket.h"
#include "tmax/env_file.h"
#include "tmax/frame.h"

namespace velt::tmax {

namespace {

// A TPSTART buffer is never read; it only has to exist.
constexpr long kTpstartBufferSize = 64;

// Whole seconds as milliseconds, cut to about 24 days (what a wait of int milliseconds
// holds), so that no large setting overflows.
std::chrono::milliseconds Millis(uint64_t seconds) {
    constexpr uint64_t kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return std::chrono::milliseconds(std::min(seconds, kMaxSeconds) * 1000);
}

}  // namespace

struct Client::State {
    std::optional<EnvSettings> env;
    platform::StreamSocket socket;
    // The limits of the call under way: the block timeout for each wait, and the call's
    // overall deadline.
    platform::SocketLimits limits;

    void Close() { socket.Close(); }

    // Starts the clock of a call.
    void StartCall() {
        limits.stall = Millis(env->blockTimeoutSeconds);
        limits.deadline = std::chrono::steady_clock::now() + Millis(env->callTimeoutSeconds);
    }

    IoResult Map(platform::SocketResult result) const {
        switch (result) {
            case platform::SocketResult::kOk: return IoResult::Ok;
            case platform::SocketResult::kTimeout: return IoResult::Timeout;
            case platform::SocketResult::kClosed: break;
        }
        return IoResult::Closed;
    }

    IoResult ReceiveExactly(char* out, std::size_t count) {
        return Map(socket.ReceiveExactly(out, count, limits));
    }
};

Client::Client() : state_(new State) {}

Client::~Client() {
    state_->Close();
    delete state_;
}

int Client::tmaxreadenv(std::string_view windowsFile, std::string_view section) {
    EnvLoad loaded = LoadEnvFile(windowsFile, section);
    if (!loaded.settings) {
        errno_ = loaded.error;
        return -1;
    }
    state_->env = std::move(loaded.settings);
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
    if (!state_->env) {
        errno_ = TPEPROTO;
        return -1;
    }
    state_->Close();
    // One deadline for all the addresses the name resolves to.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(std::min<uint64_t>(state_->env->connectTimeoutSeconds, 86400));
    state_->socket = platform::StreamSocket::Connect(state_->env->hostAddr, state_->env->hostPort, deadline);
    if (!state_->socket.IsOpen()) {
        errno_ = TPECLOSE;
        return -1;
    }
    return 1;
}

long Client::SendCallReadHeader(const char* service, const char* request, long requestLength,
                                uint32_t& replyError) {
    if (!state_->socket.IsOpen()) {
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
    const platform::SendPiece pieces[2] = {{header.data(), header.size()},
                                           {request, static_cast<std::size_t>(requestLength)}};
    state_->StartCall();
    // A host that refuses the call may close before taking all of it; its reply can
    // still be waiting, so a failed send goes on to read.
    if (state_->socket.SendAll(pieces, state_->limits) == platform::SocketResult::kTimeout) return Fail(TPETIME);

    char headerBytes[kReplyHeaderSize];
    const IoResult got = state_->ReceiveExactly(headerBytes, sizeof headerBytes);
    if (got == IoResult::Timeout) return Fail(TPETIME);
    if (got == IoResult::Closed) return Fail(TPESVRDOWN);
    const ReplyHeader replyHeader = DecodeReplyHeader(headerBytes);
    if (!replyHeader.magicOk) return Fail(TPESYSTEM);
    if (replyHeader.dataLength > state_->env->maxReply) return Fail(TPELIMIT);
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
    if (state_->socket.IsOpen() && (reply == nullptr || replyLength == nullptr)) {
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
            platform::AdviseLargePages(body.data(), body.capacity());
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
