// What the server knows of each workstation that called it: the address it called
// from, the workstation address and personal number its request header carried, its
// last file-list call and the release served then, and its last downloads. Kept in a
// file across restarts, bounded in workstations and in downloads per workstation, and
// shown by `velt-update-server status`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

struct DownloadRecord {
    std::string file;  // as asked for, UTF-8
    std::time_t ended = 0;
    int64_t milliseconds = 0;
    bool complete = true;  // false: the connection broke off the transfer
};

struct WorkstationRecord {
    std::string address;        // the address the calls came from
    std::string headerAddress;  // the request header's workstation address
    std::string user;           // the request header's personal number
    std::time_t lastSeen = 0;
    std::time_t lastListCall = 0;   // 0: none yet
    std::string releaseServed;      // at the last file-list call: a number, or "unsigned"
    std::vector<DownloadRecord> downloads;  // oldest first
};

class WorkstationRecords {
public:
    static constexpr std::size_t kMaxWorkstations = 4096;
    static constexpr std::size_t kMaxDownloadsEach = 16;

    explicit WorkstationRecords(std::size_t maxWorkstations = kMaxWorkstations,
                                std::size_t maxDownloadsEach = kMaxDownloadsEach);

    // A file-list call answered with the release (its number, or "unsigned").
    void NoteListCall(std::string_view address, std::string_view requestHeader, std::string_view release,
                      std::time_t when);
    // A download whose transfer ended.
    void NoteDownload(std::string_view address, std::string_view requestHeader, DownloadRecord download);

    // Every workstation, the one seen last first.
    std::vector<WorkstationRecord> All() const;
    // Whether anything changed since the last Save or Load.
    bool Changed() const;

    // Replaces the file in one step (a new file renamed over it). False when it
    // cannot be written; the records stay as they are.
    bool Save(const std::filesystem::path& file);
    // Takes the records of the file; a missing file is no records. Lines that do not
    // read are passed over.
    void Load(const std::filesystem::path& file);

private:
    WorkstationRecord& Touch(std::string_view address, std::string_view requestHeader, std::time_t when);

    std::size_t maxWorkstations_;
    std::size_t maxDownloadsEach_;
    mutable std::mutex mutex_;
    std::map<std::string, WorkstationRecord, std::less<>> records_;
    bool changed_ = false;
};

// `velt-update-server status`: one row per workstation, the one seen last first.
std::string RecordsTable(const std::vector<WorkstationRecord>& records);
// The same as a JSON array, for scripts; times as seconds since 1970 (UTC).
std::string RecordsJson(const std::vector<WorkstationRecord>& records);

}  // namespace velt::server
