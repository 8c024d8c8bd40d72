// SHA-256 through OpenSSL (Linux).
#include "release/sha256.h"

#include <openssl/evp.h>

#include "release/hex.h"
#include "release/openssl_start.h"

namespace velt::release {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    bool finished = false;
};

// If EVP_MD_CTX_new fails, ctx stays null and EVP_MD_CTX_free accepts null. A failed init frees
// the context here, because a throwing constructor never runs the destructor.
Sha256::Sha256() : state_(std::make_unique<State>()) {
    StartOpenSsl();
    state_->ctx = EVP_MD_CTX_new();
    if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(state_->ctx);
        throw CryptoError("SHA-256 is not available");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::Update(std::string_view bytes) {
    if (state_->finished) throw CryptoError("SHA-256 fed after it was finished");
    if (EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1)
        throw CryptoError("SHA-256 failed");
}

std::string Sha256::FinishHex() {
    if (state_->finished) throw CryptoError("SHA-256 finished twice");
    // EVP_MAX_MD_SIZE bounds any digest; EVP_DigestFinal_ex reports the real length (32 for
    // SHA-256), which ToHex turns into 64 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->ctx, digest, &length) != 1) throw CryptoError("SHA-256 failed");
    // The flag is set only after a successful final, so a failed FinishHex throws without marking
    // the hash finished.
    state_->finished = true;
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace velt::release
