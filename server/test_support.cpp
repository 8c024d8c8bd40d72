/*
 * Helpers for the server's tests that build inputs and take outputs apart: a file's write time set
 * from a local date, a launcher request built byte by byte, reply data split into status and
 * 0x1F-separated fields, and a zlib stream inflated. The helpers share no state.
 */
#include "server/test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <ctime>

#include "platform/datetime.h"
#include "service/field_split.h"

namespace velt::server::testing {

void SetLocalWriteTime(const std::filesystem::path& file, int year, int month, int day, int hour,
                       int minute, int second) {
    // An ASSERT in a void function returns from it, so a date MomentOf rejects leaves the file
    // untouched and fails the test.
    const auto moment = platform::MomentOf({year, month, day, hour, minute, second});
    ASSERT_TRUE(moment);
    const timespec times[2] = {{*moment, 0}, {*moment, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::string LauncherRequest(const std::string& service, const std::vector<std::string>& params) {
    std::string request = "20080805" "123456789" "010.020.030.040" "000000000" "KMVER ";
    // Padded with blanks or cut to exactly ten bytes: "OMAN0307R6" stays as it is, "AB" gets eight
    // blanks.
    request += (service + "          ").substr(0, 10);
    request += "Y00" "0" "        " "###\x1F";
    for (const auto& param : params) request += param + '\x1F';
    request.push_back('\0');
    return request;
}

SplitReply SplitReplyData(const std::string& replyData) {
    SplitReply split;
    if (replyData.size() < 69) return split;
    split.status = replyData[57];
    // The receiver appends the terminator.
    service::SplitBytes({0x1F}, {}, replyData.substr(69) + '\0', &split.fields);
    return split;
}

std::string Inflate(const std::string& zlibStream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zlibStream.data()));
    z.avail_in = static_cast<uInt>(zlibStream.size());
    std::string out;
    char chunk[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        // No input left and no progress possible means a cut-short stream; stopping here keeps the
        // loop from spinning.
        if (result == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const bool ended = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    // A truncated or corrupt stream, or one with trailing bytes, gives this marker instead of
    // partial output.
    return ended ? out : std::string("<not one whole zlib stream>");
}

}  // namespace velt::server::testing
