#include "release/publish.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include <openssl/crypto.h>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/file.h"
#include "platform/folder_lock.h"
#include "platform/winpath.h"
#include "release/archive_name.h"
#include "release/file_packer.h"
#include "release/grid_payload.h"
#include "release/output_file.h"
#include "release/publish_error.h"
#include "release/release_inspect.h"
#include "release/sha256.h"

namespace fs = std::filesystem;

namespace velt::release {

namespace {

constexpr size_t kMaxListBytes = 64 << 20;
constexpr int kMaxValidDays = 3650;

// A program file as the release will carry it.
struct SourceFile {
    std::string hostName;  // as the file system spells it (UTF-8)
    std::string listName;  // as the list and the launcher spell it (CP949)
    uint32_t dosTime = 0;
};

// Wipes a secret held in a string when it goes out of scope.
struct Wipe {
    std::string& text;
    ~Wipe() { OPENSSL_cleanse(text.data(), text.size()); }
};

// Removes the staging folder however the release ends.
struct StagingFolder {
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    fs::path path;
    explicit StagingFolder(const fs::path& releaseFolder) {
        if (platform::CreateUniqueFolder(releaseFolder, ".publish-", path))
            throw PublishError("cannot create a staging folder in " + releaseFolder.string());
    }
    ~StagingFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

bool IsInside(const fs::path& inner, const fs::path& outer) {
    auto [outerEnd, innerIt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outerEnd == outer.end();
}

fs::path Resolved(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path), ec);
    return ec ? fs::absolute(path).lexically_normal() : resolved;
}

// Bytes a Windows file name cannot hold, or that the list or the reply reserve.
bool NameCarriable(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) !=
                                          std::string_view::npos)
            return false;
    return true;
}

// A bare file name that stays inside its folder.
bool SafeChildName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos;
}

std::optional<SignedList> PreviousRelease(const fs::path& to) {
    fs::path listPath = to / kListFileName;
    if (!fs::exists(fs::symlink_status(listPath))) return std::nullopt;
    auto previous = ParseSignedList(ReadSmallFile(listPath, kMaxListBytes));
    if (!previous)
        throw PublishError(listPath.string() +
                           " is not a signed file list; move it away to start afresh");
    return previous;
}

// The previous release of `to` must verify with the key's public half: a release
// signed by another key would be refused by every workstation that holds the old
// public key (or, once they hold this one, the old one was the wrong key).
void CheckSameKey(const fs::path& to, const PublicKey& key) {
    const std::string payload = ReadSmallFile(to / kListFileName, kMaxListBytes);
    std::string signature;
    std::error_code ec;
    if (fs::is_regular_file(to / kSignatureFileName, ec)) signature = ReadSmallFile(to / kSignatureFileName, 4096);
    if (key.Verify(payload, signature)) return;
    std::string signer = "another key";
    if (fs::is_regular_file(to / kReleaseKeyFileName, ec)) {
        std::string text = ReadSmallFile(to / kReleaseKeyFileName, 4096);
        std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
        if (auto old = PublicKey::FromHex(text)) signer = "key " + KeyFingerprint(*old);
    }
    throw PublishError(to.string() + " holds a release signed by " + signer + ", not by key " +
                       KeyFingerprint(key) +
                       ": workstations that trust the other key would refuse every list signed with "
                       "this one. Give --new-key if the key is being changed on purpose (and every "
                       "workstation gets the new public key)");
}

std::vector<SourceFile> ListProgramFiles(const fs::path& from) {
    std::vector<SourceFile> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        std::string hostName = entry.path().filename().string();
        if (hostName.starts_with(".")) continue;
        if (!entry.is_regular_file() || entry.is_symlink()) continue;
        std::string listName = platform::Utf8ToCp949(hostName);
        if (platform::Cp949ToUtf8(listName) != hostName || !NameCarriable(listName))
            throw PublishError("cannot publish \"" + hostName +
                               "\": the name holds characters a workstation file name "
                               "cannot carry");
        auto dosTime = platform::FileDosTime(entry.path());
        if (!dosTime)
            throw PublishError("cannot publish \"" + hostName +
                               "\": its last-write time lies outside 1980 to 2107");
        files.push_back({hostName, listName, *dosTime});
    }
    if (ec) throw PublishError("cannot list " + from.string() + ": " + ec.message());
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.listName < b.listName; });
    return files;
}

