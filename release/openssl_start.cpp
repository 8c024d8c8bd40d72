#include "release/openssl_start.h"

#include <openssl/crypto.h>

#include "release/sha256.h"

namespace velt::release {

void StartOpenSsl() {
    // What the programs use (SHA-256, Ed25519, key files) is in the default provider,
    // which OpenSSL loads by itself. Left to start on its own, it would also read the
    // system's configuration file, load its error texts and clean up at exit: about
    // a third of the launcher's time in OpenSSL, and none of it used (no error text of
    // OpenSSL is shown, and the process ends right after).
    static const bool started =
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                                OPENSSL_INIT_NO_ATEXIT,
                            nullptr) == 1;
    if (!started) throw CryptoError("OpenSSL cannot be started");
}

}  // namespace velt::release
