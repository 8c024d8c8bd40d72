/*
 * Turns the release trust decision into launcher-data hooks. It decides on the raw reply fields
 * that LoadServerFileList kept. On refusal it empties the server grid and makes the inflate check
 * refuse every file. Otherwise it reads the list into rgd_Server_List and sets BoundsOf, plus
 * VerifyInflated for a signed list. The decision lives in a shared_ptr, so the hooks that capture
 * it stay usable after this call returns.
 */
#include "update/release_guard.h"

#include <memory>

#include "platform/codepage.h"
#include "release/archive_name.h"
#include "update/server_list.h"
#include "update/update_log.h"

namespace velt::update {

release::FileListDecision GuardServerFileList(LauncherData& window,
                                              const release::TrustSettings& settings,
                                              const platform::DateTime& now) {
    if (window.ServerList.fields.empty()) {
        // The file-list call failed and has said so; the list is empty already.
        window.rgd_Server_List.Clear();
        // A check that always answers false leaves the installed file as it was for any archive
        // that still reaches installation.
        window.VerifyInflated = [](const std::string&, std::string_view) { return false; };
        window.BoundsOf = nullptr;
        LogLine("release check: no file list to check");
        // A default-constructed decision is returned.
        return {};
    }

    // The decision is const and shared: BoundsOf and VerifyInflated read this one copy.
    auto decision = std::make_shared<const release::FileListDecision>(
        release::DecideOnFileList(settings, window.ServerList.fields, now));
    LogLine(decision->logLine);
    if (!decision->downloadsAllowed) {
        window.rgd_Server_List.Clear();
        window.VerifyInflated = [](const std::string&, std::string_view) { return false; };
        window.BoundsOf = nullptr;
        // Decision messages are UTF-8; window texts are CP949.
        window.Messages.ShowMessage(platform::Utf8ToCp949(decision->messageUtf8));
        return *decision;
    }
    // The size promise is taken as it is. The inflate limit is the promised file size when there
    // is one, otherwise the general byte and ratio limits for unpromised content.
    window.BoundsOf = [decision](const std::string& archiveName) {
        const release::ArchivePromise promise = release::PromiseFor(*decision, archiveName);
        ArchiveBounds bounds;
        bounds.archiveSize = promise.archiveSize;
        if (promise.fileSize) {
            bounds.inflate.maxBytes = *promise.fileSize;
        } else {
            bounds.inflate.maxBytes = promise.unpromised.maxBytes;
            bounds.inflate.maxRatio = promise.unpromised.maxRatio;
        }
        return bounds;
    };
    // Only now is anything of the list read: a signed list whose signature verified
    // as it is, an unsigned one within what a file list may hold.
    ListServerArchives(window, decision->signedList ? nullptr : &kUnsignedFileListLimits);
    if (!decision->signedList) {
        // An unsigned list has no content digests, so the inflate result alone decides.
        window.VerifyInflated = nullptr;
        return *decision;
    }
    // The hook keeps a reference to window.Messages, so it must not run after that sink is gone.
    window.VerifyInflated = [&messages = window.Messages, decision](const std::string& archiveName,
                                                                   std::string_view sha256Hex) {
        if (release::InflatedContentMatches(*decision, archiveName, sha256Hex)) return true;
        // The archive name stands in when no file name can be derived from it.
        const std::string fileName = release::FileNameOfArchive(archiveName).value_or(archiveName);
        LogLine("release check: " + ForLog(fileName) +
                " does not match the signed file list; the installed file stays");
        messages.ShowMessage(
            platform::Utf8ToCp949(release::MismatchMessageUtf8(platform::Cp949ToUtf8(fileName))));
        return false;
    };
    return *decision;
}

}  // namespace velt::update
