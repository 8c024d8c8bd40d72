/*
 * Exercises the signed list end to end with a generated key. The fixture builds a two-entry list,
 * encodes it and signs it, and each test feeds CheckSignedList altered payloads, signatures, last
 * releases or clock times, then checks the verdict. The tests cover the exact payload bytes, the
 * round trip back to entries, byte-by-byte tampering, bad signature texts, release ordering,
 * expiry at its boundary, payloads of the wrong form and the optional sixth column.
 * CheckSignedRows signs whatever rows it gets, so a rejection there can only come from the form.
 */
#include "release/signed_list.h"

#include <gtest/gtest.h>

#include "release/grid_payload.h"
#include "release/hex.h"
#include "platform/winpath.h"
#include "release/sha256.h"

namespace velt::release {
namespace {

using platform::DateTime;

class SignedListTest : public ::testing::Test {
protected:
    SignedListTest() : key_(PrivateKey::Generate()) {
        // Release 7 and the expiry 2030-01-31 12:00:00 are the values the ordering and expiry
        // tests measure against.
        list_.releaseNumber = 7;
        list_.expiryText = "2030-01-31 12:00:00";
        list_.entries = {
            {Sha256Hex("log"), "VeltLog.exe.zip", 1234, "2024-05-06 07:08:10", std::nullopt},
            {Sha256Hex("auct"), "VeltAuct.exe.zip", 99999999, "2024-05-06 00:00:00", std::nullopt},
        };
        payload_ = BuildSignedListPayload(list_);
        signatureHex_ = ToHex(key_.Sign(payload_));
    }

    ListCheck Check(std::string_view payload, std::string_view signatureHex,
                    uint64_t lastRelease = 0, DateTime now = kBeforeExpiry) const {
        return CheckSignedList(payload, signatureHex, key_.Public(), lastRelease, now);
    }

    // A payload of arbitrary rows, properly signed: only the form can be at fault.
    ListCheck CheckSignedRows(const std::vector<GridRow>& rows) const {
        std::string payload = EncodeGridPayload(rows);
        return Check(payload, ToHex(key_.Sign(payload)));
    }

    // The last millisecond before the expiry: 11:59:59.999 against 12:00:00.
    static constexpr DateTime kBeforeExpiry{2030, 1, 31, 11, 59, 59, 999};

