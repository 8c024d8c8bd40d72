#include "update/download_updates.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/winpath.h"
#include "release/archive_name.h"
#include "update/download_file.h"
#include "update/inflate_file.h"
#include "update/replacing_file.h"
#include "update/server_list.h"
#include "update/update_error.h"
#include "update/update_log.h"

namespace velt::update {

namespace {

void Repaint(LauncherData& window) {
    if (window.Repaint) window.Repaint();
}

// The bar holds its position within its range, as a progress bar control does.
void SetPosition(ProgressFigures& bar, int64_t position) {
    bar.Position = std::clamp(position, bar.Min, std::max(bar.Min, bar.Max));
}

std::string ProgressLine(int rows, int ordinal, int64_t total, int64_t done,
                         const std::string& archiveName) {
    // "[%d/%d %d/%d] %s": the count before the ordinal, the total before the amount done.
    return "[" + std::to_string(rows) + "/" + std::to_string(ordinal) + " " +
           std::to_string(total) + "/" + std::to_string(done) + "] " + archiveName;
}

// Inflates the downloaded archive (held by KmMessageBinary1) into folder\file and
// dates the file.
void Install(LauncherData& window, const std::string& archiveName, const platform::DateTime& when) {
    const auto start = std::chrono::steady_clock::now();
    const std::string fileName = release::FileNameOfArchive(archiveName).value_or("");
    const std::string filePath = window.edt_HomeDir + "\\" + fileName;

    std::function<bool(std::string_view)> verify;
    if (window.VerifyInflated) {
        verify = [&](std::string_view sha256Hex) { return window.VerifyInflated(archiveName, sha256Hex); };
    }
    const InflateLimit limit = window.BoundsOf ? window.BoundsOf(archiveName).inflate : InflateLimit{};
    const uint64_t size = InflateArchive(window.KmMessageBinary1.DataView(), filePath, verify, limit);

    // A date outside the DOS range leaves the time the install gave the file.
    if (const auto dos = platform::DateTimeToDos(when))
        platform::SetFileDosTime(platform::HostPath(filePath), *dos);

    LogLine("installed " + ForLog(fileName) + ": " + std::to_string(size) + " bytes in " +
            std::to_string(ElapsedMs(start)) + " ms");
}

// The message box for a file that inflated past its bounds (CP949), naming the file.
std::string OversizeMessage(const std::string& archiveName, uint64_t limit) {
    const std::string fileName = release::FileNameOfArchive(archiveName).value_or(archiveName);
    return fileName + platform::Utf8ToCp949(" 파일의 압축을 풀면 허용된 크기(" + std::to_string(limit) +
                                            " 바이트)를 넘어 설치하지 않았습니다. 기존 파일을 그대로 "
                                            "사용합니다.");
}

// Lets go of the row's downloaded archive however the row ends: installed, refused,
// or ended by an error that ends the update too. Only one archive is held at a time.
class RowArchive {
public:
    explicit RowArchive(LauncherData& window) : window_(window) {}
    RowArchive(const RowArchive&) = delete;
    RowArchive& operator=(const RowArchive&) = delete;
    ~RowArchive() { window_.KmMessageBinary1.Clear(); }

private:
    LauncherData& window_;
};

// What an update that was cut off (the launcher killed while it wrote) left in the
// folder: temporary files, and archives of the four programs that earlier versions
// stored there before inflating them. None of them belongs to this run.
void RemoveLeftovers(const LauncherData& window) {
    std::filesystem::path folder;
    try {
        folder = platform::HostPath(window.edt_HomeDir);
    } catch (const platform::PathError&) {
        return;  // no folder, nothing left in it
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsReplacingTemporaryName(name) && !IsAdmittedArchive(name)) continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && std::filesystem::remove(entry.path(), ignored))
            LogLine("removed the leftover " + name + " of an interrupted update");
    }
}

}  // namespace

void DownloadUpdates(LauncherData& window) {
    RemoveLeftovers(window);
    TRealGrid& compare = window.rgd_Compare;
    const int rows = compare.RowCount();
    if (rows == 0) {
        LogLine("download: nothing to fetch");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    LogLine("download: " + std::to_string(rows) + " archives to fetch");

    ProgressFigures& bar = window.ProgressBar1;
    bar.Min = 0;
    SetPosition(bar, 0);
    int64_t total = 0;
    for (int i = 0; i < rows; ++i) total += compare.Cells(1, i).AsInteger();
    bar.Max = total;
    SetPosition(bar, bar.Position);

    window.Label1 = "FILE DOWN LOAD ...";
    window.Caption = "FILE DOWN LOAD ...";
    Repaint(window);

    for (int i = 0; i < rows; ++i) {
        if (window.StopRequested && window.StopRequested()) {
            LogLine("download: stopped before file " + std::to_string(i + 1) + " of " +
                    std::to_string(rows) + ", as the window is being closed");
            return;
        }
        compare.SetFocus();
        compare.SetRow(i);
        Repaint(window);

        const std::string archiveName = compare.Cells(0, i).AsString();
        window.Label1 = ProgressLine(rows, i + 1, total, bar.Position, archiveName);

        const RowArchive archive(window);
        if (DownloadFile(window, archiveName)) {
            const platform::DateTime when = platform::TextToDateTime(compare.Cells(2, i).AsString());
            bool refused = false;
            try {
                Install(window, archiveName, when);
            } catch (const VerificationError&) {
                refused = true;
            } catch (const InflateLimitError& e) {
                // Stopped at its limit: under a content check the check decides, as for
                // any content it cannot vouch for; else the user is told here.
                LogLine("not installed: " + ForLog(archiveName) + ": " + ForLog(e.what()));
                if (window.VerifyInflated) {
                    if (window.VerifyInflated(archiveName, {})) throw;
                } else {
                    window.Messages.ShowMessage(OversizeMessage(archiveName, e.Limit()));
                }
                refused = true;
            } catch (const InflateError&) {
                // Under a content check an archive that does not inflate is one more file
                // whose content nobody vouches for: the check decides (empty path).
                if (!window.VerifyInflated || window.VerifyInflated(archiveName, {})) throw;
                refused = true;
            }
            // The old file stays; the refused archive goes with the row.
            if (refused) LogLine("not installed: " + ForLog(archiveName) + ": the content check refused it");
        } else {
            // Nothing to install: the old file stays.
            window.Messages.ShowMessage(archiveName + " Down Load error");
        }

        SetPosition(bar, bar.Position + compare.Cells(1, i).AsInteger());
        Repaint(window);
    }
    LogLine("download: done in " + std::to_string(ElapsedMs(start)) + " ms");
}

}  // namespace velt::update
