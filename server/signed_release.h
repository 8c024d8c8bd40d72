// A signed release folder as velt-publish makes it: the program files, their
// ready-made archives, the file list's grid payload (release.grid) and its Ed25519
// signature (release.sig, 64 bytes). The host sends the list unchanged with the
// signature as 128 lowercase hexadecimal characters, and only the archives the list
// names. It never holds the private key and never changes a byte of the release.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "release/signed_list.h"

namespace velt::server {

// A release folder whose signed list cannot be served: one of the two files without
// the other, a signature that is not 64 bytes, a list that is not a signed list, an
// archive that is missing or too large. The text says which, for the host's log.
class SignedReleaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SignedRelease {
    std::string grid;          // release.grid, byte for byte
    std::string signatureHex;  // release.sig as 128 lowercase hexadecimal characters
    release::SignedList list;  // what the grid lists
};

// Nothing when the folder holds neither release.grid nor release.sig (a plain
// folder, served as it is). Throws SignedReleaseError when it is a signed release
// that cannot be served.
std::optional<SignedRelease> LoadSignedRelease(const std::filesystem::path& dir);

// The archive of the list's entry whose name equals the wanted name (exactly, else
// regardless of ASCII letter case); nothing when the list names no such archive.
const release::ReleaseEntry* FindListedArchive(const SignedRelease& release,
                                               const std::string& wantedName);

// The ready-made archive's bytes. Throws SignedReleaseError when the file is not a
// regular file of the folder, cannot be read, is larger than maxBytes, or is not the
// size the list gives.
std::shared_ptr<const std::string> ReadReadyArchive(const std::filesystem::path& dir,
                                                    const release::ReleaseEntry& entry,
                                                    std::size_t maxBytes);

}  // namespace velt::server
