/*
 * Turns the argument list of velt-publish into one of the command structs, and holds the text that
 * --help prints. ParsePublishArgs picks the command by its first argument and hands the rest to
 * ParseOptions, which matches each option against that command's known names and flags and refuses
 * unknown names, repeats and empty values with UsageError. Required, ParseValidDays, CheckedDate
 * and AdmittedNames then check single values. status and verify take the release folder from
 * args[1] through FolderArgument, so their options are parsed from index 2. Nothing here touches
 * the disk: a date is checked only for its form and range.
 */
#include "release/publish_args.h"

#include <map>
#include <set>

#include "platform/datetime.h"
#include "release/signed_list.h"

namespace velt::release {

// The text that --help prints. The ranges it states (number from 1, valid days 1 to 3650, dates
// 1980 to 2107) are the ones ParsePublishArgs and its helpers enforce, so the two must change
// together.
const char* const kPublishUsage =
    "usage:\n"
    "  velt-publish keygen --out DIR\n"
    "      Makes a key pair: DIR/release.key, the private key (readable by its owner\n"
    "      only; keep it offline), and DIR/release.pub, the public key as 64\n"
    "      hexadecimal characters, which is also printed. Existing keys are never\n"
    "      overwritten.\n"
    "  velt-publish release --key KEY --from FOLDER --to RELEASE --number N\n"
    "                       [--valid-days D] [--date now|DATE] [--new-key] [--admit NAMES]\n"
    "      Makes the signed release RELEASE from the program files of FOLDER (regular,\n"
    "      non-hidden files): each file dated to its even second, its archive\n"
    "      (NAME.zip), the file list release.grid, its signature release.sig and the\n"
    "      key's public half release.pub.\n"
    "      N is the release number: a whole number above RELEASE's previous release.\n"
    "      The file list expires after D days (1 to 3650, default 30).\n"
    "      --date dates every file at publishing time (now) or at DATE, local time\n"
    "      \"YYYY-MM-DD HH:MM:SS\", instead of its own last-write time: launchers take\n"
    "      only files newer than theirs, so a roll-back to older programs needs it.\n"
    "      --new-key allows a RELEASE signed by another key (the key is being changed;\n"
    "      every workstation needs the new public key).\n"
    "      --admit names the files launchers take, comma-separated (default\n"
    "      VeltAuct.exe,VeltLog.exe,QuilLup.exe,Fennlog.exe); others are warned about.\n"
    "  velt-publish status RELEASE\n"
    "      Prints the release number, the expiry, the signing key's fingerprint and\n"
    "      the files of RELEASE.\n"
    "  velt-publish verify RELEASE --pub PUBLIC\n"
    "      Checks RELEASE as a launcher with the public key PUBLIC (64 hexadecimal\n"
    "      characters or release.pub) would: signature, form, expiry, every archive.\n"
    "  velt-publish public-key --key KEY\n"
    "      Prints the public key of the private key KEY.\n"
    "  velt-publish --help | --version\n"
    "\n"
    "exit status: 0 done, 1 refused or failed (verify: the release would be refused),\n"
    "2 bad arguments\n";

namespace {

using Options = std::map<std::string, std::string>;

// Options from args[first] on; `flags` take no value and are stored as "1".
Options ParseOptions(const std::vector<std::string>& args, const std::set<std::string>& known,
                     size_t first = 1, const std::set<std::string>& flags = {}) {
    Options options;
    for (size_t i = first; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // Flags are checked before the known names. A flag given a value, as in "--new-key=yes",
        // is refused instead of being read as set.
        if (flags.contains(name)) {
            if (hasValue) throw UsageError(name + " takes no value");
            if (!options.emplace(name, "1").second) throw UsageError(name + " given twice");
            continue;
        }
        // Anything that is neither a flag nor a known option lands here, including a stray word
        // such as "stray" after "keygen --out a".
        if (!known.contains(name)) throw UsageError("unknown argument: " + args[i]);
        if (!hasValue) {
            // The value is the next argument, whatever it is: "--key --from" makes "--from" the
            // key. The only case refused here is an option given as the last argument.
            if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
            value = args[++i];
        }
        // Both forms are refused when empty: "--out=" and "--out ''".
        if (value.empty()) throw UsageError(name + " needs a value");
        // emplace keeps the first value and reports the duplicate, so a repeated option is refused
        // rather than letting the later value win.
        if (!options.emplace(name, value).second) throw UsageError(name + " given twice");
    }
    return options;
}

// Returns a reference into `options`. Every caller in ParsePublishArgs copies it into the command
// struct before `options` goes out of scope.
const std::string& Required(const Options& options, const std::string& name) {
    auto it = options.find(name);
    if (it == options.end()) throw UsageError(name + " is missing");
    return it->second;
}

// Reads the days with the same parser as --number, so "x", "-3" and "3.5" are refused alike. The
// range check then keeps 1 to 3650, which also makes the cast to int exact.
int ParseValidDays(const std::string& text) {
    auto days = ParseReleaseNumber(text);
    if (!days || *days < 1 || *days > 3650)
        throw UsageError("--valid-days must be a whole number of days from 1 to 3650: " + text);
    return static_cast<int>(*days);
}

// The release folder that status and verify take first.
std::filesystem::path FolderArgument(const std::vector<std::string>& args) {
    // The folder must come first and must not look like an option, so "status --pub p" fails with
    // this message rather than as an unknown argument. args[0] is the command name, used in the
    // message.
    if (args.size() < 2 || args[1].empty() || args[1].starts_with("--"))
        throw UsageError(args[0] + " needs the release folder first");
    return args[1];
}

// "now" passes unchanged and is turned into a moment only at publishing time, in RunRelease. Any
// other text must parse and must convert to a DOS date-time; the converted value is dropped and
// only the text is kept. A ConvertError from parsing ends in the same UsageError as a date outside
// the DOS range.
std::string CheckedDate(const std::string& text) {
    if (text == "now") return text;
    try {
        const platform::DateTime date = platform::TextToDateTime(text);
        if (platform::DateTimeToDos(date)) return text;
    } catch (const platform::ConvertError&) {
    }
    throw UsageError("--date must be now or a date-time from 1980 to 2107, \"YYYY-MM-DD HH:MM:SS\": " + text);
}

// Splits at every comma. Because the loop runs while start <= size, a trailing comma yields a
// final empty name, which is refused, as are ",," and a name containing '/'. Example:
// "A.exe,b.dll" has its comma at index 5, giving "A.exe". Then start is 6, no comma follows, so
// the name is "b.dll" and start becomes 12, past the length of 11, which ends the loop.
std::vector<std::string> AdmittedNames(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string name = text.substr(start, comma - start);
        if (name.empty() || name.find('/') != std::string::npos)
            throw UsageError("--admit takes file names separated by commas: " + text);
        names.push_back(std::move(name));
        start = comma + 1;
    }
    return names;
}

}  // namespace

