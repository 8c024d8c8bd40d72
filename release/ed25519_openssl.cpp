// Ed25519 through OpenSSL (Linux).
#include "release/ed25519.h"


#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "release/openssl_start.h"
#include "release/sha256.h"

namespace velt::release {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

}  // namespace

bool PublicKey::Verify(std::string_view message, std::string_view signature) const {
    if (signature.size() != kSignatureSize) return false;
    try {
        StartOpenSsl();
    } catch (const CryptoError&) {
        return false;  // nothing verifies without the library
    }
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()));
    // A point that is not on the curve is simply a key that verifies nothing.
    if (!key) return false;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

struct PrivateKey::Handle {
    PkeyPtr key;
};

PrivateKey::PrivateKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
PrivateKey::PrivateKey(PrivateKey&&) noexcept = default;
PrivateKey& PrivateKey::operator=(PrivateKey&&) noexcept = default;
PrivateKey::~PrivateKey() = default;

PrivateKey PrivateKey::Generate() {
    StartOpenSsl();
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (raw == nullptr) throw CryptoError("cannot generate an Ed25519 key");
    auto handle = std::make_unique<Handle>();
    handle->key.reset(raw);
    return PrivateKey(std::move(handle));
}

PrivateKey PrivateKey::FromPem(std::string_view pem) {
    StartOpenSsl();
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) throw CryptoError("out of memory reading the private key");
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key) throw CryptoError("the private key file holds no readable private key");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw CryptoError("the private key is not an Ed25519 key");
    auto handle = std::make_unique<Handle>();
    handle->key = std::move(key);
    return PrivateKey(std::move(handle));
}

std::string PrivateKey::ToPem() const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), handle_->key.get(), nullptr, nullptr, 0,
                                         nullptr, nullptr) != 1)
        throw CryptoError("cannot write the private key");
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    std::string pem(data, static_cast<size_t>(length));
    // The memory BIO frees its buffer without wiping it.
    OPENSSL_cleanse(data, static_cast<size_t>(length));
    return pem;
}

PublicKey PrivateKey::Public() const {
    unsigned char raw[kPublicKeySize];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(handle_->key.get(), raw, &length) != 1 ||
        length != kPublicKeySize)
        throw CryptoError("cannot read the public half of the key");
    return *PublicKey::FromRaw(std::string_view(reinterpret_cast<const char*>(raw), length));
}

std::string PrivateKey::Sign(std::string_view message) const {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, handle_->key.get()) != 1)
        throw CryptoError("cannot start an Ed25519 signature");
    std::string signature(kSignatureSize, '\0');
    size_t length = signature.size();
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        length != kSignatureSize)
        throw CryptoError("Ed25519 signing failed");
    return signature;
}

}  // namespace velt::release
