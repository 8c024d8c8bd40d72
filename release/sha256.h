// SHA-256 of byte strings whole or fed in pieces: OpenSSL on Linux, libgcrypt on
// Windows.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velt::release {

// Any failure of the cryptographic library or of reading a file the hash needs.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A running hash: feed it with Update, read it once with FinishHex.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(std::string_view bytes);
    // 64 lowercase hexadecimal characters. The hash cannot be fed afterwards.
    std::string FinishHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace velt::release
