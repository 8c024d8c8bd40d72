/*
 * Decides whether a workstation may start the suite and which programs it starts, then starts them
 * detached and logs every decision. DecideAdmission tries its rules in a fixed order, and the
 * first rule that holds wins. LaunchSuitePrograms turns the admission into a reason text and picks
 * a prefix of the launch list by office code. It then walks the whole launch list so that each
 * entry gets exactly one line: skipped, started or could not start. The overload without a stream
 * gathers these lines and passes each one on to WriteLogLine.
 */
#include "app/suite_programs.h"

#include <algorithm>
#include <sstream>

#include "app/kill_process.h"
#include "app/run_log.h"
#include "platform/process.h"

namespace velt::app {

void StopSuitePrograms() {
    KillProcessesByNames(kStopList);
}

Admission DecideAdmission(const TLocalInfo& info, std::string_view localIp,
                          const LauncherSettings& settings) {
    // This test comes first, so an address ending in 91 is admitted even when the workstation
    // table lists it on an employee row.
    if (info.Octet4 == 91) return Admission::LastOctet91;
    // An empty address (unresolved host) or an empty setting never matches.
    if (!localIp.empty() && localIp == settings.special1) return Admission::Special1;
    if (!localIp.empty() && localIp == settings.special2) return Admission::Special2;
    // A result of 0 from FindWorkstation counts as a match on a row marked kDeveloperMarker.
    if (FindWorkstation(0, kDeveloperMarker, localIp, settings.workstations) == 0)
        return Admission::DeveloperTable;
    return Admission::NotAdmitted;
}

std::string_view AdmissionText(Admission admission) {
    switch (admission) {
    case Admission::NotAdmitted: return "not admitted";
    case Admission::LastOctet91: return "admitted: last address octet 91";
    case Admission::Special1: return "admitted: special address 1";
    case Admission::Special2: return "admitted: special address 2";
    case Admission::DeveloperTable: return "admitted: developer workstation";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // Admission.
    return "";
}

std::vector<std::string_view> ProgramsForOffice(int32_t officeCode) {
    // 5512 gives 6 programs and 5514 gives 5. Any other code, including -1, gives 3, which is
    // VeltAuct, VeltLog and Quillup. The count never exceeds the list's 6 entries.
    size_t count = 3;
    if (officeCode == 5512) count = 6;
    else if (officeCode == 5514) count = 5;
    return {kLaunchList.begin(), kLaunchList.begin() + count};
}

std::vector<std::string> LaunchSuitePrograms(const TLocalInfo& info, std::string_view localIp,
                                             int32_t officeCode, const LauncherSettings& settings,
                                             std::ostream& log) {
    const Admission admission = DecideAdmission(info, localIp, settings);
    const std::string why = std::string(AdmissionText(admission)) + ", address " +
                            (localIp.empty() ? std::string("unknown") : std::string(localIp)) +
                            ", office code " + std::to_string(officeCode);
    std::vector<std::string> started;
    if (admission == Admission::NotAdmitted) {
        log << "launch: nothing started (" << why << ")\n" << std::flush;
        return started;
    }
    const std::vector<std::string_view> programs = ProgramsForOffice(officeCode);
    // The loop runs over the full launch list rather than over `programs`, so an admitted run
    // always logs six lines, one per entry, in launch order.
    for (std::string_view program : kLaunchList) {
        if (std::find(programs.begin(), programs.end(), program) == programs.end()) {
            log << "launch: skipped " << program << " (not for office code " << officeCode << ")\n";
        } else if (platform::StartDetached(program)) {
            log << "launch: started " << program << " (" << why << ")\n";
            started.emplace_back(program);
        } else {
            log << "launch: could not start " << program << " (missing or not executable)\n";
        }
    }
    // Flushed once after the loop; the refusal path flushes on its own line.
    log << std::flush;
    return started;
}

std::vector<std::string> LaunchSuitePrograms(const TLocalInfo& info, std::string_view localIp,
                                             int32_t officeCode, const LauncherSettings& settings) {
    // Into the launcher's log line by line, its run file included.
    std::ostringstream lines;
    // Lines are split at each newline and passed on without it, in the order they were written.
    std::vector<std::string> started = LaunchSuitePrograms(info, localIp, officeCode, settings, lines);
    std::istringstream written(lines.str());
    for (std::string line; std::getline(written, line);) WriteLogLine(line);
    return started;
}

}  // namespace velt::app
