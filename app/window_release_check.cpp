#include "app/window_release_check.h"

#include <memory>

#include "app/ini_file.h"
#include "app/window_log.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "release/launcher_trust.h"
#include "update/update_error.h"

namespace velt::app {

void ApplyReleaseCheck(velt::update::LauncherData& window, const LauncherSettings& settings) {
    auto decision = std::make_shared<velt::release::FileListDecision>();
    if (!window.ServerList.fields.empty()) {
        velt::release::TrustSettings trust;
        trust.publicKeyHex = settings.publicKey;
        trust.allowUnsigned = settings.allowUnsigned;
        trust.lastRelease = settings.lastRelease;
        *decision = velt::release::DecideOnFileList(trust, window.ServerList.fields,
                                                    velt::platform::Now());
        if (!decision->logLine.empty()) LogWindowLine(decision->logLine);
        if (!decision->downloadsAllowed) window.rgd_Server_List.Clear();
        if (!decision->messageUtf8.empty())
            window.Messages.ShowMessage(velt::platform::Utf8ToCp949(decision->messageUtf8));
        if (decision->acceptedRelease && *decision->acceptedRelease > settings.lastRelease) {
            try {
                SaveLastRelease(*decision->acceptedRelease);
            } catch (const std::exception& e) {
                // The release is still good; only the guard against going back is not
                // moved on this time.
                LogWindowLine("release check: cannot remember the accepted release: " +
                              velt::platform::Cp949ToUtf8(e.what()));
            }
        }
    }
    window.VerifyInflated = [decision](const std::string& archiveName,
                                       const std::filesystem::path& inflated) {
        if (velt::release::InflatedFileMatches(*decision, archiveName, inflated)) return true;
        const std::string fileName = archiveName.size() > 4 ? archiveName.substr(0, archiveName.size() - 4)
                                                            : archiveName;
        throw velt::update::UpdateError(velt::platform::Utf8ToCp949(
            velt::release::MismatchMessageUtf8(velt::platform::Cp949ToUtf8(fileName))));
    };
}

}  // namespace velt::app
