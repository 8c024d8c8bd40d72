// The two update services over a plain release folder: the file list ("OMAN0307R6")
// and the download of one file's archive ("OMAN0307R5"). Which files the folder
// offers is decided in one place, ListFiles. A folder holding release.grid and
// release.sig is a signed release (signed_release.h): the list and its signature
// go out as published and only the ready-made archives the list names are sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/archive_cache.h"
#include "server/service_host.h"
#include "server/service_message.h"
#include "server/signed_release.h"

namespace velt::server {

inline constexpr char kFileListService[] = "OMAN0307R6";
inline constexpr char kDownloadService[] = "OMAN0307R5";

// The last-write time as the file list shows it: local time, the second rounded down
// to even, "yyyy-mm-dd" and, unless it is midnight, " HH:mm:ss".
std::string FileListTimeText(int64_t modifiedNs);

class ReleaseFolder {
public:
    struct ListedFile {
        std::string wireName;  // the name as sent (CP949)
        std::filesystem::path path;
        FileVersion version;
    };

    // Archives whose stream is longer than maxArchiveBytes are refused.
    explicit ReleaseFolder(std::filesystem::path dir, std::size_t maxArchiveBytes = kMaxBinaryPayload);

    ServiceReply FileList(const std::string& requestData);
    ServiceReply Download(const std::string& requestData);
    // The same answers when they can be given without compressing a file first (the
    // archives needed are made already); nothing otherwise.
    std::optional<ServiceReply> QuickFileList(const std::string& requestData);
    std::optional<ServiceReply> QuickDownload(const std::string& requestData);

    // The regular, non-hidden files of the folder in name order. Symbolic links are
    // passed over, so nothing outside the folder is ever offered, nor is a name that
    // could not travel in a grid cell (control bytes) or in CP949. Throws
    // std::filesystem::filesystem_error when the folder cannot be read.
    std::vector<ListedFile> ListFiles() const;

    uint64_t CompressionCount() const { return cache_.CompressionCount(); }

private:
    std::optional<ServiceReply> FileList(const std::string& requestData, bool mayCompress);
    std::optional<ServiceReply> Download(const std::string& requestData, bool mayCompress);
    // The file's archive; null when it is not made yet and mayCompress is false.
    std::shared_ptr<const Archive> ArchiveOf(const ListedFile& file, bool mayCompress);

    std::filesystem::path dir_;
    ArchiveCache cache_;
    SignedReleaseCache signed_;
};

// The release folder the services serve, which a reload of the settings may switch
// while calls go on: each call works with the folder it started with, the next one
// with the new folder.
class ServedRelease {
public:
    explicit ServedRelease(std::shared_ptr<ReleaseFolder> folder) : folder_(std::move(folder)) {}
    std::shared_ptr<ReleaseFolder> Current() const;
    void Switch(std::shared_ptr<ReleaseFolder> folder);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ReleaseFolder> folder_;
};

// Adds "OMAN0307R6" and "OMAN0307R5" serving the release folder.
void RegisterUpdateServices(ServiceHost& host, const std::filesystem::path& releaseDir);
// The same over a release folder that may be switched.
void RegisterUpdateServices(ServiceHost& host, std::shared_ptr<ServedRelease> served);
// The same over a release folder the caller keeps (tests read its counters).
void RegisterUpdateServices(ServiceHost& host, std::shared_ptr<ReleaseFolder> release);

}  // namespace velt::server
