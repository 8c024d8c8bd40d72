// Looking at a release folder as its administrator and as a launcher would: what it
// holds (velt-publish status), whether a launcher with a given public key would take
// it (velt-publish verify), and the key it was signed with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "release/ed25519.h"
#include "release/signed_list.h"

namespace velt::release {

// Who signed a release: the key's public half, kept beside the list when it is published.
inline constexpr std::string_view kReleaseKeyFileName = "release.pub";

// A short name of a public key for people to compare: the first 16 hexadecimal digits
// of the SHA-256 of its 32 bytes, in groups of four ("3f2a 9c01 77de 0b45").
std::string KeyFingerprint(const PublicKey& key);

// A public key given as its 64 hexadecimal characters or as a file holding them
// (release.pub). Throws PublishError naming what is wrong, also for a private key file.
PublicKey ReadPublicKeyArgument(const std::string& hexOrFile);

// The public key in a private key file. Throws PublishError (a public key given as the
// private key is named as such).
PublicKey PublicKeyOfPrivateKeyFile(const std::filesystem::path& keyFile);

struct ReleaseFolderState {
    std::string payload;                  // release.grid
    std::string signature;                // release.sig, raw
    std::optional<SignedList> list;       // when the payload is a well-formed list
    std::optional<PublicKey> signingKey;  // release.pub, when it is there and valid
};

// Reads the list, its signature and the signing key of a release folder. Throws
// PublishError when the folder holds no list.
ReleaseFolderState ReadReleaseFolder(const std::filesystem::path& folder);

// The text of `velt-publish status`: release number, expiry and what is left of it,
// the signing key's fingerprint and whether the signature verifies with it, and one
// line per file (name, size, date, SHA-256). `now` is local time.
std::string ReleaseStatusText(const ReleaseFolderState& state, const platform::DateTime& now);

// What a launcher holding `key` would refuse in the folder, one line per problem; empty
// when it would install the release: the signature, the list's form, its expiry, and
// each listed archive (present, of the listed size, inflating to the listed SHA-256).
std::vector<std::string> VerifyReleaseFolder(const std::filesystem::path& folder, const PublicKey& key,
                                             const platform::DateTime& now);

}  // namespace velt::release
