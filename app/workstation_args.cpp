/*
 * Parses velt-workstation's arguments in two passes. The first pass sorts each argument into a
 * flag or a valued option, taking the value after "=" or from the next argument; --workstation
 * rows are appended in order, and other values go into a map that refuses repeats. Unless help or
 * version was asked for, the second pass turns the map into the WorkstationLayout and checks the
 * values. Every problem throws WorkstationUsageError.
 */
#include "app/workstation_args.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "app/launcher_settings.h"
#include "platform/config_text.h"

namespace velt::app {

// The options listed here are the ones kFlags and kValued in ParseWorkstationArgs accept.
const char* const kWorkstationUsage =
    "usage: velt-workstation --office CODE --host ADDRESS --public-key KEY [options]\n"
    "\n"
    "Lays out drive C: of a workstation for VeltControl: the install folder\n"
    "C:\\Kelm\\bin\\au, the log folder C:\\Kelm\\log, and the settings files kelm_ini.ini,\n"
    "ux.ini and VeltControl.ini, written in code page 949 with CR LF line ends.\n"
    "\n"
    "  --office CODE          the office code (ux.ini [기본정보] user_samuso_cd); required\n"
    "  --host ADDRESS         the update server's address for all three connection profiles\n"
    "  --host1/--host2/--host3 ADDRESS   the address of one profile (default 127.0.0.1)\n"
    "  --profile 1|2|3        the connection profile the launcher starts with (default 1)\n"
    "  --public-key KEY       the publisher's public key: 64 hexadecimal characters, or the\n"
    "                         file release.pub that holds them\n"
    "  --allow-unsigned       without a key, install from unsigned file lists (not advised)\n"
    "  --special1 ADDRESS, --special2 ADDRESS   workstation addresses admitted to the suite\n"
    "  --workstation ROW      a row of the workstation table, \"organisation,employee number\n"
    "                         or DEVELOPER,name,address\"; up to 13, in order\n"
    "  --group GROUP          the users of GROUP may write the drive (folders setgid and\n"
    "                         group-writable): give the group of the workstation's users\n"
    "  --drive FOLDER         the folder that stands for drive C: (default VELT_ROOT, else\n"
    "                         DRIVE_C of /etc/velt/veltcontrol.conf)\n"
    "  --force                set the given values in settings files that exist (their\n"
    "                         other values stay); without it existing files are refused\n"
    "  --help, --version\n"
    "\n"
    "exit status: 0 done, 1 refused or failed, 2 bad arguments\n";

namespace {

// Exactly 64 hexadecimal digits, in either case.
bool IsPublicKeyHex(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The value is taken as the key when it is 64 hex digits itself, and only otherwise read as a
// file. A file holding a private key is refused. All white space, line breaks included, is then
// removed wherever it stands, so a key split over lines is accepted.
std::string PublicKeyFrom(const std::string& value) {
    if (IsPublicKeyHex(value)) return value;
    std::optional<std::string> text = platform::ReadWholeFile(value);
    if (!text) throw WorkstationUsageError("--public-key is neither 64 hexadecimal characters nor a readable file: " + value);
    std::string key = std::move(*text);
    if (key.find("PRIVATE KEY") != std::string::npos)
        throw WorkstationUsageError("--public-key " + value +
                                    " is a private key: give the public key, release.pub");
    key.erase(std::remove_if(key.begin(), key.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
              key.end());
    if (!IsPublicKeyHex(key))
        throw WorkstationUsageError("--public-key " + value + " does not hold 64 hexadecimal characters");
    return key;
}

// Nine digits at most keep the code within int32 (999999999 is below 2147483647). No sign is
// allowed, but leading zeros are, as in "0055".
void CheckOfficeCode(const std::string& code) {
    const bool digits = !code.empty() && code.size() <= 9 &&
                        std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digits) throw WorkstationUsageError("--office must be a whole number of up to 9 digits: " + code);
}

}  // namespace

WorkstationCommand ParseWorkstationArgs(const std::vector<std::string>& args) {
    // The short form exists only for help. "=" is split off only after "--", so "-h=x" is an
    // unknown argument.
    static const std::set<std::string> kFlags = {"--force", "--allow-unsigned", "--help", "-h", "--version"};
    static const std::set<std::string> kValued = {
        "--office", "--host", "--host1", "--host2", "--host3", "--profile", "--public-key",
        "--special1", "--special2", "--workstation", "--group", "--drive"};
    WorkstationCommand command;
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // The split is at the first "=", so "--drive=/a=b" gives the value "/a=b".
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        if (kFlags.contains(name)) {
            if (value) throw WorkstationUsageError(name + " takes no value");
            if (name == "--force") command.force = true;
            if (name == "--allow-unsigned") command.layout.allowUnsigned = true;
            if (name == "--help" || name == "-h") command.help = true;
            if (name == "--version") command.version = true;
            continue;
        }
        if (!kValued.contains(name)) throw WorkstationUsageError("unknown argument: " + args[i]);
        // The next argument becomes the value even when it looks like an option: "--host --force"
        // sets the host to "--force".
        if (!value) {
            if (i + 1 >= args.size()) throw WorkstationUsageError(name + " needs a value");
            value = args[++i];
        }
        // "--office=" and a following empty argument are both refused.
        if (value->empty()) throw WorkstationUsageError(name + " needs a value");
        // Workstation rows may repeat and keep their order. A row whose parsed address is empty is
        // refused here, at parse time.
        if (name == "--workstation") {
            if (ParseWorkstationRow(*value).address.empty())
                throw WorkstationUsageError("--workstation needs four fields separated by commas, the last an address: " + *value);
            command.layout.workstationRows.push_back(*value);
            continue;
        }
        // Any other valued option may be given once, in whichever form: "--host=a --host b" is
        // refused.
        if (!values.emplace(name, *value).second) throw WorkstationUsageError(name + " given twice");
    }
    // Help and version skip the checks below, so "--help" alone needs no --office. Unknown or
    // repeated arguments have already thrown by now.
    if (command.help || command.version) return command;