// The launcher matches names without regard to ASCII case, and the release folder
// holds each file beside its archive and the list files.
void CheckNamesDistinct(const std::vector<SourceFile>& files) {
    std::map<std::string, std::string> taken = {
        {platform::UpperAscii(kListFileName), std::string(kListFileName)},
        {platform::UpperAscii(kSignatureFileName), std::string(kSignatureFileName)},
        {platform::UpperAscii(kReleaseKeyFileName), std::string(kReleaseKeyFileName)},
    };
    for (const SourceFile& f : files) {
        for (const std::string& name : {f.listName, ArchiveNameOf(f.listName)}) {
            auto [it, added] = taken.emplace(platform::UpperAscii(name), name);
            if (!added)
                throw PublishError("cannot publish \"" + f.hostName + "\": \"" +
                                   platform::Cp949ToUtf8(name) + "\" would clash with \"" +
                                   platform::Cp949ToUtf8(it->second) +
                                   "\" (names are compared without regard to letter case)");
        }
    }
}

std::string ExpiryText(std::time_t now, int validDays) {
    const std::time_t expiry = now + static_cast<std::time_t>(validDays) * 24 * 60 * 60;
    const auto local = platform::LocalDateTime(expiry);
    if (!local) throw PublishError("cannot compute the expiry");
    return platform::DateTimeToText(*local);
}

void MoveFile(const fs::path& staged, const fs::path& target) {
    std::error_code ec;
    fs::rename(staged, target, ec);
    if (ec) throw PublishError("cannot move " + staged.string() + " into place: " + ec.message());
}

// What the checks found, for the steps after them.
struct CheckedRequest {
    fs::path from;  // resolved
    fs::path to;    // resolved
    PrivateKey key;
    std::optional<SignedList> previous;  // the release `to` holds now, if any
    std::vector<SourceFile> files;       // in name order, names distinct and carriable
};

// Step 1, check the request. Writes nothing. Throws PublishError for a release
// number or validity out of range, a missing program folder, a release folder that
// is not a folder, folders that overlap, a private key inside either folder or
// readable by others, a previous release signed by another key (unless newKey), a
// release number not above the previous release of `to`, no program files or too many, and names the launcher or the list cannot carry.
CheckedRequest CheckRequest(const ReleaseRequest& request) {
    if (request.releaseNumber < 1 || request.releaseNumber > kMaxReleaseNumber)
        throw PublishError("the release number must be 1 to 999999999999999999");
    if (request.validDays < 1 || request.validDays > kMaxValidDays)
        throw PublishError("the validity must be 1 to 3650 days");
    if (!fs::is_directory(request.from))
        throw PublishError(request.from.string() + " is not a folder");
    if (fs::exists(request.to) && !fs::is_directory(request.to))
        throw PublishError(request.to.string() + " is not a folder");

    const fs::path from = Resolved(request.from);
    const fs::path to = Resolved(request.to);
    const fs::path keyFolder = Resolved(request.keyFile).parent_path();
    if (IsInside(to, from) || IsInside(from, to))
        throw PublishError("the program folder and the release folder must be apart");
    if (keyFolder == from || IsInside(keyFolder, to))
        throw PublishError("the private key lies in the program or the release folder; keep it "
                           "elsewhere so that it is never published");

    PrivateKey key = ReadPrivateKeyFile(request.keyFile);
    auto previous = PreviousRelease(to);
    if (previous && !request.newKey) CheckSameKey(to, key.Public());
    if (previous && request.releaseNumber <= previous->releaseNumber)
        throw PublishError("release " + std::to_string(request.releaseNumber) +
                           " is not above the previous release " +
                           std::to_string(previous->releaseNumber) + " of " + to.string());

    std::vector<SourceFile> files = ListProgramFiles(from);
    if (files.empty())
        throw PublishError(from.string() + " holds no program files to publish");
    if (files.size() > kMaxGridRows - 1)
        throw PublishError("a release holds at most 99998 files");
    CheckNamesDistinct(files);
    return CheckedRequest{from, to, std::move(key), std::move(previous), std::move(files)};
}

