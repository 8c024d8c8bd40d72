// Stopping and starting the suite's programs in the install folder.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_settings.h"
#include "app/local_info.h"

namespace velt::app {

// Image names stopped by StopSuitePrograms, in this order. The last three name
// QuilLup, VeltTrans and VeltAuth with their extension, so that those programs are
// stopped before their files are replaced and before the launch, as their siblings
// are (written without the extension they would match no running process).
// VeltReLog.exe is started but not stopped; FennLog.exe is stopped but never started.
inline constexpr std::array<std::string_view, 6> kStopList = {
    "VELTAUCT.EXE", "VELTLOG.EXE", "FENNLOG.EXE", "QUILLUP.EXE", "VELTTRANS.EXE", "VELTAUTH.EXE",
};

// The launch list, in the order of starting.
inline constexpr std::array<std::string_view, 6> kLaunchList = {
    "C:\\Kelm\\bin\\au\\VeltAuct.exe",  "C:\\Kelm\\bin\\au\\VeltLog.exe",
    "C:\\Kelm\\bin\\au\\Quillup.exe",   "C:\\Kelm\\bin\\au\\VeltTrans.exe",
    "C:\\Kelm\\bin\\au\\VeltReLog.exe", "C:\\Kelm\\bin\\au\\VeltAuth.exe",
};

// Stops the processes of every entry of the stop list, in its order (one look at the
// running processes for all of them).
void StopSuitePrograms();

// Why a workstation may start the suite; the first rule that holds decides.
enum class Admission {
    NotAdmitted,
    LastOctet91,     // the last octet of its address is 91
    Special1,        // its address is [admission] special1
    Special2,        // its address is [admission] special2
    DeveloperTable,  // the workstation table lists its address on a DEVELOPER row
};

Admission DecideAdmission(const TLocalInfo& info, std::string_view localIp,
                          const LauncherSettings& settings);

std::string_view AdmissionText(Admission admission);

// The programs of the launch list that an admitted workstation starts for the office
// code: 1 to 3 always, 4 and 5 for 5512 and 5514, 6 for 5512.
std::vector<std::string_view> ProgramsForOffice(int32_t officeCode);

// Applies the launch rules and starts the programs, in order, without arguments and
// without waiting; they inherit the current directory. A program that cannot be
// started is passed over. Logs one line per decision to the log (UTF-8). Returns the
// programs that were started.
std::vector<std::string> LaunchSuitePrograms(const TLocalInfo& info, std::string_view localIp,
                                             int32_t officeCode, const LauncherSettings& settings,
                                             std::ostream& log);
std::vector<std::string> LaunchSuitePrograms(const TLocalInfo& info, std::string_view localIp,
                                             int32_t officeCode, const LauncherSettings& settings);

}  // namespace velt::app
