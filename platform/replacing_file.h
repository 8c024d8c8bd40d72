// A file's new content, written beside it under a hidden temporary name and put in
// its place only when complete (flushed to disk, then renamed over it). Until Commit
// the target is untouched; a replacing file abandoned before Commit, or after any
// failure, removes its temporary, so a failed write never leaves the target emptied
// or half written. A process killed mid-write leaves only the hidden temporary, under
// a name that the next run's clean-up recognises (IsTemporaryName).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file.h"

namespace velt::platform {

// The two ways temporaries are named. Both start with "." so that a directory search
// never lists a leftover.
enum class TemporaryNaming {
    // "." + name + "." + six letters or digits: the settings files and the publisher.
    kDotSix,
    // "." + the name's first 200 bytes + ".part-" + eight lower-case letters or digits:
    // the program files the installer writes. The cut keeps the whole name within 255
    // bytes.
    kDotPart,
};

// Whether fileName is a temporary of the naming. With a targetName, only one of that
// target (kDotSix needs one: its temporaries carry no mark of their own).
bool IsTemporaryName(TemporaryNaming naming, std::string_view fileName, std::string_view targetName = {});

class ReplacingFile {
public:
    struct Options {
        TemporaryNaming naming = TemporaryNaming::kDotSix;
        // A new file gets this mode less the umask; a target that exists keeps its own
        // permission bits.
        unsigned newFileMode = 0666;
        // When false the target must not exist (EEXIST), and a file that appears there
        // meanwhile is not replaced either: Commit then fails with EEXIST.
        bool replaceExisting = true;
        // When true a target with no write bit at all is refused (EACCES) instead of
        // replaced.
        bool refuseReadOnlyTarget = false;
    };

    ReplacingFile() = default;
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary beside the target. On failure nothing is left behind, the
    // file is not open and error says why (EISDIR for a folder as target).
    static ReplacingFile Create(std::filesystem::path target, const Options& options, std::error_code& error);

    bool IsOpen() const { return file_.IsOpen(); }
    const std::filesystem::path& Target() const { return target_; }

    // Appends the bytes (EBADF once finished or abandoned).
    std::error_code Append(std::string_view bytes);

    // See File::StartWriteback.
    void StartWriteback() noexcept { file_.StartWriteback(); }

    // Gives the temporary its final mode, flushes it to disk when durable and closes it.
    std::error_code Finish(bool durable = true);

    // Finishes if that was not done, then renames the temporary over the target; when
    // durable the folder is flushed afterwards, so that a crash cannot leave the name
    // on an unwritten file.
    std::error_code Commit(bool durable = true);

    // Removes the temporary; the target stays as it was. Harmless when already done.
    void Abandon() noexcept;

private:
    std::error_code Failed(std::error_code error) noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    File file_;
    Options options_;
    unsigned keepPermissions_ = 0;
    bool keepExistingPermissions_ = false;
    bool finished_ = false;
};

}  // namespace velt::platform
