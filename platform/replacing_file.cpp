/*
 * Writes a target's new content into a hidden temporary beside it and renames that temporary over
 * the target on Commit. Create checks the target first, then draws random suffixes until
 * File::CreateNew makes a file that did not exist before. Append and Finish write into that file;
 * Finish also sets its mode, syncs it and closes it. Commit then renames it. Every failure after
 * creation goes through Failed, which abandons: the file is closed and the temporary removed.
 * finished_ records a successful Finish, so a Commit after a separate Finish does not finish
 * twice.
 */
#include "platform/replacing_file.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

namespace velt::platform {

namespace {

std::error_code ErrorOf(int number) { return {number, std::generic_category()}; }

struct NamingRule {
    std::size_t nameCut;
    std::string_view mark;
    std::size_t suffixLength;
    std::string_view alphabet;
};

NamingRule RuleOf(TemporaryNaming naming) {
    static constexpr std::string_view kLettersAndDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr std::string_view kLowerAndDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
    // kDotPart cuts the name at 200 bytes: a 240-byte name gives 1 + 200 + 6 + 8 = 215 bytes.
    // kDotSix keeps the whole name and only adds "." and six characters, so ".tmax.env." plus six
    // letters or digits.
    if (naming == TemporaryNaming::kDotPart) return {200, ".part-", 8, kLowerAndDigits};
    return {std::string_view::npos, ".", 6, kLettersAndDigits};
}

// A suffix unlikely to meet another writer's; creating only a new file settles any meeting.
std::string RandomSuffix(const NamingRule& rule) {
    // Seeded once per thread from random_device; thread_local keeps threads from sharing one
    // generator's state.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, rule.alphabet.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < rule.suffixLength; ++i) text.push_back(rule.alphabet[pick(generator)]);
    return text;
}

}  // namespace

bool IsTemporaryName(TemporaryNaming naming, std::string_view fileName, std::string_view targetName) {
    const NamingRule rule = RuleOf(naming);
    // The minimum is the leading dot, one name byte, the mark and the suffix: for kDotPart 1 + 1 +
    // 6 + 8 = 16, so ".x.part-12345678" passes and "..part-12345678" (15) does not. This check
    // also makes the substr calls below stay in range.
    if (fileName.size() < 1 + 1 + rule.mark.size() + rule.suffixLength || fileName.front() != '.') return false;
    const std::string_view suffix = fileName.substr(fileName.size() - rule.suffixLength);
    const std::string_view rest = fileName.substr(0, fileName.size() - rule.suffixLength);
    if (rest.substr(rest.size() - rule.mark.size()) != rule.mark) return false;
    if (!std::all_of(suffix.begin(), suffix.end(),
                     [&rule](char c) { return rule.alphabet.find(c) != std::string_view::npos; }))
        return false;
    if (targetName.empty()) return true;
    // Compares the name between the dot and the mark with the target's first nameCut bytes; for
    // kDotSix nameCut is npos, so the whole target must match.
    return rest.substr(1, rest.size() - 1 - rule.mark.size()) == targetName.substr(0, rule.nameCut);
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      options_(other.options_),
      keepPermissions_(other.keepPermissions_),
      keepExistingPermissions_(other.keepExistingPermissions_),
      finished_(other.finished_) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        // This object's own temporary is removed first; otherwise taking over the other's would
        // leave it behind.
        Abandon();
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        file_ = std::move(other.file_);
        options_ = other.options_;
        keepPermissions_ = other.keepPermissions_;
        keepExistingPermissions_ = other.keepExistingPermissions_;
        finished_ = other.finished_;
    }
    return *this;
}

ReplacingFile ReplacingFile::Create(std::filesystem::path target, const Options& options, std::error_code& error) {
    ReplacingFile replacing;
    replacing.target_ = std::move(target);
    replacing.options_ = options;
    FileStatus old;
    if (options.replaceExisting) {
        // Success here means the target exists. A target that does not exist yet is simply
        // created, with no mode to keep.
        if (!StatusOf(replacing.target_, old)) {
            if (old.folder) {
                error = ErrorOf(EISDIR);
                return {};
            }
            // 0222 is every write bit; a 0444 target is refused only when refuseReadOnlyTarget is
            // set.
            if (options.refuseReadOnlyTarget && (old.permissions & 0222) == 0) {
                error = ErrorOf(EACCES);
                return {};
            }
            // Applied in Finish, so a replaced 0750 target keeps 0750 whatever newFileMode says.
            replacing.keepPermissions_ = old.permissions;
            replacing.keepExistingPermissions_ = true;
        }
    } else if (!LinkStatusOf(replacing.target_, old)) {
        error = ErrorOf(EEXIST);
        return {};
    }

    const NamingRule rule = RuleOf(options.naming);
    const std::string base =
        "." + replacing.target_.filename().string().substr(0, rule.nameCut) + std::string(rule.mark);
    // Only EEXIST is retried. Any other error, such as ENOENT for a missing folder, returns at
    // once with error set. Returning a default object leaves nothing for its destructor to remove.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = replacing.target_.parent_path() / (base + RandomSuffix(rule));
        replacing.file_ = File::CreateNew(candidate, options.newFileMode, error);
        if (!error) {
            replacing.temporary_ = std::move(candidate);
            return replacing;
        }
        if (error.value() != EEXIST) return {};
    }
    return {};  // error is EEXIST
}

std::error_code ReplacingFile::Failed(std::error_code error) noexcept {
    Abandon();
    return error;
}

std::error_code ReplacingFile::Append(std::string_view bytes) {
    if (!file_.IsOpen()) return ErrorOf(EBADF);
    if (std::error_code error = file_.WriteAll(bytes)) return Failed(error);
    return {};
}

std::error_code ReplacingFile::Finish(bool durable) {
    if (finished_) return {};
    if (!file_.IsOpen()) return ErrorOf(EBADF);
    std::error_code error;
    if (keepExistingPermissions_) error = file_.SetPermissions(keepPermissions_);
    if (!error && durable) error = file_.Sync();
    // The file is closed even when the mode or sync failed; a close error is reported only if
    // nothing failed before it.
    const std::error_code closed = file_.Close();
    if (!error) error = closed;
    if (error) return Failed(error);
    // A second Finish, or the Finish inside Commit, then returns success without touching the
    // closed file.
    finished_ = true;
    return {};
}

std::error_code ReplacingFile::Commit(bool durable) {
    if (std::error_code error = Finish(durable)) return error;
    if (temporary_.empty()) return ErrorOf(EBADF);
    // With replaceExisting false, the rename refuses a target that appeared since Create, and the
    // error comes back as EEXIST.
    if (std::error_code error = RenameFile(temporary_, target_, options_.replaceExisting)) return Failed(error);
    // Cleared so that the destructor's Abandon does not remove anything at the old temporary name,
    // and finished_ is reset so that the closed object now reports EBADF.
    temporary_.clear();
    finished_ = false;
    // The result of the folder sync is not checked; the rename has already succeeded.
    if (durable) SyncFolder(target_.parent_path());
    return {};
}

void ReplacingFile::Abandon() noexcept {
    // After this, IsOpen is false and Append reports EBADF.
    file_ = File();
    if (!temporary_.empty()) {
        RemoveFile(temporary_);
        temporary_.clear();
    }
    finished_ = false;
}

}  // namespace velt::platform
