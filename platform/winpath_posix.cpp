// Drive C: on Linux: a host folder, its components matched case-blind by scanning.
#include "platform/winpath.h"

#include "platform/codepage.h"
#include "platform/drive_config.h"
#include "platform/winpath_host.h"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace velt::platform {
namespace {

namespace fs = std::filesystem;

// The host spelling of one component inside an existing folder: the exact spelling
// when it exists, else the first entry equal to it without regard to ASCII case. The
// names are compared in their code page 949 form, as Windows compares them.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& utf8Name,
                                     const std::string& cp949Name) {
    std::error_code ec;
    if (fs::symlink_status(folder / utf8Name, ec).type() != fs::file_type::not_found && !ec) {
        return utf8Name;
    }
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_entry& entry : it) {
        std::string candidate = entry.path().filename().string();
        if (SameTextAscii(Utf8ToCp949(candidate), cp949Name)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

fs::path DriveRoot() {
    fs::path root;
    if (const char* velt = std::getenv("VELT_ROOT"); velt && *velt) {
        root = velt;
    } else if (const std::optional<fs::path>& machine = MachineDrive()) {
        // The machine's shared drive is laid out by the administrator (velt-workstation),
        // not made here by whichever user happens to log in first.
        return *machine;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        root = fs::path(xdg) / "velt" / "C";
    } else {
        const char* home = std::getenv("HOME");
        root = fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "velt" / "C";
    }
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::path absolute = fs::absolute(root, ec);
    return ec ? root : absolute.lexically_normal();
}

void FixDriveRootOnce() {
    const char* velt = std::getenv("VELT_ROOT");
    if (!velt || !*velt || fs::path(velt).is_absolute()) return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(velt, ec);
    if (!ec) ::setenv("VELT_ROOT", absolute.lexically_normal().c_str(), 1);
}

void SetDriveRoot(const fs::path& folder) { ::setenv("VELT_ROOT", folder.c_str(), 1); }

namespace detail {

fs::path HostPathOf(const std::vector<std::string>& components, std::string_view windowsPath) {
    fs::path host = DriveRoot();
    bool scanning = true;  // false once a component is missing: nothing below it exists
    for (const std::string& component : components) {
        std::string utf8 = Cp949ToUtf8(component);
        if (utf8.find("\xEF\xBF\xBD") != std::string::npos) {
            FailPath(windowsPath, "a name is not valid code page 949 text");
        }
        if (scanning) {
            if (std::optional<std::string> existing = FindEntry(host, utf8, component)) {
                host /= *existing;
                continue;
            }
            scanning = false;
        }
        host /= utf8;
    }
    return host;
}

}  // namespace detail
}  // namespace velt::platform
