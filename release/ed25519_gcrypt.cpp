// Ed25519 through libgcrypt (Windows). Private keys are kept and written as the same
// PKCS#8 PEM files OpenSSL writes on Linux: the 32-byte seed behind a fixed header.
#include "release/ed25519.h"

#include <gcrypt.h>

#include <array>
#include <cstring>

#include "release/gcrypt_start.h"
#include "release/sha256.h"

namespace velt::release {
namespace {

constexpr size_t kSeedSize = 32;

// PKCS#8 PrivateKeyInfo of an Ed25519 key (RFC 8410) up to the seed: SEQUENCE, version
// 0, the algorithm 1.3.101.112, and the OCTET STRING that holds the seed's OCTET STRING.
constexpr unsigned char kPkcs8Header[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                          0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr size_t kAlgorithmLastByte = 11;  // 0x70 (112): Ed25519; 0x6e would be X25519

constexpr std::string_view kPemBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kPemEnd = "-----END PRIVATE KEY-----";
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct SexpFree {
    void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpFree>;

Sexp Build(const char* format, auto... arguments) {
    gcry_sexp_t sexp = nullptr;
    if (gcry_sexp_build(&sexp, nullptr, format, arguments...) != 0) throw CryptoError("cannot build an Ed25519 request");
    return Sexp(sexp);
}

// The bytes of the token's first value, e.g. "r" in (sig-val (eddsa (r ...) (s ...))).
std::string TokenBytes(gcry_sexp_t sexp, const char* token) {
    Sexp found(gcry_sexp_find_token(sexp, token, 0));
    if (!found) return {};
    size_t length = 0;
    const char* data = gcry_sexp_nth_data(found.get(), 1, &length);
    return data ? std::string(data, length) : std::string();
}

void Wipe(void* data, size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

std::string Base64(std::string_view bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += kBase64[group >> 18 & 63];
        text += kBase64[group >> 12 & 63];
        text += i + 1 < bytes.size() ? kBase64[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kBase64[group & 63] : '=';
    }
    return text;
}

// Nothing for a character outside the alphabet or padding that is not at the end.
std::optional<std::string> FromBase64(std::string_view text) {
    std::string bytes;
    uint32_t group = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const size_t value = kBase64.find(c);
        if (value == std::string_view::npos || padding > 0) return std::nullopt;
        group = group << 6 | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    if (padding > 2) return std::nullopt;
    return bytes;
}

// The public key of a seed: the curve point libgcrypt derives, in its EdDSA encoding.
std::array<unsigned char, kPublicKeySize> PublicOfSeed(const std::array<unsigned char, kSeedSize>& seed) {
    Sexp key = Build("(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))", static_cast<int>(seed.size()),
                     seed.data());
    gcry_ctx_t ctx = nullptr;
    if (gcry_mpi_ec_new(&ctx, key.get(), nullptr) != 0) throw CryptoError("cannot read the Ed25519 key");
    gcry_mpi_t q = gcry_mpi_ec_get_mpi("q@eddsa", ctx, 1);
    gcry_ctx_release(ctx);
    if (q == nullptr) throw CryptoError("cannot read the public half of the key");
    unsigned int bits = 0;
    const void* encoded = gcry_mpi_get_opaque(q, &bits);
    std::array<unsigned char, kPublicKeySize> raw{};
    const bool fits = encoded != nullptr && bits == kPublicKeySize * 8;
    if (fits) std::memcpy(raw.data(), encoded, raw.size());
    gcry_mpi_release(q);
    if (!fits) throw CryptoError("cannot read the public half of the key");
    return raw;
}

}  // namespace

bool PublicKey::Verify(std::string_view message, std::string_view signature) const {
    if (signature.size() != kSignatureSize) return false;
    StartGcrypt();
    try {
        Sexp key = Build("(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", static_cast<int>(raw_.size()),
                         raw_.data());
        Sexp data = Build("(data (flags eddsa) (hash-algo sha512) (value %b))", static_cast<int>(message.size()),
                          message.data());
        Sexp sig = Build("(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32, signature.data() + 32);
        // A point that is not on the curve is simply a key that verifies nothing.
        return gcry_pk_verify(sig.get(), data.get(), key.get()) == 0;
    } catch (const CryptoError&) {
        return false;
    }
}

struct PrivateKey::Handle {
    std::array<unsigned char, kSeedSize> seed{};
    std::array<unsigned char, kPublicKeySize> pub{};
    ~Handle() { Wipe(seed.data(), seed.size()); }
};

PrivateKey::PrivateKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

PrivateKey PrivateKey::Generate() {
    StartGcrypt();
    auto handle = std::make_unique<Handle>();
    gcry_randomize(handle->seed.data(), handle->seed.size(), GCRY_VERY_STRONG_RANDOM);
    handle->pub = PublicOfSeed(handle->seed);
    return PrivateKey(std::move(handle));
}

PrivateKey PrivateKey::FromPem(std::string_view pem) {
    StartGcrypt();
    const size_t begin = pem.find(kPemBegin);
    const size_t end = pem.find(kPemEnd);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        throw CryptoError("the private key file holds no readable private key");
    std::optional<std::string> der = FromBase64(pem.substr(begin + kPemBegin.size(), end - begin - kPemBegin.size()));
    if (!der || der->size() != sizeof kPkcs8Header + kSeedSize)
        throw CryptoError("the private key file holds no readable private key");
    for (size_t i = 0; i < sizeof kPkcs8Header; ++i) {
        if (static_cast<unsigned char>((*der)[i]) == kPkcs8Header[i]) continue;
        Wipe(der->data(), der->size());
        throw CryptoError(i == kAlgorithmLastByte ? "the private key is not an Ed25519 key"
                                                  : "the private key file holds no readable private key");
    }
    auto handle = std::make_unique<Handle>();
    std::memcpy(handle->seed.data(), der->data() + sizeof kPkcs8Header, kSeedSize);
    Wipe(der->data(), der->size());
    handle->pub = PublicOfSeed(handle->seed);
    return PrivateKey(std::move(handle));
}

std::string PrivateKey::ToPem() const {
    std::string der(reinterpret_cast<const char*>(kPkcs8Header), sizeof kPkcs8Header);
    der.append(reinterpret_cast<const char*>(handle_->seed.data()), kSeedSize);
    std::string body = Base64(der);
    Wipe(der.data(), der.size());
    std::string pem(kPemBegin);
    pem += '\n';
    for (size_t i = 0; i < body.size(); i += 64) {
        pem.append(body, i, 64);
        pem += '\n';
    }
    Wipe(body.data(), body.size());
    pem.append(kPemEnd);
    pem += '\n';
    return pem;
}

PublicKey PrivateKey::Public() const {
    return *PublicKey::FromRaw(std::string_view(reinterpret_cast<const char*>(handle_->pub.data()), kPublicKeySize));
}

std::string PrivateKey::Sign(std::string_view message) const {
    StartGcrypt();
    Sexp key = Build("(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
                     static_cast<int>(kPublicKeySize), handle_->pub.data(), static_cast<int>(kSeedSize),
                     handle_->seed.data());
    Sexp data = Build("(data (flags eddsa) (hash-algo sha512) (value %b))", static_cast<int>(message.size()),
                      message.data());
    gcry_sexp_t result = nullptr;
    if (gcry_pk_sign(&result, data.get(), key.get()) != 0) throw CryptoError("Ed25519 signing failed");
    Sexp signature(result);
    std::string r = TokenBytes(signature.get(), "r");
    std::string s = TokenBytes(signature.get(), "s");
    if (r.size() != 32 || s.size() != 32) throw CryptoError("Ed25519 signing failed");
    return r + s;
}

}  // namespace velt::release
