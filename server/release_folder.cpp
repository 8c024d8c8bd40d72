/*
 * Answers the launcher's file-list and download requests from one release folder. Each answer
 * first asks the signed-release cache. When that cache holds a published release, the list and its
 * signature go out as published, and a download is served only from the ready archives that list
 * names. Otherwise ListFiles scans the folder and the archive cache compresses each offered file,
 * or on the quick path only looks one up; the list rows or the download reply are then built from
 * those archives. The quick variants return no answer wherever the full ones would wait or
 * compress, so a host can try them first and fall back.
 */
#include "server/release_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"
#include "release/archive_name.h"
#include "release/file_packer.h"
#include "server/call_log.h"
#include "server/signed_release.h"

namespace velt::server {

// The publisher refuses an archive the download reply could not carry.
static_assert(release::kMaxArchiveSize == kMaxBinaryPayload);

namespace {

// Failure texts, shown to the user by the launcher.
const std::string& Text(std::string_view utf8) {
    // Converted messages are kept for the life of the process. std::map never moves its nodes on
    // insert, so the returned reference stays valid after the lock is released; the mutex is
    // needed because requests can run on several threads at once.
    static std::mutex mutex;
    // std::less<> lets find take the string_view directly, without building a std::string for each
    // lookup.
    static std::map<std::string, std::string, std::less<>> converted;
    const std::lock_guard lock(mutex);
    auto found = converted.find(utf8);
    if (found == converted.end())
        found = converted.emplace(std::string(utf8), platform::Utf8ToCp949(utf8)).first;
    return found->second;
}
// These UTF-8 texts are turned into CP949 by Text only when a reply first needs them.
constexpr std::string_view kBadRequest = "요청 전문의 형식이 올바르지 않습니다.";
constexpr std::string_view kNoSuchFile = "요청한 파일은 배포 목록에 없습니다.";
constexpr std::string_view kTooLarge = "파일이 너무 커서 보낼 수 없습니다.";
constexpr std::string_view kReadFailed = "배포 파일을 읽을 수 없습니다.";
constexpr std::string_view kFolderFailed = "배포 폴더를 읽을 수 없습니다.";
constexpr std::string_view kBeingWritten = "배포 파일을 아직 쓰는 중입니다. 잠시 후 다시 받으십시오.";

// Wraps the data in a shared immutable string with no further pieces and no file; a reply that
// streams a file sets reply.file afterwards.
ServiceReply Reply(std::string data) {
    return ServiceReply{0, std::make_shared<const std::string>(std::move(data)), {}, nullptr};
}

// A refusing reply whose single field is the message in CP949; the tests read its status as 'N'.
ServiceReply Failure(const std::string& requestData, std::string_view utf8Message) {
    return Reply(BuildReply(requestData, false, {Text(utf8Message)}));
}

// True when no byte is below 0x20 or equal to 0x7F. The grid encoding separates cells with control
// bytes (the empty-list test shows 0x1E), so such a name would break its row.
bool TravelsInCell(const std::string& wireName) {
    return std::none_of(wireName.begin(), wireName.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::string FileListTimeText(int64_t modifiedNs) {
    // Whole seconds rounded towards the past, also before 1970.
    int64_t seconds = modifiedNs / 1000000000;
    // Integer division truncates towards zero, so a negative remainder means the time lies before
    // a whole second: -500000000 ns gives 0 by division and is corrected to -1.
    if (modifiedNs % 1000000000 < 0) --seconds;
    // When the local time cannot be computed, the default DateTime is shown rather than failing
    // the whole list.
    platform::DateTime dt =
        platform::LocalDateTime(static_cast<std::time_t>(seconds)).value_or(platform::DateTime{});
    // Clearing the low bit rounds down to even: 57 becomes 56, and 58 stays 58.
    dt.second &= ~1;  // file times travel at two-second resolution
    return platform::DateTimeToText(dt);
}

// signed_ is built from the member dir_, not from the moved-from parameter; this relies on dir_
// being declared before signed_.
ReleaseFolder::ReleaseFolder(std::filesystem::path dir, std::size_t maxArchiveBytes)
    : dir_(std::move(dir)), cache_(maxArchiveBytes), signed_(dir_) {}

std::vector<ReleaseFolder::ListedFile> ReleaseFolder::ListFiles() const {
    std::vector<ListedFile> files;
    // directory_iterator throws filesystem_error when the folder cannot be opened; both callers
    // turn that into the folder-failed reply.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string hostName = entry.path().filename().string();
        // Names starting with a dot are treated as hidden and never offered.
        if (hostName.empty() || hostName.front() == '.') continue;
        struct stat status {};
        // lstat reports a symbolic link as itself, so S_ISREG rejects links along with directories
        // and special files.
        if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        std::string wireName = platform::Utf8ToCp949(hostName);
        // The round trip rejects names CP949 cannot represent, so a launcher asking for the
        // converted name always reaches the same host file.
        if (!TravelsInCell(wireName) || platform::Cp949ToUtf8(wireName) != hostName) continue;
        files.push_back(ListedFile{std::move(wireName), entry.path(), VersionOf(status)});
    }
    // Sorting compares CP949 bytes, so upper case comes first: B.dll lists before b.exe.
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.wireName < b.wireName; });
    return files;
}

// Both full answers dereference the private result unchecked, so with mayCompress true the private
// versions must always give an answer.
ServiceReply ReleaseFolder::FileList(const std::string& requestData) {
    return *FileList(requestData, true);
}

ServiceReply ReleaseFolder::Download(const std::string& requestData) {
    return *Download(requestData, true);
}

std::optional<ServiceReply> ReleaseFolder::QuickFileList(const std::string& requestData) {
    return FileList(requestData, false);
}

std::optional<ServiceReply> ReleaseFolder::QuickDownload(const std::string& requestData) {
    return Download(requestData, false);
}

std::shared_ptr<const Archive> ReleaseFolder::ArchiveOf(const ListedFile& file, bool mayCompress) {
    // Get may compress the file now. Ready only looks up an archive already made for this exact
    // version and reads nothing.
    if (mayCompress) return cache_.Get(file.wireName, file.path, file.version);
    return cache_.Ready(file.wireName, file.version);
}

std::optional<ServiceReply> ReleaseFolder::FileList(const std::string& requestData, bool mayCompress) {
    // An unparsable request is refused before the signed-release lock is taken or the folder is
    // read.
    if (!ParseRequest(requestData)) return Failure(requestData, kBadRequest);
    try {
        // A quick answer never waits for a publisher's switch; the full one does.
        const SignedReleaseView view =
            signed_.GetList(mayCompress ? kReleaseSwitchWait : std::chrono::milliseconds(0));
        // A non-null release means the folder holds a signed release: its grid and signature go
        // out unchanged, and reply.release carries its number.
        if (view.release) {
            ServiceReply reply = Reply(BuildReply(requestData, true, {view.release->grid, view.release->signatureHex}));
            reply.release = std::to_string(view.release->list.releaseNumber);
            return reply;
        }
    } catch (const SignedReleaseBusy& error) {
        // On the quick path a busy switch gives no answer, so the caller falls back to the full
        // path, which waits up to kReleaseSwitchWait.
        if (!mayCompress) return std::nullopt;
        WriteLogLine(FormatHostEvent("-", std::string("file list: ") + error.what()));
        return Failure(requestData, kFolderFailed);
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("file list: ") + error.what()));
        return Failure(requestData, kFolderFailed);
    }

    std::vector<ListedFile> files;
    try {
        // Reached only when no signed release is present, so the plain folder is listed.
        files = ListFiles();
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("file list: ") + error.what()));
        return Failure(requestData, kFolderFailed);
    }

    std::vector<std::vector<std::string>> rows;
    // Every listed name is collected, including files skipped below, so Keep is given the whole
    // current folder and not only the rows sent.
    std::set<std::string> names;
    for (const auto& file : files) {
        names.insert(file.wireName);
        std::shared_ptr<const Archive> archive;
        try {
            archive = ArchiveOf(file, mayCompress);
            // A single archive not yet made is enough to give up the quick answer, since a partial
            // list would be wrong.
            if (!archive) return std::nullopt;  // to be made first
        } catch (const std::exception& error) {
            // A file that cannot be read is not offered; the others still are.
            WriteLogLine(FormatHostEvent("-", std::string("file list: ") + error.what()));
            continue;
        }
        if (archive->tooLarge) {
            WriteLogLine(FormatHostEvent("-", "file list: archive too large: " + file.path.string()));
            continue;
        }
        // Numbers come from rows.size(), so they stay consecutive when files are skipped: if the
        // second of three files is too large, the third is numbered 2. The size cell is the
        // archive's size, the length the download sends.
        rows.push_back({std::to_string(rows.size() + 1), archive->sha256Hex,
                        release::ArchiveNameOf(file.wireName),
                        std::to_string(archive->size),
                        FileListTimeText(archive->version.modifiedNs)});
    }
    // Reached only when every file was handled; the quick path's early return skips it.
    cache_.Keep(names);
    // The closing row marks the end of the list; an empty folder sends only this row.
    rows.push_back({"END", "", "", "", ""});
    try {
        ServiceReply reply = Reply(BuildReply(requestData, true, {EncodeGrid(rows)}));
        // Marks the reply as coming from the plain folder rather than from a numbered signed
        // release.
        reply.release = "unsigned";
        return reply;
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("file list: ") + error.what()));
        return Failure(requestData, kFolderFailed);
    }
}

