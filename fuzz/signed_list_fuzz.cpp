// The launcher's checks of a signed file list. The payload is signed here with a key
// made for the run, so every check after the signature is reached: a list is accepted
// only when its form is exactly what the publisher writes (every date a date the
// download step can read), its release is not older and it has not expired; and the rows the launcher's own grid decoder reads from the
// signed bytes are the very rows the check accepted. The same payload with a signature made over other bytes, or a mangled
// signature text, is never accepted.
#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/datetime.h"
#include "release/ed25519.h"
#include "release/hex.h"
#include "release/signed_list.h"
#include "service/message_grid.h"

namespace {

using velt::release::ListVerdict;

struct Setup {
    velt::release::PrivateKey key = velt::release::PrivateKey::Generate();
    velt::release::PublicKey publicKey = key.Public();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
    static Setup* setup = new Setup;
    FuzzedDataProvider input(bytes, size);
    const uint64_t lastRelease = input.ConsumeIntegralInRange<uint64_t>(0, 30);
    const int mangle = input.ConsumeIntegralInRange<int>(0, 3);
    const std::string payload = input.ConsumeRemainingBytesAsString();
    const velt::platform::DateTime now{2024, 6, 1, 12, 0, 0, 0};

    std::string signature = velt::release::ToHex(setup->key.Sign(payload));
    if (mangle == 1) signature = velt::release::ToHex(setup->key.Sign(payload + "x"));
    if (mangle == 2) signature[payload.size() % signature.size()] ^= 0x01;
    if (mangle == 3) signature.pop_back();

    const auto check = velt::release::CheckSignedList(payload, signature, setup->publicKey, lastRelease, now);
    if (mangle != 0) {
        FUZZ_REQUIRE(check.verdict == ListVerdict::kBadSignature, "a wrong signature passed");
        return 0;
    }
    const auto parsed = velt::release::ParseSignedList(payload);
    FUZZ_REQUIRE(parsed.has_value() == (check.verdict != ListVerdict::kMalformed), "form verdict");
    if (!parsed) return 0;
    // What the launcher installs from: the cells its grid decoder reads.
    velt::service::TKmMessageGrid grid;
    grid.Decode(payload);
    FUZZ_REQUIRE(grid.Rows == static_cast<int>(parsed->entries.size()) + 1 &&
                     (grid.Columns == 5 || grid.Columns == 6),
                 "the launcher reads another grid shape than the check");
    const bool withFileSizes = grid.Columns == 6;
    for (std::size_t row = 0; row < parsed->entries.size(); ++row) {
        const auto& entry = parsed->entries[row];
        const auto cell = [&](int column) { return grid.Cell(static_cast<int>(row), column); };
        FUZZ_REQUIRE(cell(1) == entry.sha256Hex && cell(2) == entry.archiveName &&
                         cell(4) == entry.dateTimeText,
                     "the launcher reads another row than the check accepted");
        uint64_t column5 = 0;
        if (withFileSizes) {
            const std::string& text = cell(5);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), column5);
            FUZZ_REQUIRE(error == std::errc() && end == text.data() + text.size(),
                         "a file size accepted that is not a number");
        }
        FUZZ_REQUIRE(entry.fileSize.has_value() == withFileSizes &&
                         (!withFileSizes || column5 == *entry.fileSize),
                     "a file size other than column 5 of its row");
    }
    // The download step dates every installed file from its row: a list that passed
    // must hold no date it cannot read, or the update would stop half way.
    for (const auto& entry : parsed->entries) {
        bool readable = true;
        try {
            velt::platform::TextToDateTime(entry.dateTimeText);
        } catch (const velt::platform::ConvertError&) {
            readable = false;
        }
        FUZZ_REQUIRE(readable, "a list with a date the download step cannot read passed");
    }
    const auto rebuilt = velt::release::ParseSignedList(velt::release::BuildSignedListPayload(*parsed));
    FUZZ_REQUIRE(rebuilt && rebuilt->entries.size() == parsed->entries.size() &&
                     rebuilt->releaseNumber == parsed->releaseNumber &&
                     (parsed->entries.empty() || rebuilt->entries[0].fileSize == parsed->entries[0].fileSize),
                 "a list rebuilt from an accepted one does not parse alike");
    if (check.verdict == ListVerdict::kAccepted) {
        FUZZ_REQUIRE(parsed->releaseNumber >= lastRelease, "an older release accepted");
        FUZZ_REQUIRE(!(now > velt::platform::TextToDateTime(parsed->expiryText)), "an expired list accepted");
    }
    return 0;
}
