#include "platform/winpath.h"

#include "platform/winpath_host.h"

#include <mutex>
#include <system_error>

namespace velt::platform {
namespace {

namespace fs = std::filesystem;

std::mutex currentDirectoryMutex;
// The current directory as the program set it, in Windows form; starts at the root.
std::string currentDirectory = "C:\\";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

namespace detail {

void FailPath(std::string_view path, std::string_view why) {
    std::string text = "Cannot map the path '";
    for (char c : path) {
        if (c == '\0') {
            text += "\\0";  // keeps the rest of the path visible in what()
        } else {
            text += c;
        }
    }
    text += "': ";
    text.append(why);
    throw PathError(text);
}

}  // namespace detail

namespace {

[[noreturn]] void Fail(std::string_view path, std::string_view why) { detail::FailPath(path, why); }

// Characters Windows does not allow inside a file name. The drive colon is taken off
// before components are checked, so a colon here would name another drive or a stream.
bool IsForbiddenInName(unsigned char c) {
    if (c < 0x20) return true;
    switch (c) {
        case '<': case '>': case ':': case '"': case '|': case '?': case '*':
            return true;
        default:
            return false;
    }
}

std::vector<std::string> SplitComponents(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// The path's components below the drive root, with "." and ".." resolved. Relative
// paths start from the current directory.
std::vector<std::string> AbsoluteComponents(std::string_view windowsPath) {
    if (windowsPath.find('\0') != std::string_view::npos) Fail(windowsPath, "it holds a NUL byte");

    std::string_view rest = windowsPath;
    bool absolute = false;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (rest[0] != 'C' && rest[0] != 'c') Fail(windowsPath, "only drive C: exists");
        rest.remove_prefix(2);
        absolute = !rest.empty() && IsSeparator(rest[0]);
    } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        Fail(windowsPath, "network paths are not supported");
    } else {
        absolute = !rest.empty() && IsSeparator(rest[0]);
    }

    std::vector<std::string> components;
    if (!absolute) {
        std::string current = CurrentDirectory();
        components = SplitComponents(std::string_view(current).substr(2));
    }
    for (std::string& part : SplitComponents(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            if (components.empty()) Fail(windowsPath, "it climbs above the drive root");
            components.pop_back();
            continue;
        }
        for (char c : part) {
            if (IsForbiddenInName(static_cast<unsigned char>(c))) {
                Fail(windowsPath, "a name holds a character Windows does not allow");
            }
        }
        components.push_back(std::move(part));
    }
    return components;
}

std::string WindowsForm(const std::vector<std::string>& components) {
    std::string text = "C:";
    for (const std::string& component : components) {
        text += '\\';
        text += component;
    }
    if (components.empty()) text += '\\';
    return text;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (size_t i = 0; i < upper.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(upper[i]);
        if (c >= 0x81 && c <= 0xFE) {
            ++i;  // a lead byte: its trail byte may look like an ASCII letter ("똠" is 8C 63)
        } else if (c >= 'a' && c <= 'z') {
            upper[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string FullWindowsPath(std::string_view windowsPath) {
    return WindowsForm(AbsoluteComponents(windowsPath));
}

fs::path HostPath(std::string_view windowsPath) {
    return detail::HostPathOf(AbsoluteComponents(windowsPath), windowsPath);
}

std::string CurrentDirectory() {
    std::lock_guard lock(currentDirectoryMutex);
    return currentDirectory;
}

void SetCurrentDirectory(std::string_view windowsPath) {
    std::vector<std::string> components = AbsoluteComponents(windowsPath);
    fs::path host = detail::HostPathOf(components, windowsPath);
    std::error_code ec;
    if (!fs::is_directory(host, ec)) Fail(windowsPath, "no such folder");
    fs::current_path(host, ec);
    if (ec) Fail(windowsPath, ec.message());
    std::lock_guard lock(currentDirectoryMutex);
    currentDirectory = WindowsForm(components);
}

}  // namespace velt::platform
