// What the launcher decides about a file-list reply before it downloads anything, and
// about each inflated file before it installs it. Plain data in, plain data out: the
// update steps apply the decision (clear the server list, show the message, keep the
// digests for the install check) and the launcher stores the accepted release.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "release/signed_list.h"

namespace velt::release {

// How far a file may inflate when no signed list promises its size: at most
// maxRatio times its archive, and at most maxBytes.
struct InflateBounds {
    uint64_t maxRatio = 100;
    uint64_t maxBytes = uint64_t{1024} << 20;
};

// [security] of the launcher's settings file.
struct TrustSettings {
    std::string publicKeyHex;    // 64 hexadecimal characters, or empty for none
    bool allowUnsigned = false;  // only consulted when there is no key
    uint64_t lastRelease = 0;    // the highest release accepted before
    InflateBounds unpromised;    // for files whose size no signed list gives
};

// What the launcher holds one archive and its file to.
struct ArchivePromise {
    std::optional<uint64_t> archiveSize;  // a signed list's: any other size is refused
    std::optional<uint64_t> fileSize;     // a signed list's: inflating stops past it
    InflateBounds unpromised;             // without fileSize
};

struct FileListDecision {
    // False: nothing of this list may be downloaded.
    bool downloadsAllowed = false;
    // A signed list that was accepted: its release number, to be remembered as the
    // newest accepted when it is above TrustSettings::lastRelease.
    std::optional<uint64_t> acceptedRelease;
    // The message box to show (UTF-8; shown in CP949), empty when none.
    std::string messageUtf8;
    // One line for the log (UTF-8).
    std::string logLine;
    // For an accepted signed list: the SHA-256 each archive's content must have, by
    // archive name upper-cased (ASCII letters only). Empty for an unsigned list.
    std::map<std::string, std::string> expectedSha256;
    // For an accepted signed list: each archive's signed sizes, by the same names.
    std::map<std::string, ArchivePromise> promises;
    // For files without a signed size.
    InflateBounds unpromised;
    bool signedList = false;
};

// What the decision holds the archive to: a signed list's sizes where it gives them,
// else the settings' bounds.
ArchivePromise PromiseFor(const FileListDecision& decision, std::string_view archiveName);

// The reply fields of a successful file-list call: fields[0] the grid payload, and
// for a signed release fields[1] the signature as 128 hexadecimal characters.
// `now` is local time.
FileListDecision DecideOnFileList(const TrustSettings& settings,
                                  const std::vector<std::string>& fields,
                                  const platform::DateTime& now);

// Whether inflated content may be installed under the decision, given its SHA-256
// (lowercase hexadecimal; empty when the archive did not inflate): always for an
// unsigned list; for a signed one only when it equals its row's. A file the list does
// not name may not.
bool InflatedContentMatches(const FileListDecision& decision, std::string_view archiveName,
                            std::string_view sha256Hex);

// The message box when the accepted release number could not be saved (UTF-8): the
// files were checked and stay installed, but the next run could take an older
// release, so the administrator must hear of it.
std::string ReleaseNotSavedMessageUtf8(uint64_t release);

// The message box for a file refused by InflatedContentMatches (UTF-8).
std::string MismatchMessageUtf8(std::string_view fileNameUtf8);

}  // namespace velt::release
