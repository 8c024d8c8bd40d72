// The two jobs of the publishing command: a new key pair, and a signed release folder
// made from a folder of program files.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "release/ed25519.h"
#include "release/file_packer.h"
#include "release/signed_list.h"

namespace velt::release {

inline constexpr std::string_view kPrivateKeyFileName = "release.key";
inline constexpr std::string_view kPublicKeyFileName = "release.pub";
inline constexpr std::string_view kListFileName = "release.grid";
inline constexpr std::string_view kSignatureFileName = "release.sig";

struct KeyPairFiles {
    std::filesystem::path privateKeyPath;
    std::filesystem::path publicKeyPath;
    std::string publicKeyHex;
};

// Writes release.key (PKCS#8 PEM, created with mode 0600 and never over an existing
// file) and release.pub (the public key as 64 hexadecimal characters and a line end)
// into the folder, which is created (mode 0700) when missing. Throws PublishError,
// also when either file already exists.
KeyPairFiles MakeKeyPair(const std::filesystem::path& outDir);

// Reads a private key file. Refuses a public key given in its place (saying so), and a
// file that others than its owner may read.
PrivateKey ReadPrivateKeyFile(const std::filesystem::path& path);

struct ReleaseRequest {
    std::filesystem::path keyFile;
    std::filesystem::path from;  // the program files
    std::filesystem::path to;    // the release folder the update host serves
    uint64_t releaseNumber = 0;
    int validDays = 30;
    std::time_t now = 0;  // the expiry counts from here
    uint64_t maxArchiveSize = kMaxArchiveSize;
    // Every file dated with this DOS date-time (local) instead of its own last-write
    // time: a roll-back publishes older programs dated after what the launchers hold.
    std::optional<uint32_t> fileDosTime;
    // The release folder may hold a release signed by another key: the key is being
    // changed. Without it such a folder is refused, since every workstation that holds
    // the old public key would refuse the new list.
    bool newKey = false;
    // Called as each file is read: its name, bytes done, its size.
    std::function<void(std::string_view name, uint64_t done, uint64_t total)> progress;
};

// Makes the release: for every regular, non-hidden file of `from` (in name order) a
// copy dated with its last-write time (or fileDosTime) rounded down to an even second,
// its archive (file name + ".zip"), then release.grid, release.sig and release.pub (the
// key's public half, for the administrator's tools). Everything is built in a
// hidden staging folder inside `to` and moved into place only when the whole release
// is ready, under the folder's exclusive lock that the update server's reads respect
// (they see the previous release or the new one, whole), so a refusal leaves the
// previous release as it was; the files that only the previous release listed are
// then removed. Throws PublishError when it refuses: a release number not above the
// previous release of `to`, no program files, an archive too large for a download,
// names the launcher or the list cannot carry, a previous release signed by another
// key (unless newKey).
SignedList MakeRelease(const ReleaseRequest& request);

}  // namespace velt::release
