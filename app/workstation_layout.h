// What drive C: of a workstation holds before the launcher can run, and laying it
// out: the install folder C:\Kelm\bin\au, the log folder C:\Kelm\log, and the three
// settings files the launcher reads, written as the suite writes them (CP949, CR LF).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velt::app {

inline constexpr std::string_view kInstallFolderPath = "C:\\Kelm\\bin\\au";
inline constexpr std::string_view kProfileFilePath = "C:\\Kelm\\bin\\kelm_ini.ini";
inline constexpr std::string_view kOfficeFilePath = "C:\\Kelm\\bin\\au\\ux.ini";
inline constexpr std::string_view kOfficeSectionUtf8 = "기본정보";
inline constexpr std::string_view kOfficeKey = "user_samuso_cd";

// The command that lays a workstation out, as the error texts name it.
inline constexpr std::string_view kLayoutCommand = "velt-workstation";

// Empty when drive C: and its install folder exist. Otherwise one sentence naming what
// is missing with its host path, and how the administrator lays the workstation out.
std::string MissingLayoutText();

// The values of a new workstation. Texts are UTF-8 as given on a command line; they
// are written in CP949.
struct WorkstationLayout {
    std::string officeCode;                        // ux.ini [기본정보] user_samuso_cd
    std::string hosts[3] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};  // [hosts] profile1..3
    std::string profile = "1";                     // kelm_ini.ini [user_info] connect_inf
    std::string publicKey;                         // [security] public_key, or empty
    bool allowUnsigned = false;                    // [security] allow_unsigned=1
    std::string special1, special2;                // [admission]
    std::vector<std::string> workstationRows;      // [workstations] row1.., at most 13
    std::optional<std::string> group;              // users of this group may write the drive
};

// The layout cannot be made; the text says why.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lays the workstation out on drive C: (platform::DriveRoot) and returns the Windows
// paths of the settings files written. Refuses (LayoutError, nothing written) when
// one of the settings files exists, unless `overwrite`: then the given values are set
// in the existing files and every other line of them stays (last_release too). The
// group is handed the drive apart (ShareDriveWithGroup, on Linux).
std::vector<std::string> LayOutWorkstation(const WorkstationLayout& layout, bool overwrite);

}  // namespace velt::app
