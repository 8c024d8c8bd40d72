// ReadIniString and WriteIniString: one value of an INI settings file on drive C:.
// The file is opened for each call; nothing is cached between calls.
//
// Which file: a name without a folder part ("ux.ini") lies in the install folder
// "C:\Kelm\bin\au"; any other name is used as it is, a relative one relative to the
// current directory. The folder part is everything up to the last "\" or ":".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velt::app {

// The settings value cannot be written; the text is "Unable to write to " and the
// file's full path (CP949; a relative name completed with the current directory).
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a settings file's text is encoded. Files are CP949, as the suite writes them; a
// file that is valid UTF-8 and holds non-ASCII text was written by another editor and
// is read as UTF-8 (its names and values are given to the program in CP949), and a
// value written into it is written in UTF-8. Each file's encoding is logged once.
enum class IniEncoding { kAscii, kCp949, kUtf8 };
IniEncoding IniEncodingOf(std::string_view content);

// The Windows-form path that the two functions use for the file name.
std::string IniFullPath(std::string_view fileName);

// The value under the key, trimmed of blanks, or the default when the file, the
// section or the key is missing (or the path cannot be mapped).
std::string ReadIniString(std::string_view fileName, std::string_view section,
                          std::string_view key, std::string_view defaultValue);

// Stores the value under the key, adding the key, the section and the file as needed;
// every other line keeps its bytes. The change is on disk when the call returns.
// Throws IniWriteError. A section, key or value that would break the line structure
// (a line end or NUL anywhere, "=" or a leading "[" in the key, "]" in the section)
// is refused with std::invalid_argument before the file is touched.
void WriteIniString(std::string_view fileName, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace velt::app
