#include "app/ini_file.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/file_replace.h"
#include "app/ini_text.h"
#include "app/run_log.h"
#include "platform/codepage.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

constexpr std::string_view kInstallFolder = "C:\\Kelm\\bin\\au\\";

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& hostPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec)) return std::nullopt;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

void CheckWritable(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
        throw std::invalid_argument("INI names and values cannot hold line ends");
    if (section.find(']') != std::string_view::npos)
        throw std::invalid_argument("an INI section name cannot hold ']'");
    if (key.empty() || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';')
        throw std::invalid_argument("an INI key must be a name without '='");
}

const char* EncodingName(IniEncoding encoding) {
    switch (encoding) {
        case IniEncoding::kAscii: return "ASCII";
        case IniEncoding::kUtf8: return "UTF-8";
        case IniEncoding::kCp949: break;
    }
    return "CP949";
}

// Says in the log which encoding a settings file was read in, once per file and again
// only when it changes: the launcher reads some files many times a run.
void LogEncoding(const std::filesystem::path& hostPath, std::string_view fullPath, IniEncoding encoding) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, IniEncoding> logged;
    {
        std::lock_guard lock(mutex);
        auto [it, added] = logged.try_emplace(hostPath, encoding);
        if (!added && it->second == encoding) return;
        it->second = encoding;
    }
    WriteLogLine("settings: " + platform::Cp949ToUtf8(fullPath) + " read as " + EncodingName(encoding));
}

}  // namespace

IniEncoding IniEncodingOf(std::string_view content) {
    if (platform::IsNonAsciiUtf8(content)) return IniEncoding::kUtf8;
    for (char c : content) {
        if (static_cast<unsigned char>(c) >= 0x80) return IniEncoding::kCp949;
    }
    return IniEncoding::kAscii;
}

std::string IniFullPath(std::string_view fileName) {
    if (fileName.find_last_of("\\:") == std::string_view::npos)
        return std::string(kInstallFolder) + std::string(fileName);
    return std::string(fileName);
}

std::string ReadIniString(std::string_view fileName, std::string_view section,
                          std::string_view key, std::string_view defaultValue) {
    std::filesystem::path hostPath;
    try {
        hostPath = platform::HostPath(IniFullPath(fileName));
    } catch (const platform::PathError&) {
        return std::string(defaultValue);
    }
    std::optional<std::string> content = ReadWholeFile(hostPath);
    if (!content) return std::string(defaultValue);
    const IniEncoding encoding = IniEncodingOf(*content);
    LogEncoding(hostPath, IniFullPath(fileName), encoding);
    // Names and values are CP949 inside the program, whatever the file holds.
    if (encoding == IniEncoding::kUtf8) content = platform::Utf8ToCp949(*content);
    std::optional<std::string> value = FindIniValue(*content, section, key);
    return value ? *value : std::string(defaultValue);
}

void WriteIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value) {
    CheckWritable(section, key, value);
    const std::string fullPath = IniFullPath(fileName);
    std::string shownPath = fullPath;
    try {
        shownPath = platform::FullWindowsPath(fullPath);
    } catch (const platform::PathError&) {
    }
    const IniWriteError failure("Unable to write to " + shownPath);

    std::filesystem::path hostPath;
    try {
        hostPath = platform::HostPath(fullPath);
    } catch (const platform::PathError&) {
        throw failure;
    }
    std::error_code ec;
    bool exists = std::filesystem::exists(hostPath, ec);
    std::optional<std::string> content = exists ? ReadWholeFile(hostPath) : std::string();
    // An existing file that cannot be read must not be replaced by one key alone.
    if (!content) throw failure;
    // A file written in UTF-8 (by an administrator's editor) stays UTF-8: the new line
    // is written in the file's own encoding, every other byte stays as it was.
    std::string updated;
    if (IniEncodingOf(*content) == IniEncoding::kUtf8) {
        updated = SetIniValue(*content, platform::Cp949ToUtf8(section), platform::Cp949ToUtf8(key),
                              platform::Cp949ToUtf8(value));
    } else {
        updated = SetIniValue(*content, section, key, value);
    }
    if (ReplaceFileContent(hostPath, updated)) throw failure;
}

}  // namespace velt::app
