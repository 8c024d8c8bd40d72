// The frames of the call protocol: a call frame from client to host ("VCP1", name
// length, name, data length, data) and a reply frame from host to client ("VCR1",
// error number, data length, data). Integers are unsigned 32-bit big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::tmax {

inline constexpr std::string_view kCallMagic = "VCP1";
inline constexpr std::string_view kReplyMagic = "VCR1";
inline constexpr std::size_t kMaxServiceNameLength = 32;
inline constexpr std::size_t kReplyHeaderSize = 12;

// A service name may be 1 to 32 bytes, each 0x21 to 0x7E.
bool IsValidServiceName(std::string_view name);

// Everything of a call frame before its data: magic, name length, name, data length.
// Throws std::invalid_argument for an invalid name or data over 4 GiB - 1.
std::string EncodeCallHeader(std::string_view service, std::size_t dataLength);
std::string EncodeCallFrame(std::string_view service, std::string_view data);

// The 12 bytes before a reply's data.
std::array<char, kReplyHeaderSize> EncodeReplyHeader(uint32_t error, uint32_t dataLength);

struct ReplyHeader {
    bool magicOk = false;
    uint32_t error = 0;
    uint32_t dataLength = 0;
};
ReplyHeader DecodeReplyHeader(const char (&bytes)[kReplyHeaderSize]);

// Reads call frames from a byte stream handed to it in pieces of any size. It never
// holds more than one frame and never reads past what it was given.
class CallFrameReader {
public:
    enum class State {
        NeedMore,      // the frame is not complete yet
        Complete,      // Service() and Data() hold the frame
        BadMagic,      // the first four bytes are not "VCP1"
        BadName,       // name length 0 or over 32, or a byte outside 0x21..0x7E
        DataTooLarge,  // the announced data length is over the limit
    };

    explicit CallFrameReader(std::size_t maxDataLength);

    // Takes bytes until the frame is complete or found bad; returns how many it took.
    // The bytes it did not take belong to whatever follows the frame. Once the state
    // is anything but NeedMore it takes nothing until Reset.
    std::size_t Feed(const char* bytes, std::size_t count);

    State state() const { return state_; }
    bool HasStarted() const { return received_ > 0; }
    const std::string& Service() const { return service_; }
    const std::string& Data() const { return data_; }
    std::string TakeData() { return std::move(data_); }

    // Ready for the next frame on the same stream.
    void Reset();

private:
    std::size_t maxDataLength_;
    State state_ = State::NeedMore;
    std::size_t received_ = 0;  // bytes of the current frame taken so far
    unsigned char fixed_[4] = {};
    std::size_t nameLength_ = 0;
    uint32_t dataLength_ = 0;
    std::string service_;
    std::string data_;
};

}  // namespace velt::tmax
