// Files through the wide-character Windows API. The permission bits are those a
// Windows file can have: read always, write unless it has the read-only attribute.
// A new file whose name starts with "." gets the hidden attribute, so that the
// directory search passes it over as it passes over such names on Linux.
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

#include "platform/handle_win32.h"
#include "platform/system_error_win32.h"

namespace velt::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::int64_t kEpochTicks = 116444736000000000LL;  // 1601 to 1970 in 100 ns

bool HiddenName(const std::filesystem::path& path) {
    const std::wstring name = path.filename().wstring();
    return !name.empty() && name.front() == L'.';
}

FileStatus FromInformation(const BY_HANDLE_FILE_INFORMATION& info) {
    FileStatus status;
    const bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    status.folder = !link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    status.regular = !link && !status.folder;
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.permissions = 0444 | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0 : 0222);
    if (status.folder) status.permissions |= 0111;
    const std::int64_t ticks = static_cast<std::int64_t>(
        (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
    status.modifiedNs = (ticks - kEpochTicks) * 100;
    return status;
}

std::error_code StatusOfHandle(HANDLE handle, FileStatus& status) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return LastWindowsError();
    status = FromInformation(info);
    return {};
}

std::error_code StatusOfPath(const std::filesystem::path& path, DWORD flags, FileStatus& status) {
    // Backup semantics open folders too; no access right is needed to read attributes.
    const UniqueFd fd = HoldHandle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
    if (!fd) return LastWindowsError();
    return StatusOfHandle(HandleOf(fd), status);
}

}  // namespace

std::error_code StatusOf(const std::filesystem::path& path, FileStatus& status) {
    return StatusOfPath(path, 0, status);
}

std::error_code LinkStatusOf(const std::filesystem::path& path, FileStatus& status) {
    return StatusOfPath(path, FILE_FLAG_OPEN_REPARSE_POINT, status);
}

File File::OpenForReading(const std::filesystem::path& path, std::error_code& error, bool followLinks) {
    File file;
    // Others may read, write, rename and remove meanwhile, as on Linux: a reader never
    // holds up the replacing of the file it reads.
    file.fd_ = HoldHandle(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                        nullptr));
    if (!file.IsOpen()) {
        error = LastWindowsError();
        return file;
    }
    error.clear();
    if (!followLinks) {
        FileStatus status;
        if (!file.Status(status) && !status.regular && !status.folder) {
            file = File();
            error = {ELOOP, std::generic_category()};
        }
    }
    return file;
}

File File::CreateNew(const std::filesystem::path& path, unsigned mode, std::error_code& error) {
    File file;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (HiddenName(path)) attributes = FILE_ATTRIBUTE_HIDDEN;
    if ((mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // CREATE_NEW never opens a name that exists, a link included.
    file.fd_ = HoldHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, attributes, nullptr));
    error = file.IsOpen() ? std::error_code() : LastWindowsError();
    return file;
}

std::size_t File::Read(char* buffer, std::size_t size, std::error_code& error) {
    error.clear();
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(HandleOf(fd_), buffer, ask, &got, nullptr)) {
        error = LastWindowsError();
        return 0;
    }
    return got;
}

std::error_code File::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(HandleOf(fd_), bytes.data(), ask, &written, nullptr)) return LastWindowsError();
        if (written == 0) return {ENOSPC, std::generic_category()};
        bytes.remove_prefix(written);
    }
    return {};
}

std::error_code File::Status(FileStatus& status) const { return StatusOfHandle(HandleOf(fd_), status); }

std::error_code File::SetPermissions(unsigned permissions) {
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(HandleOf(fd_), FileBasicInfo, &basic, sizeof basic))
        return LastWindowsError();
    DWORD attributes = basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if ((permissions & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == basic.FileAttributes) return {};
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (!::SetFileInformationByHandle(HandleOf(fd_), FileBasicInfo, &basic, sizeof basic))
        return LastWindowsError();
    return {};
}

std::error_code File::Sync() {
    if (!::FlushFileBuffers(HandleOf(fd_))) return LastWindowsError();
    return {};
}

// Windows has no call that starts writing back without waiting for it.
void File::StartWriteback() noexcept {}

std::error_code File::Close() {
    if (!fd_.IsOpen()) return {EBADF, std::generic_category()};
    if (!fd_.Close()) return LastWindowsError();
    return {};
}

// A folder's entries cannot be flushed on their own on Windows: RenameFile asks the
// rename itself to be written through.
void SyncFolder(const std::filesystem::path&) {}

std::error_code RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replaceExisting) {
    // The file takes the hidden attribute its new name calls for.
    const DWORD fromAttributes = ::GetFileAttributesW(from.c_str());
    if (fromAttributes != INVALID_FILE_ATTRIBUTES && !HiddenName(to) && (fromAttributes & FILE_ATTRIBUTE_HIDDEN)) {
        const DWORD shown = fromAttributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
        ::SetFileAttributesW(from.c_str(), shown == 0 ? FILE_ATTRIBUTE_NORMAL : shown);
    }
    // Windows refuses to replace a read-only file; Linux replaces it, as the folder
    // allows. The target's attribute is put back if the rename fails.
    const DWORD toAttributes = replaceExisting ? ::GetFileAttributesW(to.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool clearReadOnly = toAttributes != INVALID_FILE_ATTRIBUTES && (toAttributes & FILE_ATTRIBUTE_READONLY) &&
                               !(toAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (clearReadOnly) {
        const DWORD writable = toAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        ::SetFileAttributesW(to.c_str(), writable == 0 ? FILE_ATTRIBUTE_NORMAL : writable);
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return {};
    const std::error_code error = LastWindowsError();
    if (clearReadOnly) ::SetFileAttributesW(to.c_str(), toAttributes);
    return error;
}

void RemoveFile(const std::filesystem::path& path) noexcept { ::DeleteFileW(path.c_str()); }

std::error_code CreateUniqueFolder(const std::filesystem::path& parent, std::string_view prefix,
                                   std::filesystem::path& created) {
    // The folder inherits its parent's access list: on Windows a user's own folders
    // are already closed to other users.
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        for (int i = 0; i < 6; ++i) name.push_back(kAlphabet[pick(generator)]);
        const std::filesystem::path candidate = parent / name;
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            created = candidate;
            return {};
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return LastWindowsError();
    }
    return {EEXIST, std::generic_category()};
}

void WriteToStandardError(std::string_view text) {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
        if (!::WriteFile(error, text.data(), ask, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace velt::platform
