/*
 * Wraps one zlib deflate stream: the constructor opens it at best compression, Feed pushes input
 * through the fixed output buffer to the sink, and the destructor frees zlib's state. The finished
 * flag, set at the stream's end, makes any later Feed throw.
 */
#include "release/deflater.h"

#include <zlib.h>

namespace velt::release {

struct Deflater::State {
    z_stream z{};
    bool finished = false;
};

Deflater::Deflater(std::size_t outputChunk)
    : state_(std::make_unique<State>()), output_(outputChunk) {
    if (deflateInit(&state_->z, Z_BEST_COMPRESSION) != Z_OK)
        throw DeflateError("cannot start zlib compression");
}

Deflater::~Deflater() { deflateEnd(&state_->z); }

void Deflater::Feed(std::string_view input, bool finish, const Sink& sink) {
    if (state_->finished) throw DeflateError("zlib compression fed after its end");
    z_stream& z = state_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    // Deflate until the input is taken and the output buffer has room left (or the
    // stream has ended), handing on each buffer as it fills.
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(output_.data());
        z.avail_out = static_cast<uInt>(output_.size());
        const int result = deflate(&z, flush);
        // zlib reports Z_BUF_ERROR when a call could make no progress, which it treats as not
        // fatal; the check below guards against a stall.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw DeflateError("zlib compression failed");
        const std::size_t produced = output_.size() - z.avail_out;
        if (produced > 0) sink(std::string_view(output_.data(), produced));
        if (result == Z_STREAM_END) {
            state_->finished = true;
            return;
        }
        // Room left in the buffer means zlib had nothing more to write for now. Without finish,
        // all the input is taken. With finish, the stream must still end, so a call that produces
        // nothing would otherwise loop forever.
        if (z.avail_out > 0) {
            if (!finish) return;  // all input taken
            if (produced == 0) throw DeflateError("zlib compression made no progress");
        }
    }
}

uint64_t Deflater::TotalOut() const { return state_->z.total_out; }

}  // namespace velt::release
