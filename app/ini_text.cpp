#include "app/ini_text.h"

#include <vector>

#include "platform/winpath.h"

namespace velt::app {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameIniName(std::string_view a, std::string_view b) { return platform::SameTextAscii(a, b); }

// One line of the file: its text without the line end, and the line end itself
// ("\r\n", "\n", or empty for a last line without one).
struct Line {
    std::string_view text;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({content.substr(pos), {}});
            break;
        }
        size_t textEnd = (nl > pos && content[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

// "[name]": the name between the bracket and the last closing bracket, trimmed.
std::optional<std::string_view> SectionName(std::string_view lineText) {
    std::string_view t = Trim(lineText);
    if (t.empty() || t.front() != '[') return std::nullopt;
    size_t close = t.rfind(']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// "key = value"; comment lines (";") and lines without a key or an equals sign are
// junk that lookups pass over.
std::optional<KeyLine> ParseKeyLine(std::string_view lineText) {
    std::string_view t = Trim(lineText);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view key = Trim(t.substr(0, eq));
    if (key.empty()) return std::nullopt;
    return KeyLine{key, Trim(t.substr(eq + 1))};
}

// Where the section's lines lie: [first, last) after its header line.
struct SectionSpan {
    size_t header;
    size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionName(lines[i].text);
        if (!name || !SameIniName(*name, section)) continue;
        size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end].text)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::string_view FileLineEnd(const std::vector<Line>& lines) {
    for (const Line& l : lines)
        if (!l.end.empty()) return l.end;
    return "\r\n";
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view content, std::string_view section,
                                        std::string_view key) {
    std::vector<Line> lines = SplitLines(content);
    auto span = FindSection(lines, section);
    if (!span) return std::nullopt;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        auto kl = ParseKeyLine(lines[i].text);
        if (kl && SameIniName(kl->key, key)) return std::string(kl->value);
    }
    return std::nullopt;
}

std::string SetIniValue(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value) {
    std::vector<Line> lines = SplitLines(content);
    const std::string_view eol = FileLineEnd(lines);
    const std::string keyLineFor = std::string(key) + "=" + std::string(value);

    auto span = FindSection(lines, section);
    if (!span) {
        std::string out(content);
        if (!out.empty() && out.back() != '\n') out += eol;
        out += "[" + std::string(section) + "]";
        out += eol;
        out += keyLineFor;
        out += eol;
        return out;
    }

    // The key's own line, else the position after the section's last non-blank line
    // (blank lines that separate it from the next section stay below the new key).
    std::optional<size_t> keyIndex;
    size_t lastContent = span->header;
    for (size_t i = span->header + 1; i < span->end; ++i) {
        if (!Trim(lines[i].text).empty()) lastContent = i;
        auto kl = ParseKeyLine(lines[i].text);
        if (!keyIndex && kl && SameIniName(kl->key, key)) keyIndex = i;
    }

    std::string out;
    out.reserve(content.size() + keyLineFor.size() + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (keyIndex && i == *keyIndex) {
            // The key keeps the spelling it has in the file.
            out += std::string(ParseKeyLine(lines[i].text)->key) + "=" + std::string(value);
            out += lines[i].end;
            continue;
        }
        out += lines[i].text;
        out += lines[i].end;
        if (!keyIndex && i == lastContent) {
            if (lines[i].end.empty()) out += eol;
            out += keyLineFor;
            out += eol;
        }
    }
    return out;
}

}  // namespace velt::app
