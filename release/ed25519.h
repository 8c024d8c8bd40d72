// Ed25519 key pairs, signatures and their verification: OpenSSL on Linux, libgcrypt
// on Windows, the same key files (PKCS#8 PEM) and the same tests on both.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velt::release {

constexpr size_t kSignatureSize = 64;
constexpr size_t kPublicKeySize = 32;

// The publisher's public key: 32 raw bytes, shown as 64 hexadecimal characters.
class PublicKey {
public:
    // Nothing unless the text is exactly 64 hexadecimal digits.
    static std::optional<PublicKey> FromHex(std::string_view hex);
    static std::optional<PublicKey> FromRaw(std::string_view raw);

    std::string Hex() const;
    // True only for a 64-byte signature that verifies over exactly these bytes.
    bool Verify(std::string_view message, std::string_view signature) const;

    bool operator==(const PublicKey&) const = default;

private:
    PublicKey() = default;
    std::array<unsigned char, kPublicKeySize> raw_{};
};

// A private key; it never leaves the publisher's machine.
class PrivateKey {
public:
    static PrivateKey Generate();
    // PKCS#8 PEM as ToPem writes it. Throws CryptoError when it is not an Ed25519 key.
    static PrivateKey FromPem(std::string_view pem);

    PrivateKey(PrivateKey&&) noexcept;
    PrivateKey& operator=(PrivateKey&&) noexcept;
    ~PrivateKey();

    std::string ToPem() const;
    PublicKey Public() const;
    // 64 bytes.
    std::string Sign(std::string_view message) const;

private:
    struct Handle;
    explicit PrivateKey(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace velt::release
