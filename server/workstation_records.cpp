/*
 * Keeps one record per peer address of what each workstation last asked for. NoteListCall and
 * NoteDownload update it under mutex_, with bounded counts of workstations and of downloads each.
 * Changed() tells whether anything was noted since the last Save or Load. Save writes a heading
 * line and then a W line per workstation, each followed by its D lines, and Load reads that text
 * back. RecordsTable and RecordsJson render the newest-first list that All() returns.
 */
#include "server/workstation_records.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/replacing_file.h"
#include "service/message_format.h"

namespace velt::server {
namespace {

// Save writes this as the first line; Load takes nothing from a file whose first line differs.
constexpr std::string_view kFileHeading = "velt-update-server workstations 1";

// Outside text made safe for a record line, a table cell and a JSON string: control
// bytes, tabs, quotes and backslashes become '?'.
std::string Clean(std::string_view utf8) {
    std::string clean(utf8);
    for (char& c : clean) {
        const auto byte = static_cast<unsigned char>(c);
        // Tabs and newlines would split record fields and lines, and quotes and backslashes would
        // break JSON strings. Bytes from 0x80 up are kept, so UTF-8 passes: "a\tb" becomes "a?b".
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\') c = '?';
    }
    return clean;
}

// One field of the request header, CP949 as sent, blanks around it dropped.
std::string HeaderField(std::string_view header, int index) {
    std::size_t offset = 0;
    // The offset is the sum of the widths of the fields before this one; for index 2 that is the
    // widths of fields 0 and 1.
    for (int i = 0; i < index; ++i) offset += service::kHeaderFieldWidths[i];
    // A header shorter than the field's start gives an empty field, and substr takes what remains
    // of a short last field.
    if (header.size() < offset) return {};
    std::string_view field = header.substr(offset, service::kHeaderFieldWidths[index]);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\0')) field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
    return Clean(platform::Cp949ToUtf8(field));
}

std::string TimeText(std::time_t when) {
    if (when == 0) return "-";
    const auto local = platform::LocalDateTime(when);
    if (!local) return std::to_string(when);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local->year, local->month, local->day,
                  local->hour, local->minute, local->second);
    return text;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t tab = line.find('\t');
        parts.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return parts;
        line.remove_prefix(tab + 1);
    }
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// At least one workstation is kept, so Touch always has room after evicting. A zero download limit
// keeps no downloads.
WorkstationRecords::WorkstationRecords(std::size_t maxWorkstations, std::size_t maxDownloadsEach)
    : maxWorkstations_(std::max<std::size_t>(maxWorkstations, 1)), maxDownloadsEach_(maxDownloadsEach) {}

WorkstationRecord& WorkstationRecords::Touch(std::string_view address, std::string_view requestHeader,
                                             std::time_t when) {
    auto found = records_.find(address);
    if (found == records_.end()) {
        // A full table forgets the workstation seen longest ago.
        if (records_.size() >= maxWorkstations_) {
            // A linear scan for the smallest lastSeen; on ties min_element takes the first in map
            // order.
            records_.erase(std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
                return a.second.lastSeen < b.second.lastSeen;
            }));
        }
        found = records_.emplace(std::string(address), WorkstationRecord{}).first;
        // The key is the raw address and the field a cleaned copy, which is what Save writes and
        // Load uses as the key.
        found->second.address = Clean(address);
    }
    WorkstationRecord& record = found->second;
    // Overwritten on every call, even with an empty field, so the latest header wins.
    record.headerAddress = HeaderField(requestHeader, service::kWorkstationAddress);
    record.user = HeaderField(requestHeader, service::kPersonalNumber);
    // Never moves back: a download that ended at 100, noted after a list call at 120, leaves 120.
    record.lastSeen = std::max(record.lastSeen, when);
    // Touch takes no lock itself; both of its callers hold mutex_.
    changed_ = true;
    return record;
}

void WorkstationRecords::NoteListCall(std::string_view address, std::string_view requestHeader,
                                      std::string_view release, std::time_t when) {
    const std::lock_guard lock(mutex_);
    WorkstationRecord& record = Touch(address, requestHeader, when);
    record.lastListCall = when;
    record.releaseServed = Clean(release);
}

void WorkstationRecords::NoteDownload(std::string_view address, std::string_view requestHeader,
                                      DownloadRecord download) {
    const std::lock_guard lock(mutex_);
    WorkstationRecord& record = Touch(address, requestHeader, download.ended);
    download.file = Clean(download.file);
    record.downloads.push_back(std::move(download));
    // Only the newest maxDownloadsEach_ remain: with a limit of 3 and four downloads, the oldest
    // is erased.
    if (record.downloads.size() > maxDownloadsEach_)
        record.downloads.erase(record.downloads.begin(),
                               record.downloads.end() - static_cast<std::ptrdiff_t>(maxDownloadsEach_));
}

// Copies are taken under the lock and sorted outside it, newest lastSeen first; the stable sort
// keeps map order for equal times.
std::vector<WorkstationRecord> WorkstationRecords::All() const {
    std::vector<WorkstationRecord> all;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [address, record] : records_) all.push_back(record);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const WorkstationRecord& a, const WorkstationRecord& b) { return a.lastSeen > b.lastSeen; });
    return all;
}

bool WorkstationRecords::Changed() const {
    const std::lock_guard lock(mutex_);
    return changed_;
}