std::optional<ServiceReply> ReleaseFolder::Download(const std::string& requestData, bool mayCompress) {
    const auto request = ParseRequest(requestData);
    // params[1] holds the name. The checks that follow refuse, before any lookup, a name no longer
    // than the archive suffix (such as "" or "..") and any slash, backslash or NUL. The
    // three-character string_view is what puts the NUL into the searched set.
    if (!request || request->params.size() < 2) return Failure(requestData, kBadRequest);
    const std::string& wanted = request->params[1];
    // Only a bare name from the listing is ever turned into a path.
    if (wanted.size() <= release::kArchiveSuffix.size() ||
        wanted.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return Failure(requestData, kNoSuchFile);

    try {
        // The archive is opened under the same lock as the list is read: it is the
        // one the list names, even while a new release is being switched in.
        const SignedReleaseView view = signed_.Get(mayCompress ? kReleaseSwitchWait : std::chrono::milliseconds(0));
        if (view.release) {
            // Only names in the signed list are served; the lookup runs against that list, never
            // against the directory.
            const release::ReleaseEntry* entry = FindListedArchive(*view.release, wanted);
            if (entry == nullptr) return Failure(requestData, kNoSuchFile);
            // The ready archive is opened within the download reply's size limit, and the opened
            // file itself becomes the reply body.
            auto archive = OpenReadyArchive(dir_, *entry, kMaxBinaryPayload);
            ServiceReply reply = Reply(ReplyHeader(requestData, true) +
                                       BinaryPayloadPrefix(static_cast<std::size_t>(archive->length())));
            reply.file = std::move(archive);
            return reply;
        }
    } catch (const SignedReleaseBusy& error) {
        // As for the list, a busy switch gives the quick path no answer.
        if (!mayCompress) return std::nullopt;
        WriteLogLine(FormatHostEvent("-", std::string("download: ") + error.what()));
        return Failure(requestData, kReadFailed);
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("download: ") + error.what()));
        return Failure(requestData, kReadFailed);
    }

    std::vector<ListedFile> files;
    try {
        // No signed release is present, so the plain folder is listed and searched.
        files = ListFiles();
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("download: ") + error.what()));
        return Failure(requestData, kFolderFailed);
    }
    // An exact match first, then the first that differs only in ASCII letter case.
    const ListedFile* match = nullptr;
    // match points into files, which is not changed afterwards. An exact match ends the loop,
    // while a case-insensitive one is only remembered: VELTLOG.EXE.zip finds VeltLog.exe unless
    // another name equals it exactly.
    for (const auto& file : files) {
        const std::string archiveName = release::ArchiveNameOf(file.wireName);
        if (archiveName == wanted) {
            match = &file;
            break;
        }
        if (match == nullptr && platform::SameTextAscii(archiveName, wanted)) match = &file;
    }
    // Hidden names, links, subfolder paths and absent files all end here without a file being
    // read, which is why a quick request for such a name still gets an answer.
    if (match == nullptr) return Failure(requestData, kNoSuchFile);

    std::shared_ptr<const Archive> archive;
    try {
        archive = ArchiveOf(*match, mayCompress);
        if (!archive) return std::nullopt;  // to be made first
    } catch (const FileBeingWritten& error) {
        WriteLogLine(FormatHostEvent("-", std::string("download: ") + error.what()));
        return Failure(requestData, kBeingWritten);
    } catch (const std::exception& error) {
        WriteLogLine(FormatHostEvent("-", std::string("download: ") + error.what()));
        return Failure(requestData, kReadFailed);
    }
    // An archive over the limit is refused here, and the list leaves it out as well.
    if (archive->tooLarge) return Failure(requestData, kTooLarge);

    // Header and length prefix are made for this reply; the archive goes out from the
    // cache's file as it is.
    ServiceReply reply =
        Reply(ReplyHeader(requestData, true) + BinaryPayloadPrefix(static_cast<std::size_t>(archive->size)));
    // The body is the cache's compressed file, shared with every other reply that sends it.
    reply.file = archive->zlib;
    return reply;
}

