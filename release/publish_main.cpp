// velt-publish: key pairs and signed release folders for the update host.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <unistd.h>

#include <algorithm>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"
#include "release/archive_name.h"
#include "release/publish.h"
#include "release/publish_args.h"
#include "release/publish_error.h"
#include "release/release_inspect.h"
#include "release/sha256.h"

namespace {

using namespace velt::release;

// Below this size a file goes by too fast for a progress line to help.
constexpr uint64_t kProgressFromBytes = 8u << 20;

// A progress line on the terminal, rewritten in place, for large files only.
class TerminalProgress {
public:
    // Enabled only when stderr is a terminal, so redirected output never receives carriage-return
    // lines.
    TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}

    void Show(std::string_view name, uint64_t done, uint64_t total) {
        // Files under 8 MiB (8 << 20 = 8388608 bytes) show nothing.
        if (!enabled_ || total < kProgressFromBytes) return;
        // Whole percent, rounded down: 4194304 of 8388608 bytes gives 50.
        int percent = static_cast<int>(done * 100 / total);
        // The line is rewritten only when the percent changes, but the call with done == total
        // always prints, so every shown file ends at 100% with its line closed.
        if (percent == lastPercent_ && done != total) return;
        lastPercent_ = percent;
        std::fprintf(stderr, "\r%.*s: %3d%%", static_cast<int>(name.size()), name.data(), percent);
        if (done >= total) {
            std::fputc('\n', stderr);
            // Resetting to -1, a value no percent can take, makes the first call for the next file
            // print.
            lastPercent_ = -1;
        }
        std::fflush(stderr);
    }

private:
    bool enabled_;
    int lastPercent_ = -1;
};

int RunKeygen(const KeygenCommand& command) {
    // Paths and advice go to stderr and only the hex key goes to stdout, so a script can capture
    // the key alone.
    KeyPairFiles files = MakeKeyPair(command.outDir);
    std::cerr << "private key: " << files.privateKeyPath.string()
              << " (keep it offline; never copy it to the update host)\n"
              << "public key:  " << files.publicKeyPath.string() << '\n';
    std::cout << files.publicKeyHex << '\n';
    return 0;
}

// The files of the list that no launcher takes (names compared as the launcher does,
// without regard to ASCII case).
std::vector<std::string> NotTaken(const SignedList& list, const std::vector<std::string>& admitted) {
    std::vector<std::string> names;
    for (const ReleaseEntry& entry : list.entries) {
        // The names in the list are CP949 bytes. Each admitted name, given in UTF-8, is converted
        // to CP949 before comparing, and a name no launcher takes is converted back to UTF-8 for
        // display. When FileNameOfArchive gives no name, the archive name itself is compared.
        const std::string name = FileNameOfArchive(entry.archiveName).value_or(entry.archiveName);
        const bool taken = std::any_of(admitted.begin(), admitted.end(), [&](const std::string& a) {
            return velt::platform::SameTextAscii(velt::platform::Utf8ToCp949(a), name);
        });
        if (!taken) names.push_back(velt::platform::Cp949ToUtf8(name));
    }
    return names;
}

int RunRelease(const ReleaseCommand& command) {
    TerminalProgress terminal;
    ReleaseRequest request;
    request.keyFile = command.keyFile;
    request.from = command.from;
    request.to = command.to;
    request.releaseNumber = command.releaseNumber;
    request.validDays = command.validDays;
    // One moment serves both the expiry and "--date now", so the file dates and the expiry count
    // from the same second.
    request.now = std::time(nullptr);
    request.newKey = command.newKey;
    if (command.date == "now") {
        request.fileDosTime = velt::platform::DosTimeOf(request.now);
    } else if (!command.date.empty()) {
        // This text already passed CheckedDate, which made this same conversion.
        request.fileDosTime = velt::platform::DateTimeToDos(velt::platform::TextToDateTime(command.date));
    }
    // The lambda captures `terminal` by reference; `terminal` lives until MakeRelease returns.
    request.progress = [&](std::string_view name, uint64_t done, uint64_t total) {
        terminal.Show(name, done, total);
    };
    SignedList list = MakeRelease(request);
    std::cout << "release " << list.releaseNumber << ": " << list.entries.size()
              << (list.entries.size() == 1 ? " file" : " files") << " in "
              << command.to.string() << ", valid until " << list.expiryText << '\n';
    // The warnings come after the release is in place and do not change the exit status.
    for (const std::string& name : NotTaken(list, command.admitted)) {
        std::cerr << "velt-publish: warning: no launcher takes " << name
                  << " (they take only the names --admit gives); it is published all the same\n";
    }
    return 0;
}

int RunStatus(const StatusCommand& command) {
    std::cout << ReleaseStatusText(ReadReleaseFolder(command.folder), velt::platform::Now());
    return 0;
}

int RunVerify(const VerifyCommand& command) {
    const PublicKey key = ReadPublicKeyArgument(command.publicKey);
    // An empty list of problems means a launcher with this key would take the release.
    const std::vector<std::string> problems = VerifyReleaseFolder(command.folder, key, velt::platform::Now());
    if (problems.empty()) {
        std::cout << command.folder.string() << ": a launcher with key " << KeyFingerprint(key)
                  << " takes this release\n";
        return 0;
    }
    // Each problem goes to stdout, prefixed with the folder, and a one-line summary goes to
    // stderr. Status 1 tells the caller the release would be refused.
    for (const std::string& problem : problems)
        std::cout << command.folder.string() << ": " << problem << '\n';
    std::cerr << "velt-publish: a launcher with key " << KeyFingerprint(key) << " would refuse "
              << command.folder.string() << '\n';
    return 1;
}

int RunPublicKey(const PublicKeyCommand& command) {
    std::cout << PublicKeyOfPrivateKeyFile(command.keyFile).Hex() << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] is skipped when present; with argc == 0 the range is empty and the result is "no
    // command given".
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    PublishCommand command;
    try {
        command = ParsePublishArgs(args);
    } catch (const UsageError& e) {
        // A usage error prints one line and a pointer to --help rather than the whole usage, and
        // exits with 2.
        std::cerr << "velt-publish: " << e.what() << "\nsee velt-publish --help\n";
        return 2;
    }
    try {
        if (std::holds_alternative<HelpCommand>(command)) {
            std::cout << kPublishUsage;
            return 0;
        }
        if (std::holds_alternative<VersionCommand>(command)) {
            std::cout << "velt-publish " VELT_VERSION "\n";
            return 0;
        }
        // Each other command returns here, so only ReleaseCommand is left for the last line.
        if (auto* keygen = std::get_if<KeygenCommand>(&command)) return RunKeygen(*keygen);
        if (auto* status = std::get_if<StatusCommand>(&command)) return RunStatus(*status);
        if (auto* verify = std::get_if<VerifyCommand>(&command)) return RunVerify(*verify);
        if (auto* publicKey = std::get_if<PublicKeyCommand>(&command)) return RunPublicKey(*publicKey);
        return RunRelease(std::get<ReleaseCommand>(command));
    } catch (const PublishError& e) {
        std::cerr << "velt-publish: " << e.what() << '\n';
    } catch (const CryptoError& e) {
        std::cerr << "velt-publish: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "velt-publish: " << e.what() << '\n';
    }
    return 1;
}
