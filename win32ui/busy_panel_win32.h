// The busy indicator panel on the Windows API: a borderless 200 × 64 panel centred on
// the window's outer size, showing the "PROGRESSBAR" bitmap of the program's resources
// with the animation control (SysAnimate32) playing on a thread of its own, or a step
// bar. The clip is "C:\Kelm\bin\ProgressBar.avi" when it is present and the control
// can play it, else the program's own searching clip, built in as a resource. It
// starts hidden. Windows only.
#pragma once

#include <windows.h>

#include "service/ui_hooks.h"

namespace velt::win32ui {

enum class ProgressType { Animation, Step };

class BusyPanelWin32 : public velt::service::BusyIndicator {
public:
    // A child of the top-level window `form` (none: the panel never shows).
    explicit BusyPanelWin32(HWND form);
    ~BusyPanelWin32() override;
    BusyPanelWin32(const BusyPanelWin32&) = delete;
    BusyPanelWin32& operator=(const BusyPanelWin32&) = delete;

    ProgressType Type() const { return type_; }
    void SetType(ProgressType type) { type_ = type; }
    // Switches to the step bar at position 0 of max and shows the panel.
    void SetMax(int max);

    void ShowBusy() override;
    void HideBusy() override;

    HWND Panel() const { return panel_; }
    HWND Image() const { return image_; }
    HWND Animate() const { return animate_; }
    HWND StepBar() const { return stepBar_; }
    // True when the clip is the file on drive C:, false when the built-in one.
    bool PlaysClipFile() const { return clipFile_; }
    // True from the control's report that the clip started until its report that it
    // stopped; NoteClip takes the reports (ACN_START, ACN_STOP) its window is sent.
    bool ClipPlaying() const { return playing_; }
    void NoteClip(WORD notification);

private:
    void Place();

    HWND form_ = nullptr;
    HWND panel_ = nullptr;
    HWND image_ = nullptr;
    HWND animate_ = nullptr;
    HWND stepBar_ = nullptr;
    HBITMAP banner_ = nullptr;
    ProgressType type_ = ProgressType::Animation;
    bool clipFile_ = false;
    bool playing_ = false;
};

// The indicator as a service component drives it: every call with the animation.
class ServiceBusyWin32 : public velt::service::BusyIndicator {
public:
    explicit ServiceBusyWin32(BusyPanelWin32& panel) : panel_(panel) {}
    void ShowBusy() override {
        panel_.SetType(ProgressType::Animation);
        panel_.ShowBusy();
    }
    void HideBusy() override { panel_.HideBusy(); }

private:
    BusyPanelWin32& panel_;
};

}  // namespace velt::win32ui
