// Each program file travels as one zlib stream named after the file plus ".zip"
// ("VeltAuct.exe" as "VeltAuct.exe.zip"): in the signed file list, in the server's
// listing and download requests, and beside the file while it is being installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt::release {

constexpr std::string_view kArchiveSuffix = ".zip";

// The archive name of a program file.
inline std::string ArchiveNameOf(std::string_view fileName) {
    std::string name(fileName);
    name += kArchiveSuffix;
    return name;
}

// The program file's name for an archive name: the name less the suffix's length of
// characters at its end, which the caller has checked or takes on trust. Nothing when
// the name is no longer than the suffix.
inline std::optional<std::string> FileNameOfArchive(std::string_view archiveName) {
    if (archiveName.size() <= kArchiveSuffix.size()) return std::nullopt;
    return std::string(archiveName.substr(0, archiveName.size() - kArchiveSuffix.size()));
}

}  // namespace velt::release
