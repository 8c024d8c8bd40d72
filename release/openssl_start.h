// OpenSSL is started once per process, before its first use (Linux builds).
#pragma once

namespace velt::release {

// Throws CryptoError when the library cannot be started.
void StartOpenSsl();

}  // namespace velt::release