// Step 2, stage: creates `to` when missing and an empty hidden staging folder inside
// it. Throws PublishError when `to` cannot be created or a name the release will
// take there is held by something other than a regular file; nothing of the
// previous release is touched.
StagingFolder Stage(const CheckedRequest& checked) {
    std::error_code ec;
    fs::create_directories(checked.to, ec);
    if (ec) throw PublishError("cannot create " + checked.to.string() + ": " + ec.message());
    for (const SourceFile& f : checked.files)
        for (const fs::path& target : {checked.to / f.hostName, checked.to / ArchiveNameOf(f.hostName)})
            if (fs::exists(fs::symlink_status(target)) && !fs::is_regular_file(fs::symlink_status(target)))
                throw PublishError(target.string() + " is in the way: not a regular file");
    return StagingFolder(checked.to);
}

// Step 3, pack: each program file's dated copy and archive into the staging folder,
// and the list's rows (in the files' order) with the expiry. Throws PublishError
// when a file cannot be read, changes while it is read, or its archive is too large
// for a download.
SignedList Pack(const ReleaseRequest& request, const CheckedRequest& checked,
                const fs::path& staging) {
    SignedList list;
    list.releaseNumber = request.releaseNumber;
    for (const SourceFile& f : checked.files) {
        const fs::path copy = staging / f.hostName;
        PackProgress progress;
        if (request.progress)
            progress = [&](uint64_t done, uint64_t total) { request.progress(f.hostName, done, total); };
        PackedFile packed = PackFile(checked.from / f.hostName, copy, staging / ArchiveNameOf(f.hostName),
                                     request.maxArchiveSize, progress);
        const uint32_t dosTime = request.fileDosTime.value_or(f.dosTime);
        if (!platform::SetFileDosTime(copy, dosTime))
            throw PublishError("cannot set the date of " + copy.string());
        list.entries.push_back({packed.sha256Hex, ArchiveNameOf(f.listName),
                                packed.archiveSize,
                                platform::DateTimeToText(platform::DosToDateTime(dosTime)),
                                packed.contentSize});
    }
    list.expiryText = ExpiryText(request.now, request.validDays);
    return list;
}

// Step 4, sign: writes the list (release.grid), its signature (release.sig) and the
// key's public half (release.pub, for the administrator's tools) into the staging
// folder. Throws PublishError when the list cannot be encoded or the new signature
// does not verify with the key's public half.
void Sign(const PrivateKey& key, const SignedList& list, const fs::path& staging) {
    std::string payload;
    try {
        payload = BuildSignedListPayload(list);
    } catch (const std::invalid_argument& e) {
        throw PublishError(std::string("cannot build the file list: ") + e.what());
    }
    const std::string signature = key.Sign(payload);
    if (!key.Public().Verify(payload, signature))
        throw PublishError("the new signature does not verify; nothing was published");
    WriteNewFile(staging / kListFileName, payload, 0644);
    WriteNewFile(staging / kSignatureFileName, signature, 0644);
    WriteNewFile(staging / kReleaseKeyFileName, key.Public().Hex() + "\n", 0644);
}

// Step 5, move into place: the staged files into `to`, program files and archives
// first, the list and its signature last. The caller holds the folder's exclusive
// lock: the update server reads under the shared lock, so it serves the previous
// release or this one, whole, never a list with the other's signature. Returns the
// names of the program files and archives now in place. Throws PublishError when a
// move fails.
std::set<std::string> MoveIntoPlace(const CheckedRequest& checked, const fs::path& staging) {
    std::set<std::string> published;
    for (const SourceFile& f : checked.files) {
        for (const std::string& name : {f.hostName, ArchiveNameOf(f.hostName)}) {
            MoveFile(staging / name, checked.to / name);
            published.insert(name);
        }
    }
    MoveFile(staging / kListFileName, checked.to / kListFileName);
    MoveFile(staging / kSignatureFileName, checked.to / kSignatureFileName);
    MoveFile(staging / kReleaseKeyFileName, checked.to / kReleaseKeyFileName);
    return published;
}

