// The request and reply messages of a service call.
//
// Request: eleven fixed-width header fields (69 bytes), "###", 0x1F, then each
// parameter followed by 0x1F, then 0x00. Reply: a 69-byte header of which only the
// status (offset 57) and out-position (offset 62) are read, then the body of fields
// separated by 0x1F; the receiver appends a 0x00.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "service/message_wire.h"

namespace velt::service {

inline constexpr int kHeaderFieldCount = 11;
inline constexpr std::array<std::size_t, kHeaderFieldCount> kHeaderFieldWidths = {
    8, 9, 15, 9, 6, 10, 1, 1, 1, 1, 8};

enum HeaderField : int {
    kRequestDate = 0,
    kRequestTime = 1,
    kWorkstationAddress = 2,
    kPersonalNumber = 3,
    kScreenNumber = 4,
    kServiceNameField = 5,
    kStatusFlag = 6,
    kFixedFlag = 7,
    kCallKind = 8,
    kRecoveryTarget = 9,
    kReserved = 10,
};

inline constexpr std::size_t kHeaderSize = wire::kHeaderSize;              // the eleven fields
inline constexpr std::size_t kRequestFixedSize = wire::kRequestFixedSize;  // plus "###" and 0x1F
inline constexpr std::size_t kReplyHeaderSize = wire::kHeaderSize;
inline constexpr std::size_t kReplyStatusOffset = wire::kStatusOffset;
inline constexpr std::size_t kReplyOutPosOffset = wire::kOutPosOffset;

// The value cut at its first 0x00, padded with blanks and cut to the field's width.
std::string FitHeaderField(int index, std::string_view value);

// "yyyymmdd" and "hhnnsszzz".
std::string RequestDateText(const velt::platform::DateTime& now);
std::string RequestTimeText(const velt::platform::DateTime& now);

// The four octets as "%3d.%3d.%3d.%3d" with every blank turned into "0": 15 bytes.
std::string FormatWorkstationAddress(const std::array<uint8_t, 4>& octets);

// The workstation's address looked up now: its host name's first IPv4 address,
// or "000.000.000.000" when the name has none.
std::string LookUpWorkstationAddress();

// The 73 fixed bytes from eleven field texts (each fitted to its width).
std::string JoinRequestHeader(const std::array<std::string, kHeaderFieldCount>& fields);

}  // namespace velt::service
