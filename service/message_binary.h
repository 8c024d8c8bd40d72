// Decodes a binary payload: the marker 0x14, eight decimal digits N, then N bytes.
//
// Copies: Decode takes the payload by value, so a caller that moves Fields[0] in
// (Decode(std::move(service.Fields[0]))) hands over the string without copying it;
// the decoder keeps that string and points past its nine leading bytes. DataView()
// reads the decoded bytes in place. Passing an lvalue costs one copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velt::service {

class TKmMessageBinary {
public:
    // The number of decoded bytes.
    int64_t Size = 0;

    // Throws EConvertError when bytes 2 to 9 are not eight digits or the payload is
    // shorter than 9 + N; Data is then empty and Size keeps its value. The first byte
    // (the marker) is not checked.
    void Decode(std::string payload);

    // The decoded bytes: Size bytes, valid until the next Decode or Clear.
    std::string_view DataView() const;

    // Takes the decoded bytes out as a string of their own (this moves the nine
    // leading bytes off the front once); Data is empty afterwards.
    std::string TakeData();

    // Empties Data (Size keeps its value).
    void Clear();

private:
    std::string payload_;      // the whole payload as handed in
    std::size_t offset_ = 0;   // where the data starts inside payload_
    std::size_t length_ = 0;   // how many data bytes follow
};

}  // namespace velt::service
