// libgcrypt is started once per process, before its first use (Windows builds).
#pragma once

namespace velt::release {

// Throws CryptoError when the library is older than the one the program was built with.
void StartGcrypt();

}  // namespace velt::release
