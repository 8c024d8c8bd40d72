/*
 * Builds and reads the bytes of the call protocol. The encoders write call and reply headers with
 * big-endian lengths, and DecodeReplyHeader splits 12 received bytes back into their fields.
 * CallFrameReader is a state machine that uses received_, the count of bytes taken so far, to tell
 * which part of a call frame the next byte belongs to. It stops at the first byte that makes the
 * frame complete or bad, so any bytes after it are left for the caller.
 */
#include "tmax/frame.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace velt::tmax {

namespace {

// Most significant byte first: 0x01020304 is written as 01 02 03 04.
void PutUint32(char* out, uint32_t value) {
    out[0] = static_cast<char>((value >> 24) & 0xFF);
    out[1] = static_cast<char>((value >> 16) & 0xFF);
    out[2] = static_cast<char>((value >> 8) & 0xFF);
    out[3] = static_cast<char>(value & 0xFF);
}

// The bytes are unsigned, so a byte such as 0xA0 is not sign-extended when it is shifted into
// place.
uint32_t GetUint32(const unsigned char* in) {
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) |
           uint32_t{in[3]};
}

// Printable ASCII without the space: '!' up to '~'.
bool IsNameByte(unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; }

// Offsets of the frame's parts, counted from the frame's first byte.
constexpr std::size_t kNameLengthOffset = 4;
// The name starts after the length byte; the data length follows at kNameOffset plus the name
// length.
constexpr std::size_t kNameOffset = 5;

}  // namespace

bool IsValidServiceName(std::string_view name) {
    if (name.empty() || name.size() > kMaxServiceNameLength) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsNameByte(static_cast<unsigned char>(c)); });
}

std::string EncodeCallHeader(std::string_view service, std::size_t dataLength) {
    if (!IsValidServiceName(service)) throw std::invalid_argument("invalid service name");
    if (dataLength > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("request data too large");
    std::string header(kCallMagic);
    // The check above keeps the size between 1 and 32, so it fits in the single length byte.
    header.push_back(static_cast<char>(service.size()));
    header.append(service);
    char length[4];
    PutUint32(length, static_cast<uint32_t>(dataLength));
    // A 10-byte name gives a header of 4 + 1 + 10 + 4 = 19 bytes.
    header.append(length, 4);
    return header;
}

std::string EncodeCallFrame(std::string_view service, std::string_view data) {
    std::string frame = EncodeCallHeader(service, data.size());
    frame.append(data);
    return frame;
}

std::array<char, kReplyHeaderSize> EncodeReplyHeader(uint32_t error, uint32_t dataLength) {
    std::array<char, kReplyHeaderSize> header{};
    std::memcpy(header.data(), kReplyMagic.data(), 4);
    PutUint32(header.data() + 4, error);
    PutUint32(header.data() + 8, dataLength);
    return header;
}

// The error and length are decoded even when the magic is wrong, so callers must check magicOk
// before using them.
ReplyHeader DecodeReplyHeader(const char (&bytes)[kReplyHeaderSize]) {
    ReplyHeader header;
    header.magicOk = std::memcmp(bytes, kReplyMagic.data(), 4) == 0;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes);
    header.error = GetUint32(raw + 4);
    header.dataLength = GetUint32(raw + 8);
    return header;
}

CallFrameReader::CallFrameReader(std::size_t maxDataLength) : maxDataLength_(maxDataLength) {}

void CallFrameReader::Reset() {
    state_ = State::NeedMore;
    received_ = 0;
    nameLength_ = 0;
    dataLength_ = 0;
    // fixed_ needs no clearing, because each of its four bytes is written before it is read.
    service_.clear();
    data_.clear();
}

std::size_t CallFrameReader::Feed(const char* bytes, std::size_t count) {
    std::size_t taken = 0;
    while (state_ == State::NeedMore && taken < count) {
        const auto byte = static_cast<unsigned char>(bytes[taken]);
        if (received_ < kNameLengthOffset) {
            // Magic: checked byte by byte so garbage is refused at its first byte.
            if (byte != static_cast<unsigned char>(kCallMagic[received_])) {
                state_ = State::BadMagic;
                return taken;
            }
            ++taken;
            ++received_;
        } else if (received_ == kNameLengthOffset) {
            // Checked before any name byte arrives, so a frame with a bad length is refused having
            // taken only 4 bytes.
            if (byte == 0 || byte > kMaxServiceNameLength) {
                state_ = State::BadName;
                return taken;
            }
            nameLength_ = byte;
            ++taken;
            ++received_;
        } else if (received_ < kNameOffset + nameLength_) {
            if (!IsNameByte(byte)) {
                state_ = State::BadName;
                return taken;
            }
            service_.push_back(static_cast<char>(byte));
            ++taken;
            ++received_;
        } else if (received_ < kNameOffset + nameLength_ + 4) {
            // The index runs from 0 to 3 over the four length bytes.
            fixed_[received_ - kNameOffset - nameLength_] = byte;
            ++taken;
            ++received_;
            if (received_ == kNameOffset + nameLength_ + 4) {
                dataLength_ = GetUint32(fixed_);
                // The 4 length bytes are already counted as taken, so with the name "S" the reader
                // reports 10 bytes.
                if (dataLength_ > maxDataLength_) {
                    state_ = State::DataTooLarge;
                    return taken;
                }
                // Grown as the bytes come, so a peer that announces much and sends
                // little holds little memory.
                data_.reserve(std::min<std::size_t>(dataLength_, 64 * 1024));
                // A frame with no data is complete at its last length byte, and no further byte is
                // taken.
                if (dataLength_ == 0) state_ = State::Complete;
            }
        } else {
            // Data: take as much as the frame still needs in one piece.
            const std::size_t want = dataLength_ - data_.size();
            const std::size_t piece = std::min(want, count - taken);
            data_.append(bytes + taken, piece);
            taken += piece;
            received_ += piece;
            if (data_.size() == dataLength_) state_ = State::Complete;
        }
    }
    return taken;
}

}  // namespace velt::tmax
