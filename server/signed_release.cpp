/*
 * Reads a signed release folder and serves from it, and keeps the last load for later requests.
 * LoadSignedRelease checks that release.grid and release.sig are both present, reads each with
 * ReadRegularFile, and parses the list. FindListedArchive and OpenReadyArchive then turn a wanted
 * name into an opened archive that the list names. SignedReleaseCache wraps the load. Get takes
 * the folder's shared lock and then calls Load, which reuses the kept release while the stamps of
 * both files match. GetList skips the lock while the folder watch reports no change. The watch
 * counters, stamps and kept release are shared state, read and written only under mutex_.
 */
#include "server/signed_release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/winpath.h"
#include "release/ed25519.h"
#include "release/hex.h"

namespace velt::server {

namespace {

constexpr char kListFile[] = "release.grid";
constexpr char kSignatureFile[] = "release.sig";
// A list of 99999 rows of five cells stays far below this.
constexpr std::size_t kMaxListBytes = 64u << 20;

// lstat does not follow a final symbolic link, so a dangling link still counts as present. The
// later open with O_NOFOLLOW then fails and throws.
bool Exists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The whole of a regular file of the folder, never through a symbolic link.
std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw SignedReleaseError("cannot open " + path.string() + ": " + std::strerror(errno));
    // Closes the descriptor on every path out, including each throw below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // fstat is called on the opened descriptor, so the type and size checked are those of the file
    // actually being read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw SignedReleaseError(path.string() + " is not a regular file");
    // The size is checked before the buffer is allocated. For release.sig the limit is
    // kSignatureSize, so a longer file throws here, while a shorter one passes and is rejected by
    // the caller.
    if (static_cast<std::size_t>(status.st_size) > maxBytes)
        throw SignedReleaseError(path.string() + " is larger than " + std::to_string(maxBytes) +
                                 " bytes");
    // The buffer is sized from fstat, so bytes appended after the stat are not read.
    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SignedReleaseError("cannot read " + path.string() + ": " + std::strerror(errno));
        // A zero read before the buffer is full means the file is now shorter than fstat reported.
        if (got == 0) throw SignedReleaseError(path.string() + " shrank while it was read");
        done += static_cast<std::size_t>(got);
    }
    return content;
}

}  // namespace

std::optional<SignedRelease> LoadSignedRelease(const std::filesystem::path& dir) {
    const bool hasList = Exists(dir / kListFile);
    const bool hasSignature = Exists(dir / kSignatureFile);
    if (!hasList && !hasSignature) return std::nullopt;
    if (!hasList || !hasSignature)
        throw SignedReleaseError(std::string("the release folder holds ") +
                                 (hasList ? kListFile : kSignatureFile) + " without " +
                                 (hasList ? kSignatureFile : kListFile));
    SignedRelease release;
    // Steps run in a fixed order: read the list, read the signature, check its length, convert it
    // to hex, then parse. The first failure throws, and nothing is returned.
    release.grid = ReadRegularFile(dir / kListFile, kMaxListBytes);
    const std::string signature = ReadRegularFile(dir / kSignatureFile, release::kSignatureSize);
    // For example, a 63-byte release.sig is read whole and rejected only here.
    if (signature.size() != release::kSignatureSize)
        throw SignedReleaseError(std::string(kSignatureFile) + " is not 64 bytes");
    release.signatureHex = release::ToHex(signature);
    auto list = release::ParseSignedList(release.grid);
    if (!list) throw SignedReleaseError(std::string(kListFile) + " is not a signed file list");
    release.list = std::move(*list);
    return release;
}

// An exact match wins even when a case-blind match comes earlier in the list. For a list [A.ZIP,
// a.zip] and the wanted name a.zip, the second entry is returned. With no exact match, the first
// case-blind match is returned.
const release::ReleaseEntry* FindListedArchive(const SignedRelease& release,
                                               const std::string& wantedName) {
    const release::ReleaseEntry* caseBlind = nullptr;
    for (const auto& entry : release.list.entries) {
        if (entry.archiveName == wantedName) return &entry;
        if (caseBlind == nullptr && platform::SameTextAscii(entry.archiveName, wantedName))
            caseBlind = &entry;
    }
    return caseBlind;
}

