// Writes one reply frame on a connection: the frame header, the reply data and its
// further pieces as gathered writes straight from where they are held, then the file
// region, if any, from the file to the socket inside the kernel (sendfile). Runs on
// the connection's loop; the socket must be non-blocking.
#pragma once

// A standard header before asio: asio picks its allocation functions by what the
// standard library says it has, and every file must see the same, or a block one file
// allocates with aligned_alloc is freed by another with operator delete.
#include <cstddef>

#define ASIO_STANDALONE 1
#define ASIO_NO_DEPRECATED 1
#include <asio.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "server/service_reply.h"
#include "tmax/frame.h"

namespace velt::server {

class ReplyWriter {
public:
    // Told how the reply goes; called on the connection's loop.
    class Listener {
    public:
        virtual void OnReplyProgress() = 0;  // bytes went out: the idle time runs anew
        virtual void OnReplySent() = 0;      // the whole frame is out; the reply is let go
        virtual void OnReplyFailed() = 0;    // the connection broke or the file ended early
    protected:
        ~Listener() = default;
    };

    ReplyWriter(asio::ip::tcp::socket& socket, Listener& listener);

    // Starts writing the reply. Data over 4 GiB cannot be framed and goes out as a
    // TPESYSTEM error instead. owner is kept alive by every wait of the write (the
    // connection that holds this writer).
    void Start(ServiceReply reply, std::shared_ptr<void> owner);

private:
    // Each wait holds the owner, never the writer itself: a connection dropped with
    // its loop is not kept alive by its own writer.
    using Owner = std::shared_ptr<void>;
    void WriteSome(Owner owner);
    void Advance(std::size_t written, Owner owner);
    void SendFile(Owner owner);
    void Done(bool sent);

    asio::ip::tcp::socket& socket_;
    Listener& listener_;
    ServiceReply reply_;
    std::array<char, tmax::kReplyHeaderSize> header_{};
    std::vector<asio::const_buffer> outgoing_;
    std::size_t outgoingIndex_ = 0;
    std::array<asio::const_buffer, 8> batch_;  // the pieces of the write in flight
    uint64_t fileSent_ = 0;                    // bytes of the file region sent
};

}  // namespace velt::server
