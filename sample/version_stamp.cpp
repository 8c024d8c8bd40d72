/*
 * Checks a version text, finds the single version marker in a program file, and overwrites the
 * fixed-size slot after the marker in place with the text padded by NULs. The whole file is read
 * into memory to search it, then the same stream writes the slot back.
 */
#include "sample/version_stamp.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velt::sample {
namespace {

bool IsVersionChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '.' || c == '-' || c == '_';
}

}  // namespace

void StampSampleVersion(const std::filesystem::path& program, std::string_view version) {
    if (version.empty() || version.size() > kMaxVersionLength)
        throw std::runtime_error("a sample version is 1 to " + std::to_string(kMaxVersionLength) +
                                 " characters");
    for (char c : version)
        if (!IsVersionChar(c))
            throw std::runtime_error("a sample version holds letters, digits, '.', '-', '_' only");

    std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + program.string());
    std::ostringstream whole;
    whole << file.rdbuf();
    const std::string bytes = std::move(whole).str();

    size_t at = bytes.find(kVersionMarker);
    // Searching again from one past the first hit refuses a file holding a second marker, which
    // would leave the slot to stamp ambiguous.
    if (at == std::string::npos || bytes.find(kVersionMarker, at + 1) != std::string::npos)
        throw std::runtime_error(program.string() + " does not hold one version marker");
    if (at + kVersionStampSize > bytes.size())
        throw std::runtime_error(program.string() + " ends inside its version marker");

    std::string text(version);
    // The slot after the 20-byte marker is 64 minus 20, or 44 bytes; a version holds at most 43,
    // so at least one NUL always ends it. "1.2.3" is written as 5 bytes and 39 NULs.
    text.resize(kVersionStampSize - kVersionMarker.size(), '\0');
    file.clear();
    file.seekp(static_cast<std::streamoff>(at + kVersionMarker.size()));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.flush();
    if (!file) throw std::runtime_error("cannot write " + program.string());
}

}  // namespace velt::sample