std::shared_ptr<const FileRegion> OpenReadyArchive(const std::filesystem::path& dir,
                                                  const release::ReleaseEntry& entry,
                                                  std::size_t maxBytes) {
    // The list's names are bare (no folder part); the file system spells them in UTF-8.
    const std::string hostName = platform::Cp949ToUtf8(entry.archiveName);
    // Names holding a slash or a dot name are refused, so the path built below names a file
    // directly inside dir.
    if (hostName.find('/') != std::string::npos || hostName == "." || hostName == "..")
        throw SignedReleaseError("not a bare archive name: " + hostName);
    const std::filesystem::path path = dir / hostName;
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) throw SignedReleaseError("cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw SignedReleaseError(path.string() + " is not a regular file");
    // The size comes from the opened descriptor, not from a second look at the path.
    const auto size = static_cast<uint64_t>(status.st_size);
    // The region owns the descriptor from here on.
    auto archive = std::make_shared<const FileRegion>(std::move(fd), 0, size);
    if (size > maxBytes)
        throw SignedReleaseError(path.string() + " is larger than " + std::to_string(maxBytes) +
                                 " bytes");
    // The size must equal the list's figure exactly; an archive one byte longer than listed is
    // refused.
    if (size != entry.archiveSize)
        throw SignedReleaseError(hostName + " is " + std::to_string(size) + " bytes, the list says " +
                                 std::to_string(entry.archiveSize));
    return archive;
}

// watch_ is built from dir_, which is declared before it, so dir_ is already set.
SignedReleaseCache::SignedReleaseCache(std::filesystem::path dir) : dir_(std::move(dir)), watch_(dir_) {}

// A missing file gives a default Stamp, so two missing files compare equal. Times are in
// nanoseconds: 10 s and 5 ns give 10000000005.
SignedReleaseCache::Stamp SignedReleaseCache::StampOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return Stamp{};
    return Stamp{true,
                 status.st_dev,
                 status.st_ino,
                 status.st_size,
                 static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                 static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

SignedReleaseView SignedReleaseCache::Get(std::chrono::milliseconds maxWait) {
    // The lock moves into the view, so a publisher's exclusive lock waits until the caller lets
    // the view go.
    auto lock = platform::FolderLock::TakeWithin(dir_, platform::FolderLock::Mode::Shared, maxWait);
    if (!lock) throw SignedReleaseBusy("the publisher is switching the release in " + dir_.string());
    return SignedReleaseView{Load(), std::move(*lock)};
}

SignedReleaseView SignedReleaseCache::GetList(std::chrono::milliseconds maxWait) {
    {
        const std::lock_guard lock(mutex_);
        NoteChanges();
        // The kept release may be null for a plain folder, and that null is returned the same way.
        if (unchanged_ && trusted_) return SignedReleaseView{release_, std::nullopt};
    }
    return Get(maxWait);
}

void SignedReleaseCache::NoteChanges() {
    // Each true answer from the watch counts as one change and marks the kept release as no longer
    // unchanged.
    if (watch_.ChangedSinceLastAsked()) {
        ++changesSeen_;
        unchanged_ = false;
    }
}

std::shared_ptr<const SignedRelease> SignedReleaseCache::Load() {
    // Changes from here on show at the watch; a load that saw none while it ran holds
    // what the folder holds until the watch reports one.
    uint64_t changesBefore = 0;
    {
        const std::lock_guard lock(mutex_);
        NoteChanges();
        // The count is taken before the stamps, so a change during the load leaves unchanged_
        // false afterwards.
        changesBefore = changesSeen_;
    }
    // The time before the stamps: anything written after it has a later time of change.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The clock is read before stamping. Any write after this point carries a later change time
    // than nowNs.
    const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    // Stamped before reading: a change made while the files are read shows as a
    // different stamp next time, and they are read again.
    const Stamp list = StampOf(dir_ / kListFile);
    const Stamp signature = StampOf(dir_ / kSignatureFile);
    {
        const std::lock_guard lock(mutex_);
        // Reuse needs a trusted load and both stamps equal, including existence, device, inode,
        // size and both times.
        if (trusted_ && list == list_ && signature == signature_) {
            NoteChanges();
            unchanged_ = changesSeen_ == changesBefore;
            return release_;
        }
    }
    std::shared_ptr<const SignedRelease> release;
    // A throw from LoadSignedRelease leaves the kept stamps, release and trust as they were. No
    // value is given to the folder, so the next request loads it again.
    if (auto loaded = LoadSignedRelease(dir_))
        release = std::make_shared<const SignedRelease>(std::move(*loaded));
    constexpr int64_t kStillNs = 1000000000;
    const std::lock_guard lock(mutex_);
    NoteChanges();
    unchanged_ = changesSeen_ == changesBefore;
    // Trusted only when both files last changed at least a second before nowNs. With nowNs at 100
    // s and the list changed at 99.5 s, the load is not trusted, and the next Load reads the
    // folder again even with equal stamps. A missing file has a change time of 0, so it counts as
    // still.
    trusted_ = std::max(list.changedNs, signature.changedNs) <= nowNs - kStillNs;
    list_ = list;
    signature_ = signature;
    release_ = release;
    return release;
}

}  // namespace velt::server
