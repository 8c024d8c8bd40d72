#include "server/reply_writer.h"

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>

#include "tmax/tmax.h"

namespace velt::server {

namespace {

using asio::ip::tcp;

// One turn of sendfile sends at most this much before the writer lets the other
// connections of its thread have a go.
constexpr std::size_t kSendFileTurn = 4u << 20;

}  // namespace

ReplyWriter::ReplyWriter(tcp::socket& socket, Listener& listener)
    : socket_(socket), listener_(listener) {}

void ReplyWriter::Start(ServiceReply reply, std::shared_ptr<void> owner) {
    if (ReplyDataLength(reply) > std::numeric_limits<uint32_t>::max())
        reply = ServiceReply{tmax::TPESYSTEM, nullptr, {}, nullptr};
    reply_ = std::move(reply);
    header_ = tmax::EncodeReplyHeader(reply_.error, static_cast<uint32_t>(ReplyDataLength(reply_)));
    outgoing_.clear();
    outgoing_.push_back(asio::buffer(header_));
    if (reply_.data && !reply_.data->empty()) outgoing_.push_back(asio::buffer(*reply_.data));
    for (const auto& piece : reply_.more)
        if (piece && !piece->empty()) outgoing_.push_back(asio::buffer(*piece));
    outgoingIndex_ = 0;
    fileSent_ = 0;
    WriteSome(std::move(owner));
}

void ReplyWriter::WriteSome(Owner owner) {
    // At most a handful of pieces per system call; each piece's front is trimmed as it
    // goes out. When more follows this batch the kernel holds back a part-filled
    // packet (MSG_MORE), so the header does not travel alone.
    std::size_t n = 0;
    for (std::size_t i = outgoingIndex_; i < outgoing_.size() && n < batch_.size(); ++i)
        batch_[n++] = outgoing_[i];
    const bool moreFollows = outgoingIndex_ + n < outgoing_.size() || reply_.file;
    socket_.async_send(std::span<const asio::const_buffer>(batch_.data(), n), moreFollows ? MSG_MORE : 0,
                       [this, owner](const asio::error_code& ec, std::size_t written) {
                           if (ec) {
                               Done(false);
                               return;
                           }
                           Advance(written, owner);
                       });
}

void ReplyWriter::Advance(std::size_t written, Owner owner) {
    while (written > 0 && outgoingIndex_ < outgoing_.size()) {
        auto& piece = outgoing_[outgoingIndex_];
        const std::size_t step = std::min(written, piece.size());
        piece += step;
        written -= step;
        if (piece.size() == 0) ++outgoingIndex_;
    }
    while (outgoingIndex_ < outgoing_.size() && outgoing_[outgoingIndex_].size() == 0) ++outgoingIndex_;
    listener_.OnReplyProgress();
    if (outgoingIndex_ < outgoing_.size()) {
        WriteSome(std::move(owner));
        return;
    }
    SendFile(std::move(owner));
}

// The file region, from the file to the socket inside the kernel: as much as the
// socket takes, then again when it is writable.
void ReplyWriter::SendFile(Owner owner) {
    const FileRegion* file = reply_.file.get();
    std::size_t turn = 0;
    while (file != nullptr && fileSent_ < file->length()) {
        if (turn >= kSendFileTurn) {
            // Let the thread's other connections run; carry on from the queue.
            asio::post(socket_.get_executor(), [this, owner] { SendFile(owner); });
            return;
        }
        off_t offset = static_cast<off_t>(file->offset() + fileSent_);
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(file->length() - fileSent_, kSendFileTurn));
        const ssize_t sent = ::sendfile(socket_.native_handle(), file->fd(), &offset, want);
        if (sent > 0) {
            fileSent_ += static_cast<uint64_t>(sent);
            turn += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (turn > 0) listener_.OnReplyProgress();
            socket_.async_wait(tcp::socket::wait_write, [this, owner](const asio::error_code& ec) {
                if (ec) {
                    Done(false);
                    return;
                }
                SendFile(owner);
            });
            return;
        }
        // The peer went away, or the file ended early: the reply cannot be completed.
        Done(false);
        return;
    }
    Done(true);
}

void ReplyWriter::Done(bool sent) {
    if (!sent) {
        listener_.OnReplyFailed();
        return;
    }
    reply_ = ServiceReply{};
    outgoing_.clear();
    listener_.OnReplySent();
}

}  // namespace velt::server
