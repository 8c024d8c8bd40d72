#include "platform/codepage.h"
#include "platform/utf8_sequence.h"

#include <cerrno>
#include <iconv.h>

namespace velt::platform {
namespace {

// glibc's "CP949" is Microsoft's Unified Hangul Code, the code page the suite's
// texts are written in (the extended syllables such as 똠, bytes 8C 63, included).
constexpr const char* kCp949 = "CP949";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can into out; stops at the end of the input or at the
    // first sequence it cannot convert. Returns how many input bytes were used.
    size_t Convert(std::string_view in, std::string& out) {
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) break;
        }
        // Flush any shift state and reset it for the next piece.
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        return in.size() - inLeft;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string Cp949ToUtf8(std::string_view cp949) {
    if (IsAscii(cp949)) return std::string(cp949);
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    Converter converter("UTF-8", kCp949);
    if (!converter.ok()) return std::string(cp949);
    while (!cp949.empty()) {
        size_t used = converter.Convert(cp949, out);
        cp949.remove_prefix(used);
        if (cp949.empty()) break;
        // An invalid or truncated sequence: replace its first byte and go on after it.
        out += kReplacementUtf8;
        cp949.remove_prefix(1);
    }
    return out;
}

std::string Utf8ToCp949(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    Converter converter(kCp949, "UTF-8");
    if (!converter.ok()) return std::string(utf8);
    while (!utf8.empty()) {
        size_t used = converter.Convert(utf8, out);
        utf8.remove_prefix(used);
        if (utf8.empty()) break;
        // A character the code page cannot carry, or a malformed sequence.
        out += '?';
        utf8.remove_prefix(MalformedSequenceLength(utf8));
    }
    return out;
}

}  // namespace velt::platform
