/*
 * Backs the velt-publish status and verify commands by reading a release folder's list, signature
 * and key file into a ReleaseFolderState. ReadReleaseFolder is where both start: ReleaseStatusText
 * formats its result, while VerifyReleaseFolder reads the folder itself, runs CheckSignedList
 * against the caller's key, then checks each listed archive's size and inflated SHA-256 through
 * InflatedSha256. Helpers turn hex text or key files into a PublicKey and show a key as a short
 * fingerprint. Optional files that are absent or unreadable become empty text; only a missing list
 * throws.
 */
#include "release/release_inspect.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "release/hex.h"
#include "release/output_file.h"
#include "release/publish.h"
#include "release/publish_error.h"
#include "release/sha256.h"

namespace fs = std::filesystem;

namespace velt::release {
namespace {

// Cap on the list file's size passed to ReadSmallFile: 64 << 20 = 67,108,864 bytes (64 MiB).
constexpr size_t kMaxListBytes = 64 << 20;

std::string WithoutBlanks(std::string text) {
    // Drops every whitespace byte anywhere in the text, so key text with a trailing newline or
    // split over lines still reads as one hex run; the cast to unsigned char keeps bytes above 127
    // valid for std::isspace.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               text.end());
    return text;
}

// Text of an optional file: empty when the path is not a regular file or when ReadSmallFile throws
// any std::exception, so callers cannot tell an absent file from an unreadable one.
std::string ReadSmallOrEmpty(const fs::path& path, size_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    try {
        return ReadSmallFile(path, maxBytes);
    } catch (const std::exception&) {
        return {};
    }
}

// The SHA-256 of the archive's inflated content, or nothing when it is not one whole
// zlib stream.
std::optional<std::string> InflatedSha256(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    if (!in) return std::nullopt;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    Sha256 hash;
    // Input is read 64 KiB at a time; each inflate call may fill up to 256 KiB of output, which is
    // hashed before the buffer is reused.
    std::string input(64 << 10, '\0'), output(256 << 10, '\0');
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        const std::streamsize got = in.gcount();
        // End of file before Z_STREAM_END leaves status short of it, so a truncated stream is
        // rejected below.
        if (got <= 0) break;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(got);
        // One chunk can need several inflate calls when its output exceeds the buffer; the loop
        // stops at the stream's end even with input left, which the check below counts as trailing
        // bytes.
        while (stream.avail_in > 0 && status != Z_STREAM_END) {
            stream.next_out = reinterpret_cast<Bytef*>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            status = inflate(&stream, Z_NO_FLUSH);
            // Any other result, Z_BUF_ERROR included, means the bytes are not a readable zlib
            // stream.
            if (status != Z_OK && status != Z_STREAM_END) {
                inflateEnd(&stream);
                return std::nullopt;
            }
            hash.Update(std::string_view(output.data(), output.size() - stream.avail_out));
        }
    }
    // Trailing bytes after the stream's end make it something other than one stream.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0 && in.peek() == EOF;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return hash.FinishHex();
}

}  // namespace

std::string KeyFingerprint(const PublicKey& key) {
    // Hashes the key's raw bytes, not its hex text: Hex() is decoded back with FromHex before
    // Sha256Hex.
    const std::string digest = Sha256Hex(*FromHex(key.Hex()));
    std::string shown;
    // Takes digest characters 0-3, 4-7, 8-11 and 12-15 (i = 0, 4, 8, 12), putting a space before
    // each group but the first.
    for (size_t i = 0; i < 16; i += 4) {
        if (!shown.empty()) shown += ' ';
        shown += digest.substr(i, 4);
    }
    return shown;
}

PublicKey ReadPublicKeyArgument(const std::string& hexOrFile) {
    // Hex is tried first, so an argument that parses as a key is never opened as a file, even when
    // a file by that name exists.
    if (auto key = PublicKey::FromHex(hexOrFile)) return *key;
    std::error_code ec;
    if (!fs::is_regular_file(hexOrFile, ec))
        throw PublishError(hexOrFile + " is neither a public key (64 hexadecimal characters) nor a file");
    const std::string text = ReadSmallFile(hexOrFile, 64 * 1024);
    // A private key file is named as such before any parse, instead of reaching the generic
    // message.
    if (text.find("PRIVATE KEY") != std::string::npos)
        throw PublishError(hexOrFile + " is a private key; give the public key (release.pub)");
    if (auto key = PublicKey::FromHex(WithoutBlanks(text))) return *key;
    throw PublishError(hexOrFile + " does not hold a public key (64 hexadecimal characters)");
}

PublicKey PublicKeyOfPrivateKeyFile(const fs::path& keyFile) {
    return ReadPrivateKeyFile(keyFile).Public();
}

ReleaseFolderState ReadReleaseFolder(const fs::path& folder) {
    const fs::path listPath = folder / kListFileName;
    std::error_code ec;
    // Only the list is required; signature and key are optional and come back empty when absent.
    if (!fs::is_regular_file(listPath, ec))
        throw PublishError(folder.string() + " holds no release: no " + std::string(kListFileName));
    ReleaseFolderState state;
    state.payload = ReadSmallFile(listPath, kMaxListBytes);
    // Kept raw, up to 4096 bytes; VerifyReleaseFolder hex-encodes it for CheckSignedList, while
    // ReleaseStatusText passes it to Verify as is.
    state.signature = ReadSmallOrEmpty(folder / kSignatureFileName, 4096);
    // A failed parse leaves list empty instead of throwing, so status can still report on the
    // folder.
    state.list = ParseSignedList(state.payload);
    state.signingKey = PublicKey::FromHex(WithoutBlanks(ReadSmallOrEmpty(folder / kReleaseKeyFileName, 4096)));
    return state;
}

