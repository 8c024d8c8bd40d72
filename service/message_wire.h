// The bytes of a service message that the launcher and the update server must agree
// on. A request is the 69-byte header, "###" and 0x1F, each parameter followed by
// 0x1F, and a closing 0x00. A reply is a 69-byte header whose status byte (offset 57)
// is "Y" or "N", then fields separated by 0x1F. Inside a reply body, 0x14 and eight
// decimal digits N open a binary payload of N bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace velt::service::wire {

inline constexpr std::size_t kHeaderSize = 69;
inline constexpr std::string_view kHeaderEndMark = "###\x1F";
inline constexpr std::size_t kRequestFixedSize = kHeaderSize + kHeaderEndMark.size();  // 73
inline constexpr std::size_t kStatusOffset = 57;
inline constexpr std::size_t kOutPosOffset = 62;
inline constexpr char kStatusOk = 'Y';
inline constexpr char kStatusFailed = 'N';
inline constexpr char kFieldSeparator = '\x1F';
inline constexpr char kRequestEnd = '\0';
inline constexpr char kBinaryMarker = '\x14';
inline constexpr std::size_t kBinaryLengthDigits = 8;
inline constexpr std::size_t kMaxBinaryPayload = 99'999'999;  // eight decimal digits

}  // namespace velt::service::wire
