#include "release/gcrypt_start.h"

#include <gcrypt.h>

#include "release/sha256.h"

namespace velt::release {

void StartGcrypt() {
    static const bool started = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        // No secure memory: the launcher holds no secret, and the publisher's key is
        // wiped by the code that holds it.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    if (!started) throw CryptoError("libgcrypt is older than " GCRYPT_VERSION);
}

}  // namespace velt::release
