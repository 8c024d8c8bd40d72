// velt-bench-floor [--sync] OUT_DIR ARCHIVE...: the least work an update can do. Each
// archive (one zlib stream) is read from disk, inflated with zlib and written to
// OUT_DIR under its name less ".zip", in large pieces and with nothing else: no
// network, no check, no temporary file. With --sync each file is also flushed to disk
// before the next one starts, as a durable install must. Prints the wall time.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kInputChunk = 256 * 1024;
constexpr std::size_t kOutputChunk = 1024 * 1024;

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool InflateOne(const std::string& archive, const std::string& target, bool sync) {
    const int in = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    z_stream stream{};
    inflateInit(&stream);
    std::vector<unsigned char> input(kInputChunk);
    std::vector<unsigned char> output(kOutputChunk);
    bool ok = true;
    int result = Z_OK;
    while (ok && result != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            const ssize_t got = ::read(in, input.data(), input.size());
            if (got <= 0) {
                ok = false;
                break;
            }
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) ok = false;
        ok = ok && WriteAll(out, output.data(), output.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (ok && sync) ok = ::fsync(out) == 0;
    ::close(in);
    return ::close(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool sync = false;
    if (argc > 1 && std::strcmp(argv[1], "--sync") == 0) {
        sync = true;
        ++first;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: velt-bench-floor [--sync] OUT_DIR ARCHIVE...\n");
        return 2;
    }
    const std::string outDir = argv[first];
    const auto start = std::chrono::steady_clock::now();
    for (int i = first + 1; i < argc; ++i) {
        const std::string archive = argv[i];
        std::string name = archive.substr(archive.rfind('/') + 1);
        if (name.size() > 4 && name.ends_with(".zip")) name.resize(name.size() - 4);
        if (!InflateOne(archive, outDir + "/" + name, sync)) {
            std::fprintf(stderr, "velt-bench-floor: cannot install %s\n", archive.c_str());
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    return 0;
}
