/*
 * Finds a key's value by scanning the text line by line and keeping the last match; ReadWholeFile
 * supplies that text from a file.
 */
#include "platform/config_text.h"

#include <fstream>
#include <sstream>

namespace velt::platform {
namespace {

// Also drops a trailing '\r', so lines of a CRLF file match.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> ConfigValue(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // On a last line with no newline, text becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        // The key must match exactly, case included; splitting at the first '=' lets the value
        // hold '='.
        if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != key) continue;
        std::string_view value = Trim(line.substr(equals + 1));
        // A lone quote, or quotes that differ, stay in the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // No break here, so a later line of the key overwrites an earlier one.
        found = std::string(value);
    }
    return found;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

}  // namespace velt::platform
