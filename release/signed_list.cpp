/*
 * Builds and parses the grid payload of a signed release list and decides whether a received list
 * is accepted. BuildSignedListPayload turns entries into numbered rows plus a closing row for
 * EncodeGridPayload. ParseSignedList decodes the grid and admits only that exact form, cell by
 * cell. CheckSignedList verifies the signature over the raw bytes, then parses, then compares
 * release number and expiry, stopping at the first failure.
 */
#include "release/signed_list.h"

#include <algorithm>
#include <set>

#include "platform/winpath.h"
#include "release/archive_name.h"
#include "release/grid_payload.h"
#include "release/hex.h"

namespace velt::release {

namespace {

// A row has five cells, or six when the list carries file sizes; the sixth sits at index 5.
constexpr size_t kCellsPerRow = 5;
constexpr size_t kCellsPerRowWithFileSize = 6;
constexpr size_t kFileSizeColumn = 5;

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The digit check refuses empty, signed or spaced text, and the length cap bounds the value: 18
// digits stay below 10^18, far under 2^64, so the loop cannot overflow. Leading zeros count toward
// the cap.
std::optional<uint64_t> ParseDecimal(std::string_view text, size_t maxDigits) {
    if (!AllDigits(text) || text.size() > maxDigits) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
    return value;
}

bool IsLowerHexSha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The download step dates each installed file from this cell with the same conversion;
// a cell it cannot read would end the update half way, after the rows before it.
bool IsDateTimeText(std::string_view text) {
    try {
        platform::TextToDateTime(text);
        return true;
    } catch (const platform::ConvertError&) {
        return false;
    }
}

// Needs at least one character before kArchiveSuffix, no slash, backslash or colon, and the suffix
// in any ASCII case; "bin/a.exe.zip" fails.
bool IsBareArchiveName(std::string_view name) {
    if (name.size() <= kArchiveSuffix.size() || name == "." || name == "..") return false;
    if (name.find_first_of("\\/:") != std::string_view::npos) return false;
    return platform::SameTextAscii(name.substr(name.size() - kArchiveSuffix.size()), kArchiveSuffix);
}

}  // namespace

std::optional<uint64_t> ParseReleaseNumber(std::string_view text) {
    return ParseDecimal(text, 18);
}

// The column count is decided once for the whole list: if any entry has a file size, every row,
// closing row included, gets a sixth cell, so the grid stays rectangular.
std::string BuildSignedListPayload(const SignedList& list) {
    const bool withFileSizes = std::any_of(list.entries.begin(), list.entries.end(),
                                           [](const ReleaseEntry& e) { return e.fileSize.has_value(); });
    std::vector<GridRow> rows;
    rows.reserve(list.entries.size() + 1);
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ReleaseEntry& e = list.entries[i];
        rows.push_back({std::to_string(i + 1), e.sha256Hex, e.archiveName,
                        std::to_string(e.archiveSize), e.dateTimeText});
        if (withFileSizes) rows.back().push_back(e.fileSize ? std::to_string(*e.fileSize) : "");
    }
    rows.push_back({std::string(kClosingMark), std::to_string(list.releaseNumber), "", "",
                    list.expiryText});
    if (withFileSizes) rows.back().emplace_back();
    return EncodeGridPayload(rows);
}

std::optional<SignedList> ParseSignedList(std::string_view payload) {
    // Bytes the reply body reserves: such a payload would not travel as one field.
    if (payload.find_first_of(std::string_view("\0\x14\x1F", 3)) != std::string_view::npos)
        return std::nullopt;
    auto grid = DecodeGridPayload(payload);
    // A zero row count is refused before it would divide on the next line.
    if (!grid || grid->rows == 0) return std::nullopt;
    // Columns come from division, and the product check catches a remainder: 11 cells over 2 rows
    // give 5 columns, but 10 is not 11.
    const size_t columns = grid->cells.size() / grid->rows;
    if ((columns != kCellsPerRow && columns != kCellsPerRowWithFileSize) ||
        grid->cells.size() != grid->rows * columns)
        return std::nullopt;
    const bool withFileSizes = columns == kCellsPerRowWithFileSize;
    auto cell = [&](size_t row, size_t column) -> const std::string& {
        return grid->cells[row * columns + column];
    };

    SignedList list;
    std::set<std::string> seenNames;
    // Every row but the last is a file row; a one-row grid is an empty release.
    const size_t fileRows = grid->rows - 1;
    for (size_t r = 0; r < fileRows; ++r) {
        // The row number must equal its position; the archive size allows at most 8 digits, so
        // 99999999 is the largest.
        auto rowNumber = ParseDecimal(cell(r, 0), 5);
        auto size = ParseDecimal(cell(r, 3), 8);
        if (!rowNumber || *rowNumber != r + 1 || !size || !IsLowerHexSha256(cell(r, 1)) ||
            !IsBareArchiveName(cell(r, 2)) || !IsDateTimeText(cell(r, 4)))
            return std::nullopt;
        // Names are compared in upper case, so "a.exe.zip" and "A.EXE.ZIP" collide and the list is
        // refused.
        if (!seenNames.insert(platform::UpperAscii(cell(r, 2))).second) return std::nullopt;
        std::optional<uint64_t> fileSize;
        if (withFileSizes) {
            fileSize = ParseDecimal(cell(r, kFileSizeColumn), kMaxFileSizeDigits);
            if (!fileSize) return std::nullopt;
        }
        list.entries.push_back({cell(r, 1), cell(r, 2), *size, cell(r, 4), fileSize});
    }

    const size_t last = fileRows;
    auto number = ParseReleaseNumber(cell(last, 1));
    if (cell(last, 0) != kClosingMark || !number || !cell(last, 2).empty() ||
        !cell(last, 3).empty() || (withFileSizes && !cell(last, kFileSizeColumn).empty()))
        return std::nullopt;
    if (!IsDateTimeText(cell(last, 4))) return std::nullopt;
    list.releaseNumber = *number;
    list.expiryText = cell(last, 4);
    return list;
}

ListCheck CheckSignedList(std::string_view payload, std::string_view signatureHex,
                          const PublicKey& key, uint64_t lastRelease,
                          const platform::DateTime& now) {
    ListCheck check;
    if (signatureHex.empty()) {
        check.verdict = ListVerdict::kNoSignature;
        return check;
    }
    // Only text of exactly twice kSignatureSize characters is decoded; any other length or a
    // failed decode is a bad signature without calling Verify.
    auto signature = signatureHex.size() == kSignatureSize * 2 ? FromHex(signatureHex)
                                                                : std::nullopt;
    if (!signature || !key.Verify(payload, *signature)) {
        check.verdict = ListVerdict::kBadSignature;
        return check;
    }
    // Parsing starts only after verification; list stays set through the later rejections so the
    // caller can name the release.
    check.list = ParseSignedList(payload);
    if (!check.list) {
        check.verdict = ListVerdict::kMalformed;
        return check;
    }
    if (check.list->releaseNumber < lastRelease) {
        check.verdict = ListVerdict::kOlderRelease;
        return check;
    }
    // IsDateTimeText already accepted this text with the same conversion. A now equal to the
    // expiry still passes.
    if (now > platform::TextToDateTime(check.list->expiryText)) {
        check.verdict = ListVerdict::kExpired;
        return check;
    }
    check.verdict = ListVerdict::kAccepted;
    return check;
}

}  // namespace velt::release