std::shared_ptr<ReleaseFolder> ServedRelease::Current() const {
    // Current hands out its own shared_ptr, so a call keeps its folder alive even if Switch
    // replaces it meanwhile.
    const std::lock_guard lock(mutex_);
    return folder_;
}

void ServedRelease::Switch(std::shared_ptr<ReleaseFolder> folder) {
    const std::lock_guard lock(mutex_);
    // The old folder is destroyed only when the last call still holding it lets go.
    folder_ = std::move(folder);
}

void RegisterUpdateServices(ServiceHost& host, std::shared_ptr<ServedRelease> served) {
    // Current is asked on every call, not at registration, so a switch takes effect from the next
    // request.
    host.Register(
        kFileListService, [served](const std::string& request) { return served->Current()->FileList(request); },
        [served](const std::string& request) { return served->Current()->QuickFileList(request); });
    host.Register(
        kDownloadService, [served](const std::string& request) { return served->Current()->Download(request); },
        [served](const std::string& request) { return served->Current()->QuickDownload(request); });
}

void RegisterUpdateServices(ServiceHost& host, std::shared_ptr<ReleaseFolder> release) {
    host.Register(
        kFileListService, [release](const std::string& request) { return release->FileList(request); },
        [release](const std::string& request) { return release->QuickFileList(request); });
    host.Register(
        kDownloadService, [release](const std::string& request) { return release->Download(request); },
        [release](const std::string& request) { return release->QuickDownload(request); });
}

void RegisterUpdateServices(ServiceHost& host, const std::filesystem::path& releaseDir) {
    // The folder gets the default limit, kMaxBinaryPayload.
    RegisterUpdateServices(host, std::make_shared<ReleaseFolder>(releaseDir));
}

}  // namespace velt::server