    PrivateKey key_;
    SignedList list_;
    std::string payload_;
    std::string signatureHex_;
};

TEST_F(SignedListTest, BuildsTheRowsAndTheClosingRow) {
    const std::string sha1 = Sha256Hex("log"), sha2 = Sha256Hex("auct");
    // The payload opens with a five-digit row count, 00003 for two file rows and the closing row,
    // and every cell, empty closing cells included, is followed by 0x1E.
    EXPECT_EQ(payload_, "00003"
                        "1\x1E" + sha1 + "\x1EVeltLog.exe.zip\x1E" "1234\x1E" "2024-05-06 07:08:10\x1E"
                        "2\x1E" + sha2 + "\x1EVeltAuct.exe.zip\x1E" "99999999\x1E" "2024-05-06 00:00:00\x1E"
                        "END\x1E" "7\x1E\x1E\x1E" "2030-01-31 12:00:00\x1E");
}

TEST_F(SignedListTest, AcceptsAValidListAndParsesItBack) {
    ListCheck check = Check(payload_, signatureHex_);
    ASSERT_EQ(check.verdict, ListVerdict::kAccepted);
    ASSERT_TRUE(check.list);
    EXPECT_EQ(check.list->releaseNumber, 7u);
    EXPECT_EQ(check.list->expiryText, list_.expiryText);
    ASSERT_EQ(check.list->entries.size(), 2u);
    EXPECT_EQ(check.list->entries[1].archiveName, "VeltAuct.exe.zip");
    EXPECT_EQ(check.list->entries[1].archiveSize, 99999999u);
    EXPECT_EQ(check.list->entries[0].sha256Hex, Sha256Hex("log"));
    EXPECT_EQ(check.list->entries[0].dateTimeText, "2024-05-06 07:08:10");

    // An empty release (closing row only) is a valid list too.
    SignedList empty{3, "2030-02-01", {}};
    std::string payload = BuildSignedListPayload(empty);
    EXPECT_EQ(Check(payload, ToHex(key_.Sign(payload))).verdict, ListVerdict::kAccepted);
}

TEST_F(SignedListTest, AnyChangedByteOfTheListBreaksTheSignature) {
    for (size_t i = 0; i < payload_.size(); ++i) {
        std::string tampered = payload_;
        // The lowest bit of each byte is flipped in turn; the list must stay empty, showing
        // nothing is parsed before verification.
        tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
        ListCheck check = Check(tampered, signatureHex_);
        EXPECT_EQ(check.verdict, ListVerdict::kBadSignature) << "byte " << i;
        EXPECT_FALSE(check.list);
    }
    // Adding or dropping one byte also fails, since the signature covers the exact length.
    EXPECT_EQ(Check(payload_ + "\x1E", signatureHex_).verdict, ListVerdict::kBadSignature);
    EXPECT_EQ(Check(payload_.substr(0, payload_.size() - 1), signatureHex_).verdict,
              ListVerdict::kBadSignature);
}

TEST_F(SignedListTest, RejectsSignaturesThatAreMissingDamagedOrForeign) {
    std::string flipped = signatureHex_;
    // One hex digit changes to another valid digit, so the text keeps 128 hex characters and only
    // Verify can refuse it.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    const PrivateKey other = PrivateKey::Generate();
    // Of the cases below, 126 and 130 characters and the 64 raw bytes fail the length check; "not
    // hex" and the trailing blank keep 128 characters and fail in FromHex.
    struct Case {
        const char* what;
        std::string signatureHex;
        ListVerdict verdict;
    } cases[] = {
        {"missing", "", ListVerdict::kNoSignature},
        {"one digit changed", flipped, ListVerdict::kBadSignature},
        {"another key's", ToHex(other.Sign(payload_)), ListVerdict::kBadSignature},
        {"too short", signatureHex_.substr(0, 126), ListVerdict::kBadSignature},
        {"too long", signatureHex_ + "00", ListVerdict::kBadSignature},
        {"not hex", std::string(128, 'x'), ListVerdict::kBadSignature},
        {"raw bytes, not hex", *FromHex(signatureHex_), ListVerdict::kBadSignature},
        {"trailing blank", signatureHex_.substr(0, 127) + " ", ListVerdict::kBadSignature},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(payload_, c.signatureHex).verdict, c.verdict) << c.what;
}

TEST_F(SignedListTest, RefusesAReleaseOlderThanTheLastAccepted) {
    struct Case {
        uint64_t lastRelease;
        ListVerdict verdict;
    } cases[] = {
        {0, ListVerdict::kAccepted},
        {6, ListVerdict::kAccepted},
        {7, ListVerdict::kAccepted},  // the same release again, as on every normal run
        {8, ListVerdict::kOlderRelease},
        {kMaxReleaseNumber, ListVerdict::kOlderRelease},
    };
    // The verdict turns between 7 and 8, so a release equal to the last accepted passes; list is
    // filled even for kOlderRelease.
    for (const Case& c : cases) {
        ListCheck check = Check(payload_, signatureHex_, c.lastRelease);
        EXPECT_EQ(check.verdict, c.verdict) << c.lastRelease;
        ASSERT_TRUE(check.list);
        EXPECT_EQ(check.list->releaseNumber, 7u);
    }
}

TEST_F(SignedListTest, RefusesAnExpiredList) {
    struct Case {
        DateTime now;
        ListVerdict verdict;
    } cases[] = {
        {{2024, 1, 1, 0, 0, 0, 0}, ListVerdict::kAccepted},
        {{2030, 1, 31, 12, 0, 0, 0}, ListVerdict::kAccepted},  // the last instant it holds
        {{2030, 1, 31, 12, 0, 0, 1}, ListVerdict::kExpired},
        {{2030, 1, 31, 12, 0, 1, 0}, ListVerdict::kExpired},
        {{2031, 1, 1, 0, 0, 0, 0}, ListVerdict::kExpired},
    };
    // 12:00:00.000 still holds and one millisecond later is expired. The replay check after the
    // loop shows the release test runs before the expiry test.
    for (const Case& c : cases)
        EXPECT_EQ(Check(payload_, signatureHex_, 0, c.now).verdict, c.verdict)
            << platform::DateTimeToText(c.now);

    // A replayed old release that has also expired is named for its age first.
    EXPECT_EQ(Check(payload_, signatureHex_, 9, {2031, 1, 1}).verdict, ListVerdict::kOlderRelease);
}

TEST_F(SignedListTest, RejectsSignedPayloadsOfTheWrongForm) {
    const std::string sha = Sha256Hex("x");
    const GridRow goodFile = {"1", sha, "a.exe.zip", "10", "2024-01-01 00:00:02"};
    const GridRow goodEnd = {"END", "3", "", "", "2030-02-01"};
    // Each helper copies a good row and replaces one cell, so each case differs from an accepted
    // list in one place only.
    auto withFile = [&](size_t cell, std::string value) {
        GridRow row = goodFile;
        row[cell] = std::move(value);
        return std::vector<GridRow>{row, goodEnd};
    };
    auto withEnd = [&](size_t cell, std::string value) {
        GridRow row = goodEnd;
        row[cell] = std::move(value);
        return std::vector<GridRow>{goodFile, row};
    };
    // The unaltered pair must pass, or the rejections below would prove nothing.
    ASSERT_EQ(CheckSignedRows({goodFile, goodEnd}).verdict, ListVerdict::kAccepted);

    // "100000000" has 9 digits, one over the archive size limit of 8. "-3" fails the digit test,
    // and the 19-digit number passes it but exceeds 18 digits.
    struct Case {
        const char* what;
        std::vector<GridRow> rows;
    } cases[] = {
        {"no rows", {}},
        {"no closing row", {goodFile}},
        {"closing row first", {goodEnd, goodFile}},
        {"four cells a row", {{"1", sha, "a.exe.zip", "10"}, {"END", "3", "", ""}}},
        {"row number 2 first", withFile(0, "2")},
        {"uppercase digest", withFile(1, platform::UpperAscii(sha))},
        {"short digest", withFile(1, sha.substr(1))},
        {"folder in the name", withFile(2, "..\\a.exe.zip")},
        {"slash in the name", withFile(2, "bin/a.exe.zip")},
        {"not an archive name", withFile(2, "a.exe")},
        {"bare .zip", withFile(2, ".zip")},
        {"size not a number", withFile(3, "ten")},
        {"size too large for a download", withFile(3, "100000000")},
        {"no date-time", withFile(4, "")},
        {"date-time not a date", withFile(4, "yesterday")},
        {"date-time of month 13", withFile(4, "2024-13-01 00:00:00")},
        {"date-time with a time of 25 hours", withFile(4, "2024-01-01 25:00:00")},
        {"closing mark in lower case", withEnd(0, "end")},
        {"release number negative", withEnd(1, "-3")},
        {"release number empty", withEnd(1, "")},
        {"release number of 19 digits", withEnd(1, "1000000000000000000")},
        {"closing cell 2 filled", withEnd(2, "x")},
        {"expiry not a date", withEnd(4, "next year")},
        {"expiry empty", withEnd(4, "")},
        {"the same archive twice, in another case",
         {goodFile, {"2", sha, "A.EXE.ZIP", "10", "2024-01-01"}, goodEnd}},
    };
    for (const Case& c : cases) {
        ListCheck check = CheckSignedRows(c.rows);
        EXPECT_EQ(check.verdict, ListVerdict::kMalformed) << c.what;
        // The signature verified, yet a malformed payload leaves list empty.
        EXPECT_FALSE(check.list) << c.what;
    }

    // Payloads the encoder would never make: the row count disagrees with the cells, or
    // a cell holds a byte the reply body reserves.
    const std::string good = EncodeGridPayload({goodFile, goodEnd});
    std::string payload = good;
    // The prefix claims three rows for a grid of two rows and ten cells; re-signing leaves the
    // form as the only fault.
    payload.replace(0, 5, "00003");
    EXPECT_EQ(Check(payload, ToHex(key_.Sign(payload))).verdict, ListVerdict::kMalformed);
    for (char reserved : {'\0', '\x14', '\x1F'}) {
        payload = good;
        // Each reserved byte goes inside the first archive name and the payload is re-signed, so
        // the refusal comes from the form.
        payload.insert(payload.find(".exe"), 1, reserved);
        EXPECT_EQ(Check(payload, ToHex(key_.Sign(payload))).verdict, ListVerdict::kMalformed)
            << int(reserved);
    }
}

TEST_F(SignedListTest, ColumnFiveGivesEachFilesSize) {
    // 999'999'999'999'999 is the largest value the 15 digits of kMaxFileSizeDigits allow.
    list_.entries[0].fileSize = 5000;
    list_.entries[1].fileSize = 999'999'999'999'999;
    const std::string payload = BuildSignedListPayload(list_);
    // The size follows the date-time cell, and the closing row's empty sixth cell puts two 0x1E
    // bytes after the expiry.
    EXPECT_NE(payload.find("2024-05-06 07:08:10\x1E" "5000\x1E"), std::string::npos);
    EXPECT_NE(payload.find("2030-01-31 12:00:00\x1E\x1E"), std::string::npos) << "closing row, cell 5 empty";
    ListCheck check = Check(payload, ToHex(key_.Sign(payload)));
    ASSERT_EQ(check.verdict, ListVerdict::kAccepted);
    EXPECT_EQ(check.list->entries[0].fileSize, 5000u);
    EXPECT_EQ(check.list->entries[1].fileSize, 999'999'999'999'999u);
    EXPECT_EQ(check.list->entries[1].archiveSize, 99999999u);

    // A five-column list (made before column 5) promises no file size.
    check = Check(payload_, signatureHex_);
    ASSERT_EQ(check.verdict, ListVerdict::kAccepted);
    EXPECT_FALSE(check.list->entries[0].fileSize);

    const std::string sha = Sha256Hex("x");
    // A hand-built six-column grid; every row, closing row included, has six cells, since the
    // parser needs one count for all rows.
    const GridRow file = {"1", sha, "a.exe.zip", "10", "2024-01-01 00:00:02", "12"};
    const GridRow end = {"END", "3", "", "", "2030-02-01", ""};
    ASSERT_EQ(CheckSignedRows({file, end}).verdict, ListVerdict::kAccepted);
    auto withFileSize = [&](std::string value) {
        GridRow row = file;
        row[5] = std::move(value);
        return std::vector<GridRow>{row, end};
    };
    // An empty size fails because ParseDecimal refuses empty text; 16 digits exceed the 15
    // allowed. Seven cells per row divide evenly but are neither five nor six.
    struct Case {
        const char* what;
        std::vector<GridRow> rows;
    } cases[] = {
        {"file size empty", withFileSize("")},
        {"file size not a number", withFileSize("12 bytes")},
        {"file size negative", withFileSize("-1")},
        {"file size of 16 digits", withFileSize("1000000000000000")},
        {"closing cell 5 filled", {file, {"END", "3", "", "", "2030-02-01", "0"}}},
        {"seven cells a row", {{"1", sha, "a.exe.zip", "10", "2024-01-01", "12", "x"},
                               {"END", "3", "", "", "2030-02-01", "", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckSignedRows(c.rows).verdict, ListVerdict::kMalformed) << c.what;
}

TEST(ReleaseNumberTest, AcceptsOnlyPlainDecimalNumbers) {
    // "0042" counts as 4 digits and reads as 42; 19 nines fail the 18-digit cap before any
    // conversion.
    EXPECT_EQ(ParseReleaseNumber("0"), 0u);
    EXPECT_EQ(ParseReleaseNumber("0042"), 42u);
    EXPECT_EQ(ParseReleaseNumber("999999999999999999"), kMaxReleaseNumber);
    for (std::string bad : {"", "+1", "-1", " 1", "1 ", "1e3", "0x10", "9999999999999999999"})
        EXPECT_FALSE(ParseReleaseNumber(bad)) << bad;
}

}  // namespace
}  // namespace velt::release
