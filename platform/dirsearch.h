// The Windows directory search as the local inventory uses it: names beginning with
// "." are hidden and passed over, directories carry attribute 16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt::platform {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;

struct SearchRec {
    std::string name;   // CP949, letter case as stored, no folder part
    int attr = 0;       // faDirectory for folders, faArchive for files, plus faReadOnly
    uint64_t size = 0;  // 0 for folders
    uint32_t time = 0;  // last-write time, DOS date-time in local time (0 when out of range)
};

// Every non-hidden entry of the folder ("." and ".." included, as Windows reports
// them), in the order the file system gives. An empty list when the folder cannot
// be searched.
std::vector<SearchRec> FindFiles(std::string_view windowsFolder);

}  // namespace velt::platform
