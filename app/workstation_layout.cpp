#include "app/workstation_layout.h"

#include <filesystem>

#include "app/ini_file.h"
#include "app/launcher_settings.h"
#include "app/run_log.h"
#include "platform/codepage.h"
#include "platform/file_group.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;

std::string HowToLayOut() {
    return "lay the workstation out as root with " + std::string(kLayoutCommand) +
           " --office CODE --host ADDRESS --public-key release.pub (see " +
           std::string(kLayoutCommand) + "(8))";
}

fs::path Host(std::string_view windowsPath) {
    try {
        return platform::HostPath(windowsPath);
    } catch (const platform::PathError& e) {
        throw LayoutError(e.what());
    }
}

void Write(std::string_view file, std::string_view section, std::string_view key,
           std::string_view utf8Value) {
    try {
        WriteIniString(file, section, key, platform::Utf8ToCp949(utf8Value));
    } catch (const IniWriteError& e) {
        throw LayoutError(e.what());
    } catch (const std::invalid_argument& e) {
        throw LayoutError(std::string(key) + ": " + e.what());
    }
}

// The drive's folders group-writable and setgid (new files inherit the group), the
// files below them group-writable.
void ShareWithGroup(const fs::path& root, const std::string& group) {
    const std::optional<unsigned> gid = platform::GroupIdOf(group);
    if (!gid) throw LayoutError("no group " + group + " on this machine");
    auto share = [&](const fs::path& path, unsigned permissions) {
        if (const std::error_code ec = platform::SetGroupAndPermissions(path, *gid, permissions))
            throw LayoutError("cannot give " + path.string() + " to the group: " + ec.message());
    };
    share(root, 02775);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink()) continue;
        if (it->is_directory()) {
            share(it->path(), 02775);
            continue;
        }
        // The programs in the install folder keep their execute bits.
        const bool program = (it->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        share(it->path(), program ? 0775 : 0664);
    }
    if (ec) throw LayoutError("cannot read " + root.string() + ": " + ec.message());
}

}  // namespace

std::string MissingLayoutText() {
    const fs::path root = platform::DriveRoot();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return "drive C: (" + root.string() + ") does not exist: " + HowToLayOut();
    }
    fs::path install;
    try {
        install = platform::HostPath(kInstallFolderPath);
    } catch (const platform::PathError&) {
        install = root / "Kelm" / "bin" / "au";
    }
    if (!fs::is_directory(install, ec)) {
        return "the install folder " + std::string(kInstallFolderPath) + " (" + install.string() +
               ") does not exist: " + HowToLayOut();
    }
    return {};
}

std::vector<std::string> LayOutWorkstation(const WorkstationLayout& layout, bool overwrite) {
    if (layout.workstationRows.size() > WorkstationTable().size())
        throw LayoutError("at most " + std::to_string(WorkstationTable().size()) + " workstation rows");

    const std::string settingsFile(kLauncherSettingsFile);
    const std::vector<std::string> files = {std::string(kProfileFilePath), std::string(kOfficeFilePath),
                                            settingsFile};
    if (!overwrite) {
        std::string existing;
        for (const std::string& file : files) {
            std::error_code ec;
            const fs::path host = Host(file);
            if (fs::exists(host, ec)) existing += (existing.empty() ? "" : ", ") + file + " (" + host.string() + ")";
        }
        if (!existing.empty())
            throw LayoutError(existing + " already there; give --force to set the given values in them");
    }

    const fs::path root = platform::DriveRoot();
    for (std::string_view folder : {kInstallFolderPath, kRunLogFolder}) {
        std::error_code ec;
        const fs::path host = Host(folder);
        fs::create_directories(host, ec);
        if (ec) throw LayoutError("cannot make " + host.string() + ": " + ec.message());
    }

    Write(kProfileFilePath, "user_info", "connect_inf", layout.profile);
    Write(kOfficeFilePath, platform::Utf8ToCp949(kOfficeSectionUtf8), kOfficeKey, layout.officeCode);
    for (int i = 0; i < 3; ++i)
        Write(settingsFile, "hosts", "profile" + std::to_string(i + 1), layout.hosts[i]);
    if (!layout.special1.empty()) Write(settingsFile, "admission", "special1", layout.special1);
    if (!layout.special2.empty()) Write(settingsFile, "admission", "special2", layout.special2);
    for (size_t i = 0; i < layout.workstationRows.size(); ++i)
        Write(settingsFile, "workstations", "row" + std::to_string(i + 1), layout.workstationRows[i]);
    if (!layout.publicKey.empty()) Write(settingsFile, "security", "public_key", layout.publicKey);
    if (layout.allowUnsigned) Write(settingsFile, "security", "allow_unsigned", "1");

    if (layout.group) ShareWithGroup(root, *layout.group);
    return files;
}

}  // namespace velt::app
