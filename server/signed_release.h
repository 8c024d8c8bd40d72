// A signed release folder as velt-publish makes it: the program files, their
// ready-made archives, the file list's grid payload (release.grid) and its Ed25519
// signature (release.sig, 64 bytes). The host sends the list unchanged with the
// signature as 128 lowercase hexadecimal characters, and only the archives the list
// names. It never holds the private key and never changes a byte of the release.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "platform/folder_lock.h"
#include "platform/folder_watch.h"
#include "release/signed_list.h"
#include "server/file_region.h"

namespace velt::server {

// A release folder whose signed list cannot be served: one of the two files without
// the other, a signature that is not 64 bytes, a list that is not a signed list, an
// archive that is missing or too large. The text says which, for the host's log.
class SignedReleaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The publisher is switching the release and did not finish within the wait.
class SignedReleaseBusy : public SignedReleaseError {
public:
    using SignedReleaseError::SignedReleaseError;
};

struct SignedRelease {
    std::string grid;          // release.grid, byte for byte
    std::string signatureHex;  // release.sig as 128 lowercase hexadecimal characters
    release::SignedList list;  // what the grid lists
};

// Nothing when the folder holds neither release.grid nor release.sig (a plain
// folder, served as it is). Throws SignedReleaseError when it is a signed release
// that cannot be served.
std::optional<SignedRelease> LoadSignedRelease(const std::filesystem::path& dir);

// The archive of the list's entry whose name equals the wanted name (exactly, else
// regardless of ASCII letter case); nothing when the list names no such archive.
const release::ReleaseEntry* FindListedArchive(const SignedRelease& release,
                                               const std::string& wantedName);

// The ready-made archive, opened to be sent as it is. Throws SignedReleaseError when
// the file is not a regular file of the folder, cannot be opened, is larger than
// maxBytes, or is not the size the list gives.
std::shared_ptr<const FileRegion> OpenReadyArchive(const std::filesystem::path& dir,
                                                  const release::ReleaseEntry& entry,
                                                  std::size_t maxBytes);

// The release as it stands, and the folder's shared lock, held until the view is let
// go: the publisher switches a release under the exclusive lock, so while a view is
// held its list, its signature and the archives the list names belong together. A
// view of the list alone may come without the lock (see GetList).
struct SignedReleaseView {
    std::shared_ptr<const SignedRelease> release;  // null for a plain folder
    std::optional<platform::FolderLock> lock;
};

// How long a request waits for a publisher's switch (a few renames) to end.
inline constexpr std::chrono::milliseconds kReleaseSwitchWait{2000};

// LoadSignedRelease for every request, reading the folder again only when
// release.grid or release.sig changed since the last load: another file under the
// name (a new release is published as new files), another size, or another time of
// last write or change. File times are coarse (a clock tick), so a file changed less
// than a second before it was loaded is not trusted to show a later change: it is read
// again until it has been still for that long. A failed load is not kept; the next
// request tries again. A watch on the folder spares the file-list calls even the
// lock and the look at the two files while nothing in the folder changes.
class SignedReleaseCache {
public:
    explicit SignedReleaseCache(std::filesystem::path dir);

    // Under the folder's shared lock, waiting at most maxWait for it. Throws
    // SignedReleaseBusy when the lock is not free by then, SignedReleaseError as
    // LoadSignedRelease does, std::system_error when the folder cannot be opened.
    SignedReleaseView Get(std::chrono::milliseconds maxWait = kReleaseSwitchWait);

    // For a caller that needs the list and its signature only, not the archives:
    // when nothing in the folder changed since the kept release was loaded, and it is
    // trusted, that release without the lock (the list and signature in memory belong
    // together); else as Get.
    SignedReleaseView GetList(std::chrono::milliseconds maxWait = kReleaseSwitchWait);

private:
    std::shared_ptr<const SignedRelease> Load();

    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const std::filesystem::path& path);

    // Under mutex_: asks the watch, and counts a change it reports.
    void NoteChanges();

    std::filesystem::path dir_;
    std::mutex mutex_;
    platform::FolderWatch watch_;
    uint64_t changesSeen_ = 0;  // changes the watch reported so far
    bool unchanged_ = false;    // no change reported since the kept release's load began
    bool trusted_ = false;  // the release loaded last may be reused while unchanged
    Stamp list_;
    Stamp signature_;
    std::shared_ptr<const SignedRelease> release_;
};

}  // namespace velt::server
