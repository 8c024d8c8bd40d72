#include "update/inflate_file.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <zlib.h>

#include "platform/winpath.h"
#include "release/sha256.h"
#include "update/replacing_file.h"
#include "update/update_error.h"

namespace velt::update {

namespace {

constexpr size_t kOutputChunk = 4096;
// The archive is handed to zlib in slices: its counts are 32-bit.
constexpr size_t kInputSlice = 1 << 30;
// The 4096-byte pieces are gathered and written 1 MiB at a time: one system call
// instead of 256, and the same bytes in the file.
constexpr size_t kWriteBatch = 256 * kOutputChunk;
// Every so much written, the disk is set to work on it while inflating goes on, so
// the flush before the file replaces the old one has little left to wait for.
constexpr uint64_t kWritebackStep = 8 * kWriteBatch;

class Inflater {
public:
    Inflater() {
        // Default window and the zlib wrapper: header and Adler-32 check, no raw deflate.
        if (inflateInit(&stream_) != Z_OK) throw InflateError();
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
};

// Hashes and writes the inflated batches on a thread of its own, so that inflating
// the next batch overlaps with them. One batch is in its hands at a time: Write waits
// for the batch before to be done, so the caller may refill that one's buffer.
class BatchWriter {
public:
    // hash may be null (no check asked for).
    BatchWriter(ReplacingFile& output, release::Sha256* hash)
        : output_(output), hash_(hash), thread_([this] { Run(); }) {}
    ~BatchWriter() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Hands over the bytes, which must stay untouched until the next Write or Finish
    // returns. Throws the error that writing an earlier batch met.
    void Write(std::string_view bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        if (failure_) std::rethrow_exception(failure_);
        pending_ = bytes;
        busy_ = true;
        changed_.notify_all();
    }

    // Waits until every batch is written; returns how many bytes were, or throws the
    // error that writing met.
    uint64_t Finish() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        if (failure_) std::rethrow_exception(failure_);
        return written_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return busy_ || stopping_; });
            if (!busy_) return;
            const std::string_view bytes = pending_;
            lock.unlock();
            std::exception_ptr failure;
            try {
                if (hash_ != nullptr) hash_->Update(bytes);
                output_.Write(bytes);
                if (written_ + bytes.size() - writebackFrom_ >= kWritebackStep) {
                    output_.StartWriteback();
                    writebackFrom_ = written_ + bytes.size();
                }
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            written_ += bytes.size();
            if (failure && !failure_) failure_ = failure;
            busy_ = false;
            changed_.notify_all();
        }
    }

    ReplacingFile& output_;
    release::Sha256* hash_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string_view pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    uint64_t written_ = 0;
    uint64_t writebackFrom_ = 0;  // touched by the writing thread only
    std::thread thread_;          // last: starts once everything above is set up
};

}  // namespace

uint64_t InflateLimit::For(uint64_t archiveBytes) const {
    if (maxRatio == 0) return maxBytes;
    const uint64_t byRatio =
        archiveBytes > UINT64_MAX / maxRatio ? UINT64_MAX : archiveBytes * maxRatio;
    return std::min(maxBytes, byRatio);
}

uint64_t InflateArchive(std::string_view archive, std::string_view target,
                        const std::function<bool(std::string_view sha256Hex)>& verify,
                        const InflateLimit& limit) {
    const uint64_t maxOutput = limit.For(archive.size());
    ReplacingFile output(platform::HostPath(target), std::string(target), 0777);
    Inflater inflater;
    z_stream& stream = inflater.Stream();

    // The content is hashed as it goes out, so a check needs no second read of it.
    std::optional<release::Sha256> hash;
    if (verify) hash.emplace();

    size_t consumed = 0;  // archive bytes handed to the inflater so far
    // Two batches: one is filled while the other is hashed and written. Left
    // uninitialised, so a small file touches only the pages it fills.
    const std::unique_ptr<unsigned char[]> batches[2] = {
        std::make_unique_for_overwrite<unsigned char[]>(kWriteBatch),
        std::make_unique_for_overwrite<unsigned char[]>(kWriteBatch)};
    int filling = 0;
    size_t batched = 0;
    uint64_t inflated = 0;  // bytes the inflater has given so far
    bool endOfArchive = false;
    BatchWriter writer(output, hash ? &*hash : nullptr);
    const auto writeBatch = [&] {
        writer.Write(std::string_view(reinterpret_cast<const char*>(batches[filling].get()), batched));
        filling = 1 - filling;
        batched = 0;
    };

    for (;;) {
        if (stream.avail_in == 0 && !endOfArchive) {
            const size_t n = std::min(archive.size() - consumed, kInputSlice);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + consumed));
            stream.avail_in = static_cast<uInt>(n);
            consumed += n;
            endOfArchive = consumed == archive.size();
        }
        // Up to 4096 bytes from the inflater, straight into the batch.
        if (kWriteBatch - batched < kOutputChunk) writeBatch();
        stream.next_out = batches[filling].get() + batched;
        stream.avail_out = kOutputChunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        batched += kOutputChunk - stream.avail_out;
        inflated += kOutputChunk - stream.avail_out;
        // Checked after every chunk, before it is written: a bomb costs at most one
        // chunk past the limit, in memory.
        if (inflated > maxOutput)
            throw InflateLimitError("Inflated past " + std::to_string(maxOutput) + " bytes \"" +
                                        std::string(target) + "\"",
                                    maxOutput);
        if (result == Z_STREAM_END) {
            writeBatch();
            break;
        }
        if (result == Z_BUF_ERROR) {
            // No progress possible: more input is needed, and there is none left.
            if (endOfArchive) throw InflateError();
            continue;
        }
        if (result != Z_OK) throw InflateError();  // bad data, a dictionary, no memory
        // Z_OK with the whole archive read and room to spare: the stream is cut short.
        // (The next call would say Z_BUF_ERROR; saying it here saves the turn.)
        if (endOfArchive && stream.avail_in == 0 && stream.avail_out > 0) throw InflateError();
    }

    // Bytes after the stream's end make the archive something other than one stream.
    if (stream.avail_in > 0 || consumed < archive.size()) throw InflateError();

    const uint64_t written = writer.Finish();
    if (hash && !verify(hash->FinishHex()))
        throw VerificationError("Verification failed \"" + std::string(target) + "\"");
    output.Commit();
    return written;
}

}  // namespace velt::update
