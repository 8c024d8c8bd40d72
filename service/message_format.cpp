/*
 * Builds the text of a service request header. Each of eleven field texts is cut at its first
 * 0x00, then cut or blank-padded to its width from kHeaderFieldWidths, and the fields are joined
 * in index order before the "###" and 0x1F end mark. Helpers supply the date, time and workstation
 * address texts that fill the first three fields.
 */
#include "service/message_format.h"

#include <cstdio>

#include "platform/hostinfo.h"

namespace velt::service {

std::string FitHeaderField(int index, std::string_view value) {
    // Cutting at 0x00 first means bytes after an embedded zero never reach the field; when there
    // is no zero, find gives npos and substr keeps the whole value.
    value = value.substr(0, value.find('\0'));
    std::string field(value.substr(0, kHeaderFieldWidths[index]));
    // Short values are padded with blanks, so the result is always exactly the field's width. For
    // example, kScreenNumber is 6 wide, so "KMVER" becomes "KMVER ".
    field.resize(kHeaderFieldWidths[index], ' ');
    return field;
}

std::string RequestDateText(const velt::platform::DateTime& now) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d", now.year, now.month, now.day);
    return text;
}

std::string RequestTimeText(const velt::platform::DateTime& now) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d%03d", now.hour, now.minute, now.second,
                  now.millisecond);
    return text;
}

std::string FormatWorkstationAddress(const std::array<uint8_t, 4>& octets) {
    char text[32];
    std::snprintf(text, sizeof text, "%3d.%3d.%3d.%3d", octets[0], octets[1], octets[2],
                  octets[3]);
    std::string address = text;
    for (char& c : address) {
        if (c == ' ') c = '0';
    }
    return address;
}

std::string LookUpWorkstationAddress() {
    const auto octets = velt::platform::FirstIpv4Address(velt::platform::HostName());
    // The all-zero fallback has the same 15-byte width as a formatted address, so the header
    // layout never shifts.
    return octets ? FormatWorkstationAddress(*octets) : "000.000.000.000";
}

std::string JoinRequestHeader(const std::array<std::string, kHeaderFieldCount>& fields) {
    std::string header;
    header.reserve(kRequestFixedSize);
    // The widths add up to 69, so with the four-byte end mark the header is the 73 bytes reserved
    // above.
    for (int i = 0; i < kHeaderFieldCount; ++i) header += FitHeaderField(i, fields[i]);
    header += wire::kHeaderEndMark;
    return header;
}

}  // namespace velt::service
