// Cutting a byte string into fields at separator bytes.
//
// SplitBytes works on reply bodies: byte 0x14 opens a binary escape (eight decimal
// digits N, then N bytes of any value) whose bytes all belong to the field. SplitText
// works on text: it ends at the first 0x00 and has no escape. In both, a separator at
// the start or two in a row yield an empty field, a separator right before the end
// yields none, and empty data yields no fields. Both append to the target and never
// clear it.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "service/message_wire.h"

namespace velt::service {

// A set of byte values.
class ByteSet {
public:
    ByteSet() = default;
    ByteSet(std::initializer_list<unsigned char> bytes) {
        for (unsigned char b : bytes) bits_.set(b);
    }
    bool Contains(unsigned char b) const { return bits_.test(b); }
    void Add(unsigned char b) { bits_.set(b); }

private:
    std::bitset<256> bits_;
};

inline constexpr char kFieldSeparator = wire::kFieldSeparator;
inline constexpr char kCellSeparator = '\x1E';
inline constexpr char kEscapeMarker = wire::kBinaryMarker;
inline constexpr std::size_t kEscapeDigits = wire::kBinaryLengthDigits;

// Returns the number of fields added; 0 when data is empty or target is null.
// Throws EConvertError when an escape's eight bytes are not digits or its data runs
// past the end; the fields added before it stay in the target.
int SplitBytes(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view data,
               std::vector<std::string>* target);

// As SplitBytes, without escapes; the content ends at its first 0x00. Never throws
// a conversion error.
int SplitText(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view content,
              std::vector<std::string>* target);

// The scan under SplitBytes: calls onField with each field as a view into data, in
// order, and returns their number. Lets a caller decide how to keep the bytes (the
// service component adopts a reply body that is one whole field instead of copying
// it). Throws as SplitBytes does, after reporting the fields before the fault.
int ScanFields(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view data,
               const std::function<void(std::string_view)>& onField);

// Eight decimal digits as a length; throws EConvertError naming what was read.
std::size_t ParseEscapeLength(std::string_view eightBytes);

}  // namespace velt::service
