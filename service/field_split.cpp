#include "service/field_split.h"

#include "service/convert_error.h"

namespace velt::service {

namespace {

// The byte at p, with every position at or past the end reading as 0x00: the
// terminator that ends every reply body and text.
unsigned char ByteAt(std::string_view data, std::size_t p) {
    return p < data.size() ? static_cast<unsigned char>(data[p]) : 0;
}

std::string EscapeError(std::string_view what, std::size_t position) {
    return "binary escape at byte " + std::to_string(position) + ": " + std::string(what);
}

// The one scan under both splitters. withEscapes honours 0x14 and stops only at the
// end of the data; without it the content ends at its first 0x00 (a 0x00 is in the
// stop set either way, so the difference is only the escape).
template <typename OnField>
int Scan(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view data,
         bool withEscapes, OnField&& onField) {
    if (data.empty()) return 0;
    int added = 0;
    std::size_t p = 0;
    for (;;) {
        while (p < data.size() && ByteAt(data, p) != 0 && whiteSpace.Contains(ByteAt(data, p))) ++p;
        const std::size_t start = p;
        for (;;) {
            const unsigned char b = ByteAt(data, p);
            if (b == 0 || separators.Contains(b)) break;
            if (withEscapes && b == static_cast<unsigned char>(kEscapeMarker)) {
                if (data.size() - p - 1 < kEscapeDigits) {
                    throw EConvertError(EscapeError("its length runs past the end", p));
                }
                const std::size_t n = ParseEscapeLength(data.substr(p + 1, kEscapeDigits));
                const std::size_t dataStart = p + 1 + kEscapeDigits;
                // The data may end exactly at the end of the input (where the
                // terminator is taken to be), never past it.
                if (n > data.size() - dataStart) {
                    throw EConvertError(EscapeError(
                        "its " + std::to_string(n) + " data bytes run past the end", p));
                }
                p = dataStart + n;
            } else {
                ++p;
            }
        }
        const bool atEnd = ByteAt(data, p) == 0;
        if (p > start) {
            onField(data.substr(start, p - start));
            ++added;
        } else if (!atEnd) {
            onField(std::string_view{});
            ++added;
        }
        ++p;
        if (atEnd) return added;
    }
}

}  // namespace

std::size_t ParseEscapeLength(std::string_view eightBytes) {
    std::size_t n = 0;
    bool digits = eightBytes.size() == kEscapeDigits;
    for (char c : eightBytes) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!digits) {
        std::string shown;
        for (unsigned char c : eightBytes) {
            if (c >= 0x20 && c < 0x7F) {
                shown += static_cast<char>(c);
            } else {
                static const char hex[] = "0123456789ABCDEF";
                shown += "\\x";
                shown += hex[c >> 4];
                shown += hex[c & 15];
            }
        }
        throw EConvertError("'" + shown + "' is not a length of eight decimal digits");
    }
    return n;
}

int ScanFields(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view data,
               const std::function<void(std::string_view)>& onField) {
    return Scan(separators, whiteSpace, data, true, onField);
}

int SplitBytes(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view data,
               std::vector<std::string>* target) {
    if (target == nullptr) return 0;
    return Scan(separators, whiteSpace, data, true,
                [target](std::string_view field) { target->emplace_back(field); });
}

int SplitText(const ByteSet& separators, const ByteSet& whiteSpace, std::string_view content,
              std::vector<std::string>* target) {
    if (target == nullptr) return 0;
    content = content.substr(0, content.find('\0'));
    return Scan(separators, whiteSpace, content, false,
                [target](std::string_view field) { target->emplace_back(field); });
}

}  // namespace velt::service