bool WorkstationRecords::Save(const std::filesystem::path& file) {
    // Marked saved before the records are taken: a call noted while the file is
    // written marks them changed again, and is saved the next time.
    {
        const std::lock_guard lock(mutex_);
        changed_ = false;
    }
    std::ostringstream text;
    text << kFileHeading << '\n';
    // All() locks mutex_ on its own, which is why the scope above releases it first.
    for (const WorkstationRecord& r : All()) {
        // Seven tab-separated fields, matching Load's size check; every text field went through
        // Clean, so none holds a tab or newline.
        text << "W\t" << r.address << '\t' << r.headerAddress << '\t' << r.user << '\t' << r.lastSeen << '\t'
             << r.lastListCall << '\t' << r.releaseServed << '\n';
        for (const DownloadRecord& d : r.downloads)
            text << "D\t" << d.file << '\t' << d.ended << '\t' << d.milliseconds << '\t' << (d.complete ? 1 : 0)
                 << '\n';
    }
    // Flushed, then renamed over the old file: a crash leaves the old records or the new.
    std::error_code error;
    platform::ReplacingFile out = platform::ReplacingFile::Create(file, {}, error);
    if (!error) error = out.Append(text.str());
    if (!error) error = out.Commit();
    // On failure the records are marked changed again, so Changed() reports them and a later Save
    // retries.
    if (!error) return true;
    const std::lock_guard lock(mutex_);
    changed_ = true;
    return false;
}

void WorkstationRecords::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // A missing file or a different heading leaves the records as they are.
    if (!std::getline(in, line) || line != kFileHeading) return;
    const std::lock_guard lock(mutex_);
    WorkstationRecord* current = nullptr;
    while (std::getline(in, line)) {
        const std::vector<std::string_view> f = SplitTabs(line);
        // SplitTabs always returns at least one part, so f[0] exists even for an empty line.
        if (f[0] == "W" && f.size() == 7 && records_.size() < maxWorkstations_) {
            WorkstationRecord r;
            r.address = Clean(f[1]);
            r.headerAddress = Clean(f[2]);
            r.user = Clean(f[3]);
            r.releaseServed = Clean(f[6]);
            // A bad W line also clears current, so the D lines under it are dropped.
            if (r.address.empty() || !ReadNumber(f[4], r.lastSeen) || !ReadNumber(f[5], r.lastListCall)) {
                current = nullptr;
                continue;
            }
            current = &(records_[r.address] = std::move(r));
        } else if (f[0] == "D" && f.size() == 5 && current && current->downloads.size() < maxDownloadsEach_) {
            DownloadRecord d;
            d.file = Clean(f[1]);
            // Any text other than "1" counts as a download broken off.
            d.complete = f[4] == "1";
            if (ReadNumber(f[2], d.ended) && ReadNumber(f[3], d.milliseconds)) current->downloads.push_back(d);
        }
    }
    // The records just read match the file, so nothing is pending a save.
    changed_ = false;
}

std::string RecordsTable(const std::vector<WorkstationRecord>& records) {
    const std::vector<std::string> heads = {"ADDRESS", "WORKSTATION", "USER", "LAST LIST CALL", "RELEASE",
                                            "LAST DOWNLOAD"};
    std::vector<std::vector<std::string>> rows;
    for (const WorkstationRecord& r : records) {
        std::string lastDownload = "-";
        if (!r.downloads.empty()) {
            // The back is the last noted download; with three downloads the cell ends " +2
            // before".
            const DownloadRecord& d = r.downloads.back();
            lastDownload = d.file + " " + TimeText(d.ended) + " (" + std::to_string(d.milliseconds) + " ms" +
                           (d.complete ? "" : ", broken off") + ")";
            if (r.downloads.size() > 1) lastDownload += " +" + std::to_string(r.downloads.size() - 1) + " before";
        }
        // Empty texts show as "-" so each column keeps a visible cell.
        rows.push_back({r.address, r.headerAddress.empty() ? "-" : r.headerAddress, r.user.empty() ? "-" : r.user,
                        TimeText(r.lastListCall), r.releaseServed.empty() ? "-" : r.releaseServed, lastDownload});
    }
    std::vector<std::size_t> widths;
    for (const std::string& head : heads) widths.push_back(head.size());
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    std::string table;
    auto addRow = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            // Two blanks separate columns and the last cell is not padded: a cell "7" in a 7-wide
            // column gets 8 blanks.
            if (i + 1 < cells.size()) line += std::string(widths[i] - cells[i].size() + 2, ' ');
        }
        table += line + '\n';
    };
    addRow(heads);
    for (const auto& row : rows) addRow(row);
    // With no records the heading line still comes first.
    if (rows.empty()) table += "(no workstation has called yet)\n";
    return table;
}

std::string RecordsJson(const std::vector<WorkstationRecord>& records) {
    // Every text went through Clean: no byte needs escaping.
    std::ostringstream json;
    json << "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const WorkstationRecord& r = records[i];
        // Times stay raw seconds here, unlike the table's local date text.
        json << (i ? ",\n " : "\n ") << "{\"address\": \"" << r.address << "\", \"workstation\": \""
             << r.headerAddress << "\", \"user\": \"" << r.user << "\", \"last_seen\": " << r.lastSeen
             << ", \"last_list_call\": " << r.lastListCall << ", \"release\": \"" << r.releaseServed
             << "\", \"downloads\": [";
        for (std::size_t k = 0; k < r.downloads.size(); ++k) {
            const DownloadRecord& d = r.downloads[k];
            json << (k ? ", " : "") << "{\"file\": \"" << d.file << "\", \"ended\": " << d.ended
                 << ", \"milliseconds\": " << d.milliseconds << ", \"complete\": " << (d.complete ? "true" : "false")
                 << "}";
        }
        json << "]}";
    }
    // No records give "[]\n"; otherwise each object sits on its own line, indented by one blank.
    json << (records.empty() ? "]\n" : "\n]\n");
    return json.str();
}

}  // namespace velt::server
