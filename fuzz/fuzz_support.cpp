/*
 * Implements the helpers the fuzz targets share: failing a property, a per-process scratch folder,
 * whole-file writes, a UTF-8 check and a connect that survives signal interruption. Every failure
 * path here ends in PropertyFailed, which aborts. ScratchDrive creates its folder once and exports
 * it as VELT_ROOT, so it has to run before code that reads that variable.
 */
#include "fuzz/fuzz_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace velt::fuzz {

void PropertyFailed(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what.c_str());
    // abort does not flush stdio, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

const std::filesystem::path& ScratchDrive() {
    // A function-local static, so the lambda runs once, and concurrent first calls wait for it.
    static const std::filesystem::path root = [] {
        // Memory-backed when the machine has it: the install steps flush every file
        // to disk, which on a real disk would slow the run a hundredfold.
        std::filesystem::path parent = std::filesystem::temp_directory_path();
        std::error_code ec;
        // An explicit TMPDIR always wins, and /dev/shm is used only when it exists and is
        // writable.
        if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec) &&
            ::access("/dev/shm", W_OK) == 0)
            parent = "/dev/shm";
        std::string pattern = (parent / "velt-fuzz.XXXXXX").string();
        // mkdtemp rewrites the six X's in place, so pattern afterwards holds the created folder's
        // path.
        if (::mkdtemp(pattern.data()) == nullptr) PropertyFailed(__FILE__, __LINE__, "mkdtemp");
        ::setenv("VELT_ROOT", pattern.c_str(), 1);
        // The folder is left for the system's temporary-file clean-up: a crash must
        // not lose the files it was working on.
        return std::filesystem::path(pattern);
    }();
    return root;
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed before the check so that a failure in the final flush is also caught.
    out.close();
    if (!out) PropertyFailed(__FILE__, __LINE__, "cannot write " + path.string());
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The sequence would run past the end of the text.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, so it is overlong, and ED A0 80 decodes
        // to 0xD800, a surrogate.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool ConnectBlocking(int fd, const void* address, unsigned addressLength) {
    if (::connect(fd, static_cast<const sockaddr*>(address), addressLength) == 0) return true;
    // After EINTR the connection attempt goes on in the kernel, while any other error fails at
    // once.
    if (errno != EINTR) return false;
    // The socket becomes writable once the pending connect has finished, whether it succeeded or
    // failed.
    pollfd pfd{fd, POLLOUT, 0};
    if (Restarting([&] { return ::poll(&pfd, 1, -1); }) < 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR carries the finished connect's result, and 0 means connected.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace velt::fuzz
