#include "win32ui/busy_panel_win32.h"

#include <commctrl.h>

#include "controls/busy_panel_geometry.h"
#include "platform/codepage_win32.h"
#include "platform/winpath.h"
#include "win32ui/panel_window.h"
#include "win32ui/resource_ids.h"

namespace velt::win32ui {

namespace busy = velt::controls::busy_panel;

namespace {

constexpr char kClipFile[] = "C:\\Kelm\\bin\\ProgressBar.avi";

// The clip file's place on this machine (drive C: may be VELT_ROOT), or nothing.
std::wstring ClipFilePath() {
    try {
        return velt::platform::HostPath(kClipFile).wstring();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

BusyPanelWin32::BusyPanelWin32(HWND form) : form_(form) {
    if (!form_) return;
    panel_ = CreatePanel(form_, {0, 0, busy::kWidth, busy::kHeight}, velt::controls::clBtnFace, L"KmProgressBar");
    ShowWindow(panel_, SW_HIDE);
    Place();

    banner_ = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), L"PROGRESSBAR", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    image_ = CreateChild(panel_, L"STATIC", nullptr, SS_BITMAP, {0, 0, busy::kWidth, busy::kHeight}, 1, nullptr);
    SendMessageW(image_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner_));

    // The platform's defaults: the clip's own size, centred, transparent. A file the
    // control cannot open or play gives way to the built-in clip, without a word.
    animate_ = CreateWindowExW(0, ANIMATE_CLASSW, nullptr, WS_CHILD | ACS_TRANSPARENT | ACS_CENTER,
                               busy::kClipAt.left, busy::kClipAt.top, 0, 0, panel_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    const std::wstring file = ClipFilePath();
    clipFile_ = !file.empty() && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES &&
                SendMessageW(animate_, ACM_OPENW, 0, reinterpret_cast<LPARAM>(file.c_str())) != 0;
    if (clipFile_) {
        // Sized from the clip: the control takes the frame size as it opens a clip
        // without ACS_CENTER; with it, the frame size is read and applied here.
        DestroyWindow(animate_);
        animate_ = CreateWindowExW(0, ANIMATE_CLASSW, nullptr, WS_CHILD | ACS_TRANSPARENT, busy::kClipAt.left,
                                   busy::kClipAt.top, 0, 0, panel_, nullptr, GetModuleHandleW(nullptr), nullptr);
        clipFile_ = SendMessageW(animate_, ACM_OPENW, 0, reinterpret_cast<LPARAM>(file.c_str())) != 0;
    }
    if (!clipFile_) {
        SendMessageW(animate_, ACM_OPENW, 0, 0);
        const auto& at = busy::kBuiltInClip;
        SetWindowPos(animate_, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(animate_, ACM_OPENW, reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr)),
                     reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(VELT_BUSY_CLIP)));
    }

    const auto& bar = busy::kStepBar;
    stepBar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, bar.left, bar.top, bar.width, bar.height,
                               panel_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(stepBar_, PBM_SETRANGE32, 0, 100);
    SendMessageW(stepBar_, PBM_SETSTEP, 1, 0);
    // The clip, the bar and the picture stack: the picture at the bottom.
    SetWindowPos(image_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BusyPanelWin32::~BusyPanelWin32() {
    if (panel_ && IsWindow(panel_)) DestroyWindow(panel_);
    if (banner_) DeleteObject(banner_);
}

void BusyPanelWin32::Place() {
    RECT outer;
    GetWindowRect(form_, &outer);
    const auto at = busy::PanelPlaceOn(outer.right - outer.left, outer.bottom - outer.top);
    SetWindowPos(panel_, HWND_TOP, at.left, at.top, at.width, at.height, SWP_NOACTIVATE);
}

void BusyPanelWin32::SetMax(int max) {
    type_ = ProgressType::Step;
    if (stepBar_) {
        SendMessageW(stepBar_, PBM_SETRANGE32, 0, max > 0 ? max : 1);
        SendMessageW(stepBar_, PBM_SETPOS, 0, 0);
    }
    ShowBusy();
}

void BusyPanelWin32::NoteClip(WORD notification) {
    if (notification == ACN_START) playing_ = true;
    if (notification == ACN_STOP) playing_ = false;
}

void BusyPanelWin32::ShowBusy() {
    if (!panel_) return;
    Place();
    ShowWindow(panel_, SW_SHOWNA);
    if (type_ == ProgressType::Animation) {
        ShowWindow(animate_, SW_SHOWNA);
        // Played on the control's own thread: it goes on while this thread waits.
        SendMessageW(animate_, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
    } else {
        ShowWindow(stepBar_, SW_SHOWNA);
    }
    // On screen before the call begins.
    RedrawWindow(panel_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BusyPanelWin32::HideBusy() {
    if (!panel_) return;
    if (type_ == ProgressType::Animation) {
        SendMessageW(animate_, ACM_STOP, 0, 0);
        ShowWindow(animate_, SW_HIDE);
    } else {
        ShowWindow(stepBar_, SW_HIDE);
    }
    ShowWindow(panel_, SW_HIDE);
}

}  // namespace velt::win32ui