PublishCommand ParsePublishArgs(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    // Accepts three spellings of help, each refusing any further argument.
    if (command == "--help" || command == "-h" || command == "help") {
        if (args.size() > 1) throw UsageError("--help takes no arguments");
        return HelpCommand{};
    }
    if (command == "--version") {
        if (args.size() > 1) throw UsageError("--version takes no arguments");
        return VersionCommand{};
    }
    if (command == "keygen") {
        // keygen takes only --out. Its options are parsed from index 1, right after the command.
        Options options = ParseOptions(args, {"--out"});
        return KeygenCommand{Required(options, "--out")};
    }
    if (command == "release") {
        Options options = ParseOptions(
            args, {"--key", "--from", "--to", "--number", "--valid-days", "--date", "--admit"}, 1, {"--new-key"});
        ReleaseCommand release;
        release.keyFile = Required(options, "--key");
        release.from = Required(options, "--from");
        release.to = Required(options, "--to");
        const std::string& number = Required(options, "--number");
        auto parsed = ParseReleaseNumber(number);
        // ParseReleaseNumber accepts "0", so zero is refused here. Its upper limit of
        // 999999999999999999 is what rejects "1000000000000000000".
        if (!parsed || *parsed == 0)
            throw UsageError("--number must be a whole number from 1 to 999999999999999999: " +
                             number);
        release.releaseNumber = *parsed;
        // Options left out keep the defaults of ReleaseCommand: 30 days, an empty date, and
        // kLauncherTakes as the admitted names.
        if (auto it = options.find("--valid-days"); it != options.end())
            release.validDays = ParseValidDays(it->second);
        if (auto it = options.find("--date"); it != options.end()) release.date = CheckedDate(it->second);
        if (auto it = options.find("--admit"); it != options.end()) release.admitted = AdmittedNames(it->second);
        // A flag is stored as "1", so its presence alone sets newKey.
        release.newKey = options.contains("--new-key");
        return release;
    }
    if (command == "status") {
        const std::filesystem::path folder = FolderArgument(args);
        // status takes no options. Parsing with an empty set of known names serves only to refuse
        // anything after the folder, such as "status rel extra".
        ParseOptions(args, {}, 2);
        return StatusCommand{folder};
    }
    if (command == "verify") {
        const std::filesystem::path folder = FolderArgument(args);
        // verify accepts only --pub after the folder, and Required makes it mandatory.
        Options options = ParseOptions(args, {"--pub"}, 2);
        return VerifyCommand{folder, Required(options, "--pub")};
    }
    if (command == "public-key") {
        Options options = ParseOptions(args, {"--key"});
        return PublicKeyCommand{Required(options, "--key")};
    }
    throw UsageError("unknown command: " + command);
}

}  // namespace velt::release
