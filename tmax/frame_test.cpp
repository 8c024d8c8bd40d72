/*
 * Checks the call frame reader against frames built by hand, each case run once with all its bytes
 * at once and once one byte at a time; both runs must reach the same state and take the same
 * count. Further tests read two frames in sequence across a Reset, compare the encoder with the
 * hand-built layout, refuse bad names and lengths, and round-trip a reply header.
 */
#include "tmax/frame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace velt::tmax {
namespace {

using State = CallFrameReader::State;

// Writes big-endian by hand, apart from the code under test, so that a shared mistake cannot hide.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A call frame put together by hand, so the reader is not checked against the encoder.
std::string RawFrame(std::string magic, std::string name, uint32_t length, std::string data) {
    // The length byte comes from the name's actual size, while the data length is a free
    // parameter, so a frame can announce more data than it carries, as the cut cases need.
    return magic + static_cast<char>(name.size()) + name + Be32(length) + data;
}

struct ReaderCase {
    const char* what;
    std::string bytes;
    std::size_t maxData;
    State state;
    // The expected count includes every byte up to the one that decided the state, but not a
    // refused byte.
    std::size_t taken;  // bytes the reader takes
    std::string service;
    std::string data;
};

class CallFrameReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CallFrameReaderCases, WholeAndByteByByteAgree) {
    const ReaderCase& c = GetParam();
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "byte by byte" : "all at once");
        CallFrameReader reader(c.maxData);
        std::size_t taken = 0;
        if (byteByByte) {
            // Feeding stops once the state is decided, so the bytes after the decision are never
            // offered and the two counts can be compared.
            for (std::size_t i = 0; i < c.bytes.size() && reader.state() == State::NeedMore; ++i)
                taken += reader.Feed(c.bytes.data() + i, 1);
        } else {
            taken = reader.Feed(c.bytes.data(), c.bytes.size());
        }
        EXPECT_EQ(reader.state(), c.state);
        EXPECT_EQ(taken, c.taken);
        if (c.state == State::Complete) {
            EXPECT_EQ(reader.Service(), c.service);
            EXPECT_EQ(reader.Data(), c.data);
        }
        // A decided reader takes nothing more.
        if (c.state != State::NeedMore) {
            // Even a valid magic is refused once the state is decided, until Reset.
            EXPECT_EQ(reader.Feed("VCP1", 4), 0u);
        }
    }
}

const std::string kName32(32, 'S');
// NUL, control and 0xFF bytes, which the name rule would refuse, pass unchanged as data.
const std::string kBinary("\x00\x1F\xFF\x14", 4);

INSTANTIATE_TEST_SUITE_P(
    Table, CallFrameReaderCases,
    ::testing::Values(
        ReaderCase{"empty data", RawFrame("VCP1", "A", 0, ""), 16, State::Complete, 10, "A", ""},
        ReaderCase{"binary data, longest name", RawFrame("VCP1", kName32, 4, kBinary), 16,
                   State::Complete, 4 + 1 + 32 + 4 + 4, kName32, kBinary},
        ReaderCase{"name bytes at both ends of the range", RawFrame("VCP1", "!~", 1, "x"), 16,
                   State::Complete, 12, "!~", "x"},
        ReaderCase{"data exactly at the limit", RawFrame("VCP1", "S", 16, std::string(16, 'd')), 16,
                   State::Complete, 26, "S", std::string(16, 'd')},
        ReaderCase{"bytes after the frame are left", RawFrame("VCP1", "S", 1, "x") + "VCP1", 16,
                   State::Complete, 11, "S", "x"},
        ReaderCase{"garbage", "GET / HTTP/1.0\r\n", 16, State::BadMagic, 0, "", ""},
        ReaderCase{"last magic byte wrong", RawFrame("VCP2", "S", 0, ""), 16, State::BadMagic, 3, "", ""},
        ReaderCase{"reply magic", RawFrame("VCR1", "S", 0, ""), 16, State::BadMagic, 2, "", ""},
        ReaderCase{"name length 0", RawFrame("VCP1", "", 0, ""), 16, State::BadName, 4, "", ""},
        ReaderCase{"name length 33", RawFrame("VCP1", kName32 + "S", 0, ""), 16, State::BadName, 4, "", ""},
        ReaderCase{"blank in name", RawFrame("VCP1", "A B", 0, ""), 16, State::BadName, 6, "", ""},
        ReaderCase{"DEL in name", RawFrame("VCP1", "A\x7F", 0, ""), 16, State::BadName, 6, "", ""},
        ReaderCase{"high byte in name", RawFrame("VCP1", "\xB0\xA1", 0, ""), 16, State::BadName, 5, "", ""},
        ReaderCase{"data over the limit", RawFrame("VCP1", "S", 17, ""), 16, State::DataTooLarge, 10, "", ""},
        ReaderCase{"largest length", RawFrame("VCP1", "S", 0xFFFFFFFF, ""), 1 << 20, State::DataTooLarge,
                   10, "", ""},
        ReaderCase{"cut inside the length", RawFrame("VCP1", "S", 5, "").substr(0, 8), 16, State::NeedMore,
                   8, "", ""},
        ReaderCase{"cut inside the data", RawFrame("VCP1", "S", 5, "abc"), 16, State::NeedMore, 13, "", ""}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) {
        std::string name;
        // gtest parameter names allow only letters, digits and '_', so every other character
        // becomes '_'.
        for (const char* p = info.param.what; *p; ++p) name.push_back(std::isalnum(*p) ? *p : '_');
        return name;
    });

