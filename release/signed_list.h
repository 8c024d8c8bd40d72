// The signed file list of a release: one grid row per program file and a closing row
// that carries the release number and the list's expiry. The publisher signs the
// payload bytes; the launcher accepts them only when the signature verifies, the
// release is not older than the newest it has accepted, and the list has not expired.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "release/ed25519.h"

namespace velt::release {

// Row cells: 0 row number from 1, 1 SHA-256 of the file's content, 2 archive name,
// 3 archive size, 4 the file's last change as date-time text, 5 the file's size (its
// inflated content). The update step reads columns 2 to 4 and ignores any beyond, so
// column 5 costs a reader of lists without it nothing; lists made before it have five
// columns and promise no file size. In the closing row column 5 is empty.
struct ReleaseEntry {
    std::string sha256Hex;     // 64 lowercase hexadecimal characters
    std::string archiveName;   // the file's name (CP949) and ".zip"
    uint64_t archiveSize = 0;
    std::string dateTimeText;  // "yyyy-mm-dd HH:mm:ss"
    std::optional<uint64_t> fileSize;  // column 5; none in a five-column list
};

struct SignedList {
    uint64_t releaseNumber = 0;
    std::string expiryText;  // date-time text, local time
    std::vector<ReleaseEntry> entries;
};

constexpr std::string_view kClosingMark = "END";
// The number is kept to 18 digits so that it always fits a signed 64-bit integer.
constexpr uint64_t kMaxReleaseNumber = 999'999'999'999'999'999ULL;
// A file size is kept to 15 digits (below a petabyte).
constexpr size_t kMaxFileSizeDigits = 15;

// The grid payload, closing row included: six columns when any entry has a file
// size (an entry without one then gets an empty cell, which no parser accepts), else
// five. Throws std::invalid_argument for what the payload cannot carry (see
// EncodeGridPayload).
std::string BuildSignedListPayload(const SignedList& list);

// Nothing unless the payload is exactly the form that BuildSignedListPayload makes:
// no byte 0x00, 0x14 or 0x1F, five cells per row (or six, the sixth a decimal file
// size, empty in the closing row), row numbers 1, 2, ..., SHA-256 texts of 64 lowercase hex
// digits, archive names without folder parts and unique regardless of ASCII case,
// decimal sizes, date-time texts that read as date-times, and a closing row "END", release number, "", "", expiry text that
// reads as a date-time.
std::optional<SignedList> ParseSignedList(std::string_view payload);

// A release number: 1 to 18 decimal digits, nothing else.
std::optional<uint64_t> ParseReleaseNumber(std::string_view text);

enum class ListVerdict {
    kAccepted,
    kNoSignature,    // the reply carried no signature at all
    kBadSignature,   // not 128 hex digits, or does not verify with the key
    kMalformed,      // signed, but not a well-formed signed list
    kOlderRelease,   // below the highest release accepted before
    kExpired,        // the expiry has passed
};

struct ListCheck {
    ListVerdict verdict = ListVerdict::kMalformed;
    // Filled once the signature has verified and the payload parsed, so that a
    // rejection can name the release and its expiry.
    std::optional<SignedList> list;
};

// Checks in this order: signature (128 hexadecimal characters, verified over the
// payload's bytes before anything of the payload is read), form, release number
// (rejected below lastRelease, accepted when equal), expiry (rejected when now is
// later than the expiry). `now` is local time.
ListCheck CheckSignedList(std::string_view payload, std::string_view signatureHex,
                          const PublicKey& key, uint64_t lastRelease,
                          const platform::DateTime& now);

}  // namespace velt::release
