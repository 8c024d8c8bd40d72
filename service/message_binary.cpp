/*
 * Decodes a payload made of a marker byte, a decimal length N and N data bytes without copying the
 * data: Decode checks the length against the bytes present and then keeps the whole string.
 * DataView reads the data in place, TakeData hands the buffer out trimmed to the data, and Clear
 * releases it.
 */
#include "service/message_binary.h"

#include <utility>

#include "service/convert_error.h"
#include "service/field_split.h"

namespace velt::service {

namespace {
// Nine bytes come before the data: the marker plus the length digits. Decode reads the length from
// bytes 1 to 8.
constexpr std::size_t kPayloadPrefix = 1 + kEscapeDigits;  // marker and length
}

void TKmMessageBinary::Decode(std::string payload) {
    // Clearing first means a throw below leaves Data empty while Size keeps its previous value.
    Clear();
    if (payload.size() < kPayloadPrefix) {
        throw EConvertError("binary payload of " + std::to_string(payload.size()) +
                            " bytes has no complete length");
    }
    const std::size_t n = ParseEscapeLength(std::string_view(payload).substr(1, kEscapeDigits));
    // The check compares n with size minus the prefix rather than prefix plus n, so a huge
    // announced n cannot overflow. The subtraction cannot wrap because the size was checked just
    // above.
    if (n > payload.size() - kPayloadPrefix) {
        throw EConvertError("binary payload announces " + std::to_string(n) +
                            " bytes but holds " +
                            std::to_string(payload.size() - kPayloadPrefix));
    }
    // Adopt the string: no copy of the data bytes.
    payload_ = std::move(payload);
    offset_ = kPayloadPrefix;
    length_ = n;
    Size = static_cast<int64_t>(n);
}

std::string_view TKmMessageBinary::DataView() const {
    return std::string_view(payload_).substr(offset_, length_);
}

std::string TKmMessageBinary::TakeData() {
    std::string data = std::move(payload_);
    // For example, "\x14" "00000002abc" loses its nine leading bytes to leave "abc", and resize(2)
    // then gives "ab".
    data.erase(0, offset_);
    data.resize(length_);
    Clear();
    return data;
}

void TKmMessageBinary::Clear() {
    payload_.clear();
    // shrink_to_fit returns the buffer's memory as well, which matters when a large payload was
    // held.
    payload_.shrink_to_fit();
    offset_ = 0;
    length_ = 0;
}

}  // namespace velt::service
