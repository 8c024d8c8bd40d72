// Drive C: on Windows: the real drive, or the folder VELT_ROOT names (a Windows path)
// so that tests and sandboxes keep to a folder of their own. The file system matches
// names without regard to case itself; the components only change code page.
#include "platform/winpath.h"

#include "platform/codepage_win32.h"
#include "platform/winpath_host.h"

#include <cstdlib>
#include <system_error>

namespace velt::platform {

namespace fs = std::filesystem;

fs::path DriveRoot() {
    const wchar_t* velt = ::_wgetenv(L"VELT_ROOT");
    if (!velt || !*velt) return fs::path(L"C:\\");
    fs::path root = velt;
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::path absolute = fs::absolute(root, ec);
    return ec ? root : absolute.lexically_normal();
}

void FixDriveRootOnce() {
    const wchar_t* velt = ::_wgetenv(L"VELT_ROOT");
    if (!velt || !*velt || fs::path(velt).is_absolute()) return;
    std::error_code ec;
    const fs::path absolute = fs::absolute(velt, ec);
    if (!ec) ::_wputenv_s(L"VELT_ROOT", absolute.lexically_normal().c_str());
}

void SetDriveRoot(const fs::path& folder) { ::_wputenv_s(L"VELT_ROOT", folder.c_str()); }

namespace detail {

fs::path HostPathOf(const std::vector<std::string>& components, std::string_view windowsPath) {
    fs::path host = DriveRoot();
    for (const std::string& component : components) {
        std::optional<std::wstring> wide = Cp949ToWide(component);
        if (!wide) FailPath(windowsPath, "a name is not valid code page 949 text");
        host /= *wide;
    }
    return host;
}

}  // namespace detail
}  // namespace velt::platform
