#include "release/launcher_trust.h"

#include "platform/winpath.h"
#include "release/sha256.h"

namespace velt::release {

namespace {

// Every refusal ends the same way: nothing is downloaded, the programs already
// installed are started as they are.
constexpr std::string_view kNothingDownloaded = " 프로그램을 내려받지 않습니다.";

FileListDecision Refuse(std::string reasonUtf8, std::string logLine) {
    FileListDecision decision;
    decision.messageUtf8 = std::move(reasonUtf8) + std::string(kNothingDownloaded);
    decision.logLine = std::move(logLine);
    return decision;
}

}  // namespace

FileListDecision DecideOnFileList(const TrustSettings& settings,
                                  const std::vector<std::string>& fields,
                                  const platform::DateTime& now) {
    if (settings.publicKeyHex.empty()) {
        if (!settings.allowUnsigned)
            return Refuse("배포 공개키가 설정되어 있지 않아",
                          "release check: no public_key set and allow_unsigned is not 1; "
                          "nothing is downloaded");
        FileListDecision decision;
        decision.downloadsAllowed = true;
        decision.unpromised = settings.unpromised;
        decision.logLine =
            "warning: no public_key set; allow_unsigned=1 installs an unsigned file list "
            "without checking where it came from";
        return decision;
    }
    auto key = PublicKey::FromHex(settings.publicKeyHex);
    if (!key)
        return Refuse("배포 공개키 설정이 올바르지 않아",
                      "release check: public_key is not 64 hexadecimal characters; nothing is "
                      "downloaded");

    const std::string_view payload = fields.empty() ? std::string_view() : fields[0];
    const std::string_view signature = fields.size() < 2 ? std::string_view() : fields[1];
    ListCheck check = CheckSignedList(payload, signature, *key, settings.lastRelease, now);
    switch (check.verdict) {
        case ListVerdict::kNoSignature:
            return Refuse("서버 파일 목록에 서명이 없어",
                          "release check: the file list carries no signature");
        case ListVerdict::kBadSignature:
            return Refuse("서버 파일 목록의 서명이 올바르지 않아",
                          "release check: the file list's signature does not verify");
        case ListVerdict::kMalformed:
            return Refuse("서명된 서버 파일 목록의 형식이 올바르지 않아",
                          "release check: the signed file list is malformed");
        case ListVerdict::kOlderRelease: {
            const std::string number = std::to_string(check.list->releaseNumber);
            const std::string last = std::to_string(settings.lastRelease);
            return Refuse("서버 파일 목록이 이전 배포본(배포번호 " + number +
                              ", 최근 배포번호 " + last + ")이어서",
                          "release check: release " + number +
                              " is older than the last accepted release " + last);
        }
        case ListVerdict::kExpired:
            return Refuse("서버 파일 목록의 유효기간(" + check.list->expiryText + ")이 지나",
                          "release check: the file list expired at " + check.list->expiryText);
        case ListVerdict::kAccepted:
            break;
    }
    FileListDecision decision;
    decision.downloadsAllowed = true;
    decision.signedList = true;
    decision.acceptedRelease = check.list->releaseNumber;
    decision.unpromised = settings.unpromised;
    for (const ReleaseEntry& entry : check.list->entries) {
        const std::string name = platform::UpperAscii(entry.archiveName);
        decision.expectedSha256[name] = entry.sha256Hex;
        decision.promises[name] = {entry.archiveSize, entry.fileSize, settings.unpromised};
    }
    decision.logLine = "release check: signed release " +
                       std::to_string(check.list->releaseNumber) + " accepted, valid until " +
                       check.list->expiryText;
    return decision;
}

ArchivePromise PromiseFor(const FileListDecision& decision, std::string_view archiveName) {
    auto it = decision.promises.find(platform::UpperAscii(archiveName));
    if (it != decision.promises.end()) return it->second;
    ArchivePromise promise;
    promise.unpromised = decision.unpromised;
    return promise;
}

bool InflatedContentMatches(const FileListDecision& decision, std::string_view archiveName,
                            std::string_view sha256Hex) {
    if (!decision.signedList) return decision.downloadsAllowed;
    auto it = decision.expectedSha256.find(platform::UpperAscii(archiveName));
    return it != decision.expectedSha256.end() && !sha256Hex.empty() && sha256Hex == it->second;
}

std::string ReleaseNotSavedMessageUtf8(uint64_t release) {
    return "확인한 배포번호 " + std::to_string(release) +
           "을(를) 저장하지 못했습니다. 다음 실행에서 이전 배포본을 막지 못할 수 있습니다.";
}

std::string MismatchMessageUtf8(std::string_view fileNameUtf8) {
    return std::string(fileNameUtf8) +
           " 파일의 내용이 서명된 배포 목록과 달라 설치하지 않았습니다. 기존 파일을 그대로 "
           "사용합니다.";
}

}  // namespace velt::release