// Waits for the readers of `to` that are under way, and holds off new ones until the
// lock is let go. Throws PublishError when the folder cannot be locked.
platform::FolderLock LockForSwitch(const fs::path& to) {
    try {
        return platform::FolderLock::Take(to, platform::FolderLock::Mode::Exclusive);
    } catch (const std::system_error& e) {
        throw PublishError(std::string("cannot lock the release folder: ") + e.what());
    }
}

// Step 6, prune, under the same lock: removes from `to` the program files and
// archives that only the previous release listed. Never throws; a file that cannot be removed stays, and
// names that are not bare file names are never turned into paths.
void Prune(const CheckedRequest& checked, const std::set<std::string>& published) {
    if (!checked.previous) return;
    std::error_code ec;
    for (const ReleaseEntry& old : checked.previous->entries) {
        std::string archive = platform::Cp949ToUtf8(old.archiveName);
        std::string file = FileNameOfArchive(archive).value_or(archive);
        for (const std::string& name : {archive, file})
            if (SafeChildName(name) && !published.contains(name)) fs::remove(checked.to / name, ec);
    }
}

}  // namespace

KeyPairFiles MakeKeyPair(const fs::path& outDir) {
    std::error_code ec;
    if (!fs::exists(outDir)) {
        fs::create_directories(outDir, ec);
        if (!ec) fs::permissions(outDir, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) throw PublishError("cannot create " + outDir.string() + ": " + ec.message());
    } else if (!fs::is_directory(outDir)) {
        throw PublishError(outDir.string() + " is not a folder");
    }
    KeyPairFiles files{outDir / kPrivateKeyFileName, outDir / kPublicKeyFileName, ""};
    for (const fs::path& path : {files.privateKeyPath, files.publicKeyPath})
        if (fs::exists(fs::symlink_status(path)))
            throw PublishError(path.string() + " already exists; a key is never overwritten");

    PrivateKey key = PrivateKey::Generate();
    std::string pem = key.ToPem();
    Wipe wipe{pem};
    WriteNewFile(files.privateKeyPath, pem, 0600);
    files.publicKeyHex = key.Public().Hex();
    try {
        WriteNewFile(files.publicKeyPath, files.publicKeyHex + "\n", 0644);
    } catch (...) {
        fs::remove(files.privateKeyPath, ec);
        throw;
    }
    return files;
}

PrivateKey ReadPrivateKeyFile(const fs::path& path) {
    platform::FileStatus status;
    if (platform::StatusOf(path, status) || !status.regular)
        throw PublishError("cannot read the private key " + path.string());
    // release.pub given for release.key: say so, before its (public) permissions would
    // be the complaint.
    if (status.size < 4096) {
        std::string text = ReadSmallFile(path, 4096);
        std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
        if (PublicKey::FromHex(text))
            throw PublishError(path.string() + " is a public key; give the private key (release.key) "
                               "that was made with it");
    }
    if ((status.permissions & 077) != 0)
        throw PublishError("the private key " + path.string() +
                           " may be read by other users; make it readable by its owner only "
                           "(chmod 600)");
    std::string pem = ReadSmallFile(path, 64 * 1024);
    Wipe wipe{pem};
    try {
        return PrivateKey::FromPem(pem);
    } catch (const CryptoError& e) {
        throw PublishError(path.string() + ": " + e.what());
    }
}

SignedList MakeRelease(const ReleaseRequest& request) {
    const CheckedRequest checked = CheckRequest(request);
    StagingFolder staging = Stage(checked);
    SignedList list = Pack(request, checked, staging.path);
    Sign(checked.key, list, staging.path);
    const platform::FolderLock switching = LockForSwitch(checked.to);
    const std::set<std::string> published = MoveIntoPlace(checked, staging.path);
    Prune(checked, published);
    return list;
}

}  // namespace velt::release
