/*
 * Test helpers. TempFolder creates an unused folder under the system's temporary folder and
 * deletes it with its contents when destroyed. TempDrive also points VELT_ROOT at that folder for
 * its lifetime. Write and MakeFolder build their paths with Utf8Path.
 */
#include "platform/temp_drive.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace velt::platform::testing {

std::filesystem::path Utf8Path(std::string_view utf8) {
    // Going through u8string makes path read the bytes as UTF-8, not in the narrow encoding.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

#ifdef _WIN32
void SetEnvironment(const char* name, const std::filesystem::path& value) {
    ::_wputenv_s(std::filesystem::path(name).wstring().c_str(), value.wstring().c_str());
}

// On Windows, setting a variable to an empty value removes it.
void UnsetEnvironment(const char* name) { ::_wputenv_s(std::filesystem::path(name).wstring().c_str(), L""); }
#else
void SetEnvironment(const char* name, const std::filesystem::path& value) { ::setenv(name, value.c_str(), 1); }

void UnsetEnvironment(const char* name) { ::unsetenv(name); }
#endif

TempFolder::TempFolder(std::string_view prefix) {
    // A name no other folder has: random, and counted within the process.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        name += "-" + std::to_string(random()) + "-" + std::to_string(counter++);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
        // create_directory returns false when the name already exists, so a clash tries a new
        // name; after 100 clashes the constructor throws.
        if (std::filesystem::create_directory(folder)) {
            path_ = folder;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder named after " + std::string(prefix));
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only files and folders a test made must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // owner_all is added, not set, so every entry becomes writable by its owner and remove_all
        // can delete it. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::Write(std::string_view relative, std::string_view content) const {
    const std::filesystem::path file = path_ / Utf8Path(relative);
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the content is flushed before the
    // path is returned.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    return file;
}

std::filesystem::path TempFolder::MakeFolder(std::string_view relative) const {
    const std::filesystem::path folder = path_ / Utf8Path(relative);
    std::filesystem::create_directories(folder);
    return folder;
}

// VELT_ROOT is set only after the base constructor made the folder, and it is removed before the
// base destructor deletes the folder.
TempDrive::TempDrive(std::string_view prefix) : TempFolder(prefix) { SetEnvironment("VELT_ROOT", path()); }

TempDrive::~TempDrive() { UnsetEnvironment("VELT_ROOT"); }

}  // namespace velt::platform::testing
