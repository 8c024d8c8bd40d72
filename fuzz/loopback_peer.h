// A stand-in middleware host on a loopback address, for the targets that fuzz what
// the client side does with a reply. For each connection it reads one call frame,
// sends the bytes it was given (a reply frame, or anything at all), closes its sending
// side and waits for the client to hang up, so the client always sees every byte and
// then the end of the stream, never a reset or a stall.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velt::fuzz {

class LoopbackPeer {
public:
    // Listens on address:0 (a port of the system's choosing) and serves on a thread.
    explicit LoopbackPeer(const char* address);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const;

    // What the next connections are sent after their call frame.
    void SetReply(std::string bytes);

    // The service name and data of the last call frame received.
    std::string LastService() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velt::fuzz
