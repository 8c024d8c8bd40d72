// A zlib stream at the best compression, fed in pieces: the one compressor behind
// the publisher's archives and the update server's archive cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velt::release {

// zlib refused to start or to go on; nothing the caller's input could cause.
class DeflateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Deflater {
public:
    // Output is handed on in pieces of at most outputChunk bytes.
    explicit Deflater(std::size_t outputChunk = 64 * 1024);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    using Sink = std::function<void(std::string_view piece)>;

    // Compresses all of the input and hands each piece of output to the sink, in
    // order; with finish the stream is ended and nothing may be fed afterwards. A sink
    // that throws stops the compression; the exception reaches the caller.
    void Feed(std::string_view input, bool finish, const Sink& sink);

    // Bytes of stream produced so far.
    uint64_t TotalOut() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::vector<char> output_;
};

}  // namespace velt::release