    auto take = [&values](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    WorkstationLayout& layout = command.layout;
    const std::optional<std::string> office = take("--office");
    if (!office) throw WorkstationUsageError("--office is missing");
    CheckOfficeCode(*office);
    layout.officeCode = *office;
    if (auto host = take("--host")) {
        for (std::string& h : layout.hosts) h = *host;
    }
    const char* profileHosts[] = {"--host1", "--host2", "--host3"};
    for (int i = 0; i < 3; ++i) {
        if (auto host = take(profileHosts[i])) layout.hosts[i] = *host;
    }
    if (auto profile = take("--profile")) {
        if (*profile != "1" && *profile != "2" && *profile != "3")
            throw WorkstationUsageError("--profile must be 1, 2 or 3: " + *profile);
        layout.profile = *profile;
    }
    if (auto key = take("--public-key")) layout.publicKey = PublicKeyFrom(*key);
    // Flags were all read in the first pass, so --allow-unsigned counts wherever it stands on the
    // line.
    if (layout.publicKey.empty() && !layout.allowUnsigned)
        throw WorkstationUsageError("--public-key is missing: without it the launcher installs nothing (or give --allow-unsigned)");
    // An absent special address becomes an empty string, which LayOutWorkstation does not write.
    layout.special1 = take("--special1").value_or("");
    layout.special2 = take("--special2").value_or("");
    layout.group = take("--group");
    // A relative folder is made absolute against the current directory at parse time.
    if (auto drive = take("--drive")) command.drive = std::filesystem::absolute(*drive);
    // The row limit is checked after the loop, so unknown or malformed arguments are reported
    // before a 14th row is.
    if (layout.workstationRows.size() > WorkstationTable().size())
        throw WorkstationUsageError("at most 13 --workstation rows");
    return command;
}

}  // namespace velt::app
