// Windows-form paths ("C:\Kelm\bin\au\tmax.env") on a host folder that stands for
// drive C:. Every component is matched against the existing entries without regard
// to ASCII letter case, so "C:\KELM\BIN\AU" and "C:\Kelm\bin\au" name one folder and
// a file created as "Tmax.env" reuses an existing "tmax.env". Windows-form texts are
// CP949 byte strings; host names are their UTF-8 form.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velt::platform {

// A path that cannot be mapped: another drive, a climb above the drive root, a
// component the code page cannot carry. The text names the path.
class PathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host folder that stands for drive C: ($VELT_ROOT, else DRIVE_C of
// /etc/velt/veltcontrol.conf, else $XDG_DATA_HOME/velt/C, else ~/.local/share/velt/C).
// Created when missing, except the machine-wide one, which the administrator lays out.
std::filesystem::path DriveRoot();

// A relative $VELT_ROOT is resolved once, against the current directory at start:
// the environment then holds the absolute folder, so that the drive stays where it
// was when the program changes its current directory (and programs it starts
// inherit the same drive). Call before any thread starts; an absolute or unset
// $VELT_ROOT is left as it is.
void FixDriveRootOnce();

// Makes the folder drive C: for this process and the programs it starts, as VELT_ROOT
// does (an administrator's command laying out a drive elsewhere). Call before any
// thread starts.
void SetDriveRoot(const std::filesystem::path& folder);

// ASCII letters upper-cased, every other byte kept (CP949 lead and trail bytes too).
std::string UpperAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);

// Maps a Windows-form path to the host path. Absolute ("C:\..." or "\...") or relative
// to the current directory; "\" and "/" both separate; "." and ".." are resolved
// lexically and may not climb above the root. Existing components are matched
// case-blind; the rest keep the spelling given. Throws PathError.
std::filesystem::path HostPath(std::string_view windowsPath);

// The absolute Windows form of a path, "." and ".." resolved, "\" as separator, the
// spelling kept as given ("C:\KELM\BIN\AU"). Throws PathError as HostPath does.
std::string FullWindowsPath(std::string_view windowsPath);

// The current directory in Windows form ("C:\KELM\BIN\AU", as it was set). Starts
// as "C:\" unless set.
std::string CurrentDirectory();

// Makes the folder the current directory, in Windows form and as the process's
// real one. Throws PathError when it cannot be mapped or does not exist.
void SetCurrentDirectory(std::string_view windowsPath);

}  // namespace velt::platform
