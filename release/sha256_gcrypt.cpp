// SHA-256 through libgcrypt (Windows).
#include "release/sha256.h"

#include <gcrypt.h>

#include "release/gcrypt_start.h"
#include "release/hex.h"

namespace velt::release {

// Holds the open digest handle and whether FinishHex has read it; the flag makes Update and a
// second FinishHex throw.
struct Sha256::State {
    gcry_md_hd_t md = nullptr;
    bool finished = false;
};

// StartGcrypt is called before any handle is opened; a nonzero error code from gcry_md_open
// becomes CryptoError.
Sha256::Sha256() : state_(std::make_unique<State>()) {
    StartGcrypt();
    if (gcry_md_open(&state_->md, GCRY_MD_SHA256, 0) != 0) throw CryptoError("SHA-256 is not available");
}

Sha256::~Sha256() { gcry_md_close(state_->md); }

void Sha256::Update(std::string_view bytes) {
    if (state_->finished) throw CryptoError("SHA-256 fed after it was finished");
    gcry_md_write(state_->md, bytes.data(), bytes.size());
}

std::string Sha256::FinishHex() {
    if (state_->finished) throw CryptoError("SHA-256 finished twice");
    // gcry_md_read finalises and returns a pointer into the handle, valid until gcry_md_close in
    // the destructor; gcry_md_get_algo_dlen gives its length.
    const unsigned char* digest = gcry_md_read(state_->md, GCRY_MD_SHA256);
    if (digest == nullptr) throw CryptoError("SHA-256 failed");
    state_->finished = true;
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest), gcry_md_get_algo_dlen(GCRY_MD_SHA256)));
}

}  // namespace velt::release
