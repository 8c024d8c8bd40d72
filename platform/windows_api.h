// <windows.h> for the platform layer and its tests, without the macros that would
// rename this layer's own functions (SetCurrentDirectory is SetCurrentDirectoryW there).
// Include this instead of <windows.h>. Windows only.
#pragma once

#include <windows.h>

#undef SetCurrentDirectory
