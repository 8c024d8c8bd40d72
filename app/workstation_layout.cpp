/*
 * Lays out drive C: for the launcher and reports when it is missing. MissingLayoutText returns an
 * empty string when the drive root and the install folder exist, and otherwise a text naming the
 * missing folder and the layout command. LayOutWorkstation refuses existing settings files unless
 * overwrite is set, makes the install and log folders, and then sets each value with
 * WriteIniString in CP949. Path and INI errors come out as LayoutError.
 */
#include "app/workstation_layout.h"

#include <filesystem>

#include "app/ini_file.h"
#include "app/launcher_settings.h"
#include "app/run_log.h"
#include "platform/codepage.h"
#include "platform/winpath.h"

namespace velt::app {
namespace {

namespace fs = std::filesystem;

std::string HowToLayOut() {
    return "lay the workstation out as root with " + std::string(kLayoutCommand) +
           " --office CODE --host ADDRESS --public-key release.pub (see " +
           std::string(kLayoutCommand) + "(8))";
}

// Maps a Windows path to the host path and turns a PathError into a LayoutError.
fs::path Host(std::string_view windowsPath) {
    try {
        return platform::HostPath(windowsPath);
    } catch (const platform::PathError& e) {
        throw LayoutError(e.what());
    }
}

// Values are converted from UTF-8 to CP949 before writing. An invalid_argument is reported with
// the key name in front.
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

}  // namespace

std::string MissingLayoutText() {
    const fs::path root = platform::DriveRoot();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return "drive C: (" + root.string() + ") does not exist: " + HowToLayOut();
    }
    fs::path install;
    try {
        // When the install path cannot be mapped, the usual place under the root is checked, so
        // the text still names a host folder.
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
    // The same 13-row limit as ParseWorkstationArgs, checked here as well.
    if (layout.workstationRows.size() > WorkstationTable().size())
        throw LayoutError("at most " + std::to_string(WorkstationTable().size()) + " workstation rows");

    const std::string settingsFile(kLauncherSettingsFile);
    const std::vector<std::string> files = {std::string(kProfileFilePath), std::string(kOfficeFilePath),
                                            settingsFile};
    // All three files are checked before anything is written, and every one that exists is listed.
    // Nothing changes when any of them is already there.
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
    // create_directories succeeds on folders that exist, so with --force an existing layout passes
    // this step.
    for (std::string_view folder : {kInstallFolderPath, kRunLogFolder}) {
        std::error_code ec;
        const fs::path host = Host(folder);
        fs::create_directories(host, ec);
        if (ec) throw LayoutError("cannot make " + host.string() + ": " + ec.message());
    }

    // Each call sets one key and leaves the file's other values. A failure part way leaves the
    // earlier writes in place.
    Write(kProfileFilePath, "user_info", "connect_inf", layout.profile);
    Write(kOfficeFilePath, platform::Utf8ToCp949(kOfficeSectionUtf8), kOfficeKey, layout.officeCode);
    for (int i = 0; i < 3; ++i)
        Write(settingsFile, "hosts", "profile" + std::to_string(i + 1), layout.hosts[i]);
    // Optional values are written only when given. Under --force a value written before and not
    // given now stays in the file.
    if (!layout.special1.empty()) Write(settingsFile, "admission", "special1", layout.special1);
    if (!layout.special2.empty()) Write(settingsFile, "admission", "special2", layout.special2);
    for (size_t i = 0; i < layout.workstationRows.size(); ++i)
        Write(settingsFile, "workstations", "row" + std::to_string(i + 1), layout.workstationRows[i]);
    if (!layout.publicKey.empty()) Write(settingsFile, "security", "public_key", layout.publicKey);
    if (layout.allowUnsigned) Write(settingsFile, "security", "allow_unsigned", "1");

    // All three file names are returned, whether or not they existed before.
    return files;
}

}  // namespace velt::app
