// Code page 949 at the Windows API: the program keeps CP949 byte strings inside and
// hands the wide-character APIs UTF-16, converted with code page 949 itself, so Korean
// names work whatever the system's ANSI code page is. Windows only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velt::platform {

// Nothing when the bytes are not valid CP949 text.
std::optional<std::wstring> Cp949ToWide(std::string_view cp949);

// Nothing when a character has no CP949 form.
std::optional<std::string> WideToCp949(std::wstring_view wide);

// For texts a person reads (error messages): what cannot be converted becomes '?'.
std::string WideToCp949Lossy(std::wstring_view wide);

}  // namespace velt::platform