std::string ReleaseStatusText(const ReleaseFolderState& state, const platform::DateTime& now) {
    std::ostringstream out;
    if (!state.list) {
        out << "release:     none readable: " << kListFileName << " is not a well-formed signed list\n";
        return out.str();
    }
    const SignedList& list = *state.list;
    out << "release:     " << list.releaseNumber << '\n';
    out << "expires:     " << list.expiryText;
    // Expiry text that fails to convert throws ConvertError, caught below, and the line ends with
    // the bare text; an empty MomentOf result also skips the remark.
    try {
        const auto expiry = platform::MomentOf(platform::TextToDateTime(list.expiryText));
        const auto moment = platform::MomentOf(now);
        if (expiry && moment) {
            // Whole days, truncated: expiry 2024-05-31 10:00 at now 2024-05-27 10:00 gives 345,600
            // s, so 4 days, under 7 × 86,400 = 604,800 s, so the reminder is added.
            const long long seconds = static_cast<long long>(*expiry - *moment);
            if (seconds < 0)
                out << " (expired: launchers refuse it; publish again)";
            else
                out << " (in " << seconds / 86400 << " days" << (seconds < 7 * 86400 ? ": publish again soon" : "")
                    << ")";
        }
    } catch (const platform::ConvertError&) {
    }
    out << '\n';
    if (state.signingKey) {
        // Checked against the folder's own release.pub, so this shows whether the folder agrees
        // with itself, not whether a given launcher key accepts it.
        const bool verifies = state.signingKey->Verify(state.payload, state.signature);
        out << "signed by:   key " << KeyFingerprint(*state.signingKey)
            << (verifies ? "" : " (the signature does NOT verify with it)") << '\n';
    } else {
        out << "signed by:   unknown key (no " << kReleaseKeyFileName << " in the folder)\n";
    }
    out << "files:       " << list.entries.size() << '\n';
    for (const ReleaseEntry& entry : list.entries) {
        // Archive names pass through Cp949ToUtf8 for display; size, date and hash are printed as
        // listed.
        out << "  " << platform::Cp949ToUtf8(entry.archiveName) << "  " << entry.archiveSize << " bytes  "
            << entry.dateTimeText << "  " << entry.sha256Hex << '\n';
    }
    return out.str();
}

std::vector<std::string> VerifyReleaseFolder(const fs::path& folder, const PublicKey& key,
                                             const platform::DateTime& now) {
    const ReleaseFolderState state = ReadReleaseFolder(folder);
    // A signature, form or expiry verdict returns a single line and skips the archive checks;
    // kAccepted and kOlderRelease go on to them.
    const ListCheck check = CheckSignedList(state.payload, ToHex(state.signature), key, 0, now);
    switch (check.verdict) {
        case ListVerdict::kAccepted:
            break;
        case ListVerdict::kNoSignature:
        case ListVerdict::kBadSignature: {
            std::string line = "the signature does not verify with key " + KeyFingerprint(key);
            // Naming the folder's key only when it differs from the given one separates a wrong
            // key from a bad signature.
            if (state.signingKey && !(*state.signingKey == key))
                line += "; the folder says it was signed by key " + KeyFingerprint(*state.signingKey);
            return {line};
        }
        case ListVerdict::kMalformed:
            return {std::string(kListFileName) + " is not a well-formed signed list"};
        case ListVerdict::kOlderRelease:
            break;  // no workstation's record is known here
        case ListVerdict::kExpired:
            return {"release " + std::to_string(check.list->releaseNumber) + " expired at " +
                    check.list->expiryText};
    }
    std::vector<std::string> problems;
    // Each entry yields at most one line, in list order; cheaper checks run first, so a missing or
    // wrong-sized file is never inflated.
    for (const ReleaseEntry& entry : check.list->entries) {
        const std::string name = platform::Cp949ToUtf8(entry.archiveName);
        // The converted name is used as the path, so the archive is looked up under its UTF-8
        // name.
        const fs::path archive = folder / name;
        std::error_code ec;
        const uintmax_t size = fs::file_size(archive, ec);
        if (ec) {
            problems.push_back(name + ": missing");
            continue;
        }
        if (size != entry.archiveSize) {
            problems.push_back(name + ": " + std::to_string(size) + " bytes, the list says " +
                               std::to_string(entry.archiveSize));
            continue;
        }
        // Comparing the inflated content's hash with the listed one tells apart two archives of
        // equal size but different content.
        const std::optional<std::string> sha = InflatedSha256(archive);
        if (!sha)
            problems.push_back(name + ": not one whole zlib stream");
        else if (*sha != entry.sha256Hex)
            problems.push_back(name + ": its content's SHA-256 is not the listed one");
    }
    return problems;
}

}  // namespace velt::release
