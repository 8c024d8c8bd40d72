// Installing a file from its update archive: one zlib stream (RFC 1950) holding the
// whole content.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace velt::update {

// How far an archive may inflate: past maxBytes, or past maxRatio times the archive's
// size (when maxRatio is not 0), inflating stops.
struct InflateLimit {
    uint64_t maxBytes = UINT64_MAX;
    uint64_t maxRatio = 0;

    // The limit for an archive of the given size.
    uint64_t For(uint64_t archiveBytes) const;
};

// Inflates the archive (its bytes, as downloaded) into the target (Windows-form path;
// a bare name resolves in the current directory), writing the output to a hidden file
// beside the target. Only once the whole stream has inflated and its Adler-32 matched,
// and verify (when given) accepted the content's SHA-256 (lowercase hexadecimal,
// computed as the content was inflated), is that file flushed to disk and put in the
// target's place, keeping the target's permission bits (a new file gets the executable
// bits, less the umask). Returns the number of bytes installed.
//
// Throws, leaving the target as it was and no temporary file behind: UpdateError for
// a target that cannot be written, InflateError ("Error") for data that is not exactly
// one complete zlib stream (bad data, cut short, or followed by more bytes),
// InflateLimitError the moment the output passes the limit (nothing more is inflated
// or written), VerificationError when verify refuses the content, and whatever verify
// throws.
uint64_t InflateArchive(std::string_view archive, std::string_view target,
                        const std::function<bool(std::string_view sha256Hex)>& verify = {},
                        const InflateLimit& limit = {});

}  // namespace velt::update
