/*
 * One-shot hex SHA-256 of a byte string through a single Sha256 update.
 */
#include "release/sha256.h"

namespace velt::release {

std::string Sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return hash.FinishHex();
}

}  // namespace velt::release
