#include "update/download_file.h"

#include <chrono>
#include <exception>
#include <optional>

#include "platform/codepage.h"
#include "service/km_service.h"
#include "service/message_binary.h"
#include "update/update_log.h"

namespace velt::update {

namespace {

constexpr const char* kDownloadService = "OMAN0307R5";

// The name comes from the server: it must name a file in the folder, nothing else.
bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool DownloadFile(LauncherData& window, const std::string& archiveName) {
    const auto start = std::chrono::steady_clock::now();
    window.KmMessageBinary1.Clear();
    if (!IsBareFileName(archiveName)) {
        LogLine("download refused: \"" + ForLog(archiveName) + "\" is not a plain file name");
        return false;
    }
    try {
        service::TKmService& service = window.KmService1;
        service.ServiceName = kDownloadService;
        service.ClearMessage();
        service.SetSession(window.SessionParams);
        service.AddParam("42");
        service.AddParam(archiveName);
        // Only the payload is read; further fields would cost memory per separator.
        service.MaxFields = 1;
        service.Execute(true);
        service.MaxFields = 0;
        const int64_t callMs = ElapsedMs(start);

        if (service.RcvMsgStatus != "Y") {
            static const std::string text =
                platform::Utf8ToCp949("서버파일 조회 중 오류가 발생하였습니다") + "\r";
            const std::string reason = service.Fields.empty() ? std::string() : service.Fields[0];
            LogLine("download of " + ForLog(archiveName) + " failed: " + ForLog(reason));
            window.Messages.ShowMessage(text + reason);
            return false;
        }

        // The payload is moved, not copied, into the decoder, which the file is
        // inflated from: the archive is in memory once, and never on disk.
        service::TKmMessageBinary& binary = window.KmMessageBinary1;
        binary.Decode(service.Fields.empty() ? std::string() : std::move(service.Fields[0]));
        const std::optional<uint64_t> promised =
            window.BoundsOf ? window.BoundsOf(archiveName).archiveSize : std::nullopt;
        if (promised && static_cast<uint64_t>(binary.Size) != *promised) {
            LogLine("download of " + ForLog(archiveName) + " refused: " + std::to_string(binary.Size) +
                    " bytes, the file list promised " + std::to_string(*promised));
            binary.Clear();
            return false;
        }
        LogLine("downloaded " + ForLog(archiveName) + ": " + std::to_string(binary.Size) + " bytes in " +
                std::to_string(ElapsedMs(start)) + " ms (the call " + std::to_string(callMs) + " ms)");
        return true;
    } catch (const std::exception& e) {
        LogLine("download of " + ForLog(archiveName) + " failed: " + ForLog(e.what()));
        return false;
    }
}

}  // namespace velt::update
