// The public key's forms, whichever library verifies (ed25519_openssl.cpp on Linux,
// ed25519_gcrypt.cpp on Windows).
#include "release/ed25519.h"

#include <cstring>

#include "release/hex.h"

namespace velt::release {

std::optional<PublicKey> PublicKey::FromHex(std::string_view hex) {
    if (hex.size() != kPublicKeySize * 2) return std::nullopt;
    auto raw = velt::release::FromHex(hex);
    if (!raw) return std::nullopt;
    return FromRaw(*raw);
}

std::optional<PublicKey> PublicKey::FromRaw(std::string_view raw) {
    if (raw.size() != kPublicKeySize) return std::nullopt;
    PublicKey key;
    std::memcpy(key.raw_.data(), raw.data(), kPublicKeySize);
    return key;
}

std::string PublicKey::Hex() const {
    return ToHex(std::string_view(reinterpret_cast<const char*>(raw_.data()), raw_.size()));
}

}  // namespace velt::release
