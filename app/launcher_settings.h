// The launcher's own settings file "C:\Kelm\bin\VeltControl.ini":
//   [hosts]        profile1..profile3   server address of each connection profile
//   [admission]    special1, special2   two workstation addresses that are admitted
//   [workstations] row1..row13          "organisation,employee number or DEVELOPER,name,address"
//   [security]     public_key, allow_unsigned, last_release, max_inflate_ratio,
//                  max_inflated_mb
// A missing file or key gives the default; the file is read whole on each load.
//
// The highest release accepted is kept in a state file of the launcher's own beside
// it, "C:\Kelm\bin\VeltControl.state" ([security] last_release): an administrator
// may well make the settings file read-only or immutable to protect the public key,
// and the guard against going back to an older release must not stop moving then.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/workstation.h"

namespace velt::app {

inline constexpr std::string_view kLauncherSettingsFile = "C:\\Kelm\\bin\\VeltControl.ini";
inline constexpr std::string_view kLauncherStateFile = "C:\\Kelm\\bin\\VeltControl.state";
inline constexpr std::string_view kDefaultHost = "127.0.0.1";

struct LauncherSettings {
    // Host addresses of profiles "1", "2" and "3"; an empty value reads as the default.
    std::array<std::string, 3> hosts{std::string(kDefaultHost), std::string(kDefaultHost),
                                     std::string(kDefaultHost)};
    // Empty: no workstation is admitted by that setting.
    std::string special1;
    std::string special2;
    WorkstationTable workstations;
    std::string publicKey;       // 64 hexadecimal characters, or empty
    bool allowUnsigned = false;  // only the value "1" allows
    // How far a file whose size no signed list promises may inflate: at most this many
    // times its archive and this many MiB. A missing value, or one that is not a whole
    // number above 0, gives the default.
    uint64_t maxInflateRatio = 100;
    uint64_t maxInflatedMb = 1024;
    // The higher of last_release in the state file and in the settings file (where
    // earlier versions kept it); 0 where missing or not a whole number.
    uint64_t lastRelease = 0;

    // The host of profile "1", "2" or "3"; std::invalid_argument for any other text.
    const std::string& HostOfProfile(std::string_view profile) const;
};

// One row of [workstations]: four fields separated by commas, each trimmed of blanks.
// Any other number of fields gives an empty row, which matches nothing.
WorkstationRow ParseWorkstationRow(std::string_view text);

LauncherSettings LoadLauncherSettings();

// Stores [security] last_release in the state file, replacing it by rename (the
// settings file is not touched). Throws IniWriteError.
void SaveLastRelease(uint64_t release);

}  // namespace velt::app
