// Setting the version text of a copy of velt-sample-program, without recompiling.
#pragma once

#include <filesystem>
#include <string_view>

namespace velt::sample {

// The marker that precedes the version text in the binary; the marker and the text
// together take 64 bytes, the text NUL-padded.
inline constexpr std::string_view kVersionMarker = "VELT-SAMPLE-VERSION:";
inline constexpr size_t kVersionStampSize = 64;
inline constexpr size_t kMaxVersionLength = kVersionStampSize - kVersionMarker.size() - 1;

// Rewrites the version text in the file. The version is 1 to kMaxVersionLength
// characters, letters, digits, ".", "-" and "_" only. Throws std::runtime_error when the
// version is refused or the file does not hold the marker exactly once.
void StampSampleVersion(const std::filesystem::path& program, std::string_view version);

}  // namespace velt::sample
