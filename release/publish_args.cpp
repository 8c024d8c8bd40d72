#include "release/publish_args.h"

#include <map>
#include <set>

#include "release/signed_list.h"

namespace velt::release {

const char* const kPublishUsage =
    "usage:\n"
    "  velt-publish keygen --out DIR\n"
    "      Makes a key pair: DIR/release.key, the private key (readable by its owner\n"
    "      only; keep it offline), and DIR/release.pub, the public key as 64\n"
    "      hexadecimal characters, which is also printed. Existing keys are never\n"
    "      overwritten.\n"
    "  velt-publish release --key KEY --from FOLDER --to RELEASE --number N [--valid-days D]\n"
    "      Makes the signed release RELEASE from the program files of FOLDER (regular,\n"
    "      non-hidden files): each file dated to its even second, its archive\n"
    "      (NAME.zip), the file list release.grid and its signature release.sig.\n"
    "      N is the release number: a whole number above RELEASE's previous release.\n"
    "      The file list expires after D days (1 to 3650, default 30).\n"
    "  velt-publish --help | --version\n"
    "\n"
    "exit status: 0 done, 1 refused or failed, 2 bad arguments\n";

namespace {

using Options = std::map<std::string, std::string>;

Options ParseOptions(const std::vector<std::string>& args, const std::set<std::string>& known) {
    Options options;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (!known.contains(name)) throw UsageError("unknown argument: " + args[i]);
        if (!hasValue) {
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            value = args[++i];
        }
        if (value.empty()) throw UsageError(name + " needs a value");
        if (!options.emplace(name, value).second) throw UsageError(name + " given twice");
    }
    return options;
}

const std::string& Required(const Options& options, const std::string& name) {
    auto it = options.find(name);
    if (it == options.end()) throw UsageError(name + " is missing");
    return it->second;
}

int ParseValidDays(const std::string& text) {
    auto days = ParseReleaseNumber(text);
    if (!days || *days < 1 || *days > 3650)
        throw UsageError("--valid-days must be a whole number of days from 1 to 3650: " + text);
    return static_cast<int>(*days);
}

}  // namespace

PublishCommand ParsePublishArgs(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        if (args.size() > 1) throw UsageError("--help takes no arguments");
        return HelpCommand{};
    }
    if (command == "--version") {
        if (args.size() > 1) throw UsageError("--version takes no arguments");
        return VersionCommand{};
    }
    if (command == "keygen") {
        Options options = ParseOptions(args, {"--out"});
        return KeygenCommand{Required(options, "--out")};
    }
    if (command == "release") {
        Options options =
            ParseOptions(args, {"--key", "--from", "--to", "--number", "--valid-days"});
        ReleaseCommand release;
        release.keyFile = Required(options, "--key");
        release.from = Required(options, "--from");
        release.to = Required(options, "--to");
        const std::string& number = Required(options, "--number");
        auto parsed = ParseReleaseNumber(number);
        if (!parsed || *parsed == 0)
            throw UsageError("--number must be a whole number from 1 to 999999999999999999: " +
                             number);
        release.releaseNumber = *parsed;
        if (auto it = options.find("--valid-days"); it != options.end())
            release.validDays = ParseValidDays(it->second);
        return release;
    }
    throw UsageError("unknown command: " + command);
}

}  // namespace velt::release
