// Temporary folders for tests: a fresh host folder removed with everything in it when
// the object goes, and a temporary drive C: (the folder VELT_ROOT names while it lives).
#pragma once

#include <filesystem>
#include <string_view>

namespace velt::platform::testing {

class TempFolder {
public:
    // A new folder below the system's temporary folder, named after the prefix.
    explicit TempFolder(std::string_view prefix = "velt-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Creates a file below the folder (host spelling in UTF-8, "/" separated), folders made.
    std::filesystem::path Write(std::string_view relative, std::string_view content) const;
    std::filesystem::path MakeFolder(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

// A host path from UTF-8 text, on every system (Windows would read a narrow string in
// its ANSI code page).
std::filesystem::path Utf8Path(std::string_view utf8);

// Sets or removes an environment variable of this process.
void SetEnvironment(const char* name, const std::filesystem::path& value);
void UnsetEnvironment(const char* name);

// A temporary folder that stands for drive C: while the object lives: VELT_ROOT names
// it from construction until destruction.
class TempDrive : public TempFolder {
public:
    explicit TempDrive(std::string_view prefix = "velt-drive");
    ~TempDrive();
};

}  // namespace velt::platform::testing