TEST(CallFrameReader, ReadsCallsInSequenceAfterReset) {
    const std::string stream = EncodeCallFrame("FIRST", "one") + EncodeCallFrame("SECOND", "");
    CallFrameReader reader(1024);
    // The first frame is 4 + 1 + 5 + 4 + 3 = 17 bytes, and the remaining 15 are the second frame,
    // all taken after Reset.
    const std::size_t first = reader.Feed(stream.data(), stream.size());
    ASSERT_EQ(reader.state(), State::Complete);
    EXPECT_EQ(reader.Service(), "FIRST");
    EXPECT_EQ(reader.TakeData(), "one");
    reader.Reset();
    EXPECT_FALSE(reader.HasStarted());
    EXPECT_EQ(reader.Feed(stream.data() + first, stream.size() - first), stream.size() - first);
    ASSERT_EQ(reader.state(), State::Complete);
    EXPECT_EQ(reader.Service(), "SECOND");
    EXPECT_EQ(reader.Data(), "");
}

TEST(CallFrameEncoding, MatchesTheLayoutAndRefusesBadNames) {
    EXPECT_EQ(EncodeCallFrame("OMAN0307R6", std::string("\x00\x1F", 2)),
              RawFrame("VCP1", "OMAN0307R6", 2, std::string("\x00\x1F", 2)));
    for (const std::string& bad : {std::string(), std::string(33, 'S'), std::string("A B"),
                                  std::string("\x7F"), std::string("A\0B", 3)}) {
        EXPECT_FALSE(IsValidServiceName(bad)) << bad;
        EXPECT_THROW(EncodeCallHeader(bad, 0), std::invalid_argument) << bad;
    }
    // 0x100000000 is one over the largest 32-bit length.
    EXPECT_THROW(EncodeCallHeader("S", 0x100000000ull), std::invalid_argument);
}

TEST(ReplyHeader, EncodesBigEndianAndChecksMagic) {
    const auto header = EncodeReplyHeader(0x01020304, 0xA0B0C0D0);
    EXPECT_EQ(std::string(header.data(), header.size()), "VCR1" + Be32(0x01020304) + Be32(0xA0B0C0D0));

    char bytes[kReplyHeaderSize];
    std::copy(header.begin(), header.end(), bytes);
    ReplyHeader decoded = DecodeReplyHeader(bytes);
    EXPECT_TRUE(decoded.magicOk);
    EXPECT_EQ(decoded.error, 0x01020304u);
    EXPECT_EQ(decoded.dataLength, 0xA0B0C0D0u);

    // Turns "VCR1" into "VCR2", so only the magic check differs.
    bytes[3] = '2';
    EXPECT_FALSE(DecodeReplyHeader(bytes).magicOk);
}

}  // namespace
}  // namespace velt::tmax
