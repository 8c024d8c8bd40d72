// The resources built into VeltControl.exe (veltcontrol.rc), by number.
#pragma once

// The window's icon.
#define VELT_ICON 1
// The busy panel's built-in searching clip, an AVI resource.
#define VELT_BUSY_CLIP 101
// The busy panel's banner is the bitmap resource named "PROGRESSBAR".
