/*
 * Copies the launcher settings into trust settings and lets GuardServerFileList judge the server's
 * file list at the current time. A release newer than the stored one is then saved; a failed save
 * is logged and shown, and the exception goes no further.
 */
#include "app/window_release_check.h"

#include "app/ini_file.h"
#include "app/window_log.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "release/launcher_trust.h"
#include "update/release_guard.h"

namespace velt::app {

void ApplyReleaseCheck(velt::update::LauncherData& window, const LauncherSettings& settings) {
    velt::release::TrustSettings trust;
    trust.publicKeyHex = settings.publicKey;
    trust.allowUnsigned = settings.allowUnsigned;
    trust.lastRelease = settings.lastRelease;
    trust.unpromised.maxRatio = settings.maxInflateRatio;
    // Megabytes to bytes: shifting by 20 multiplies by 1048576, so 64 becomes 67108864.
    trust.unpromised.maxBytes = settings.maxInflatedMb << 20;
    const velt::release::FileListDecision decision =
        velt::update::GuardServerFileList(window, trust, velt::platform::Now());
    // Only a strictly newer release is saved, so an equal, older or absent one writes nothing.
    if (decision.acceptedRelease && *decision.acceptedRelease > settings.lastRelease) {
        try {
            SaveLastRelease(*decision.acceptedRelease);
        } catch (const std::exception& e) {
            // The release is still good, but the guard against going back has not
            // moved: a problem the administrator must see (the run ends with status 3).
            LogWindowLine("release check: cannot remember the accepted release: " +
                          velt::platform::Cp949ToUtf8(e.what()));
            // The box text is the CP949 release message, then a carriage return, which starts a
            // new line in the box, then the exception text.
            window.Messages.ShowMessage(
                velt::platform::Utf8ToCp949(
                    velt::release::ReleaseNotSavedMessageUtf8(*decision.acceptedRelease)) +
                "\r" + e.what());
        }
    }
}

}  // namespace velt::app
