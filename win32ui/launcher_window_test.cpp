// The native window without a server: its layout against the layout table, the busy
// panel's geometry and playing clip, the grids following the update engine's data,
// and its picture.
#include "win32ui/launcher_window.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/test_controller_options.h"
#include "app/window_geometry.h"
#include "controls/busy_panel_geometry.h"
#include "platform/drive_root_fixture.h"
#include "win32ui/dib_canvas.h"
#include "win32ui/resource_ids.h"

namespace velt::win32ui {
namespace {

namespace layout = velt::app::window_geometry;
namespace busy = velt::controls::busy_panel;

// Converts UTF-8 to UTF-16 in two passes. The first call has a null buffer and returns the length
// needed in wide characters. The second fills a string of exactly that size. Because the input
// length is passed explicitly, no terminating null is counted or written. Empty input gives a size
// of 0 and an empty string.
std::wstring Utf8ToWide(std::string_view utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// Reads at most 255 characters plus the terminator, so longer text is cut off. The zeroed buffer
// makes a failed read come back as an empty string.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// Where a child sits in its parent's client area.
layout::Place PlaceIn(HWND child) {
    // GetWindowRect gives screen coordinates. Mapping the RECT's two corners from the desktop
    // (nullptr) to the parent turns them into the parent's client coordinates. For example, a
    // child at screen (500, 300) in a parent whose client origin is at screen (450, 250) comes out
    // at (50, 50). Width and height are unchanged by the mapping.
    RECT at;
    GetWindowRect(child, &at);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&at), 2);
    return {at.left, at.top, at.right - at.left, at.bottom - at.top};
}

// Lets the window's thread take the messages other threads send it (the clip's
// reports come from the thread that plays it) until `until` holds or a second passed.
template <typename Condition>
bool PumpUntil(Condition until) {
    // The elapsed time is a DWORD difference, so the one-second limit still holds when the tick
    // counter wraps.
    const DWORD start = GetTickCount();
    while (!until() && GetTickCount() - start < 1000) {
        MSG msg;
        // Each round drains every queued message and then sleeps 10 ms. The final call to until()
        // decides the result, so a condition that becomes true on the last round still counts as
        // met.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
    return until();
}

// Each test holds at most one window, in window_. MakeWindow replaces and destroys any earlier
// one, and TearDown destroys the last.
class NativeWindow : public velt::platform::DriveRootTest {
protected:
    // The options come from UseTestSurroundings, which is handed suiteCalls_, and are then marked
    // unattended. The returned reference is valid only until the next MakeWindow or
    // window_.reset().
    LauncherWindow& MakeWindow() {
        velt::app::WindowOptions options;
        velt::app::UseTestSurroundings(options, suiteCalls_);
        options.unattended = true;
        window_ = std::make_unique<LauncherWindow>(options);
        return *window_;
    }
    // The window is released before the base fixture's own teardown runs, so it is gone before the
    // drive root is torn down.
    void TearDown() override {
        window_.reset();
        DriveRootTest::TearDown();
    }
    std::vector<std::string> suiteCalls_;
    std::unique_ptr<LauncherWindow> window_;
};

// Walks every entry of the layout table. Each component must exist and have the table's parent. It
// must sit at the table's place in that parent's client area. Where the table gives text, the
// window must show that text converted from UTF-8.
TEST_F(NativeWindow, EveryComponentAtItsPlace) {
    LauncherWindow& w = MakeWindow();
    for (const layout::Component& c : layout::kComponents) {
        const std::string name(c.name);
        const HWND hwnd = w.Component(c.name);
        ASSERT_NE(hwnd, nullptr) << name;
        EXPECT_EQ(GetParent(hwnd), w.Component(c.parent)) << name;
        EXPECT_EQ(PlaceIn(hwnd), c.place) << name;
        if (!c.text.empty()) {
            EXPECT_EQ(TextOf(hwnd), Utf8ToWide(c.text)) << name;
        }
    }
}

TEST_F(NativeWindow, TheWindowItself) {
    LauncherWindow& w = MakeWindow();
    RECT client;
    GetClientRect(w.Handle(), &client);
    // The client area, not the outer window, must match the table's size exactly.
    EXPECT_EQ(client.right, layout::kClientWidth);
    EXPECT_EQ(client.bottom, layout::kClientHeight);
    const LONG style = GetWindowLongW(w.Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);  // no resizing
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_EQ(TextOf(w.Handle()), L"(3008.03.19 19:00) 접속 방법을 선택해 주세요");
    // The first radio button starts checked and the home directory edit starts disabled.
    EXPECT_EQ(SendMessageW(w.RadioButton1, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(w.edt_HomeDir));
    // The grids' three columns.
    const HWND grid = w.rgd_Compare->Handle();
    // Each of the grid's three columns is read back with LVM_GETCOLUMNW into a 64-character
    // buffer. Its width and title must match the table entries at the same index.
    for (int c = 0; c < 3; ++c) {
        wchar_t title[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(grid, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(column.cx, layout::kGridColumnWidths[c]);
        EXPECT_EQ(std::wstring(title), Utf8ToWide(layout::kGridTitles[c]));
    }
}

// The test writes the data the update engine owns and then forces a repaint. The window must show
// the CP949 caption as UTF-16 text and take the label text as it is. It must set the bar from the
// triple and hide the network panel.
TEST_F(NativeWindow, ShowingDataConvertsCp949AndFillsTheBar) {
    LauncherWindow& w = MakeWindow();
    w.Data().Caption = "\xC3\xD6\xBD\xC5";  // "최신" in CP949
    w.Data().Label1 = "[3/2 600/100] VeltLog.exe.zip";
    // The checks below expect 600 back as the bar's upper limit (PBM_GETRANGE with FALSE) and 100
    // as its position.
    w.Data().ProgressBar1 = {0, 600, 100};
    w.Data().Pnl_network_Visible = false;
    w.RepaintNow();
    EXPECT_EQ(TextOf(w.Handle()), L"최신");
    EXPECT_EQ(TextOf(w.Label1), L"[3/2 600/100] VeltLog.exe.zip");
    EXPECT_EQ(SendMessageW(w.ProgressBar1, PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(SendMessageW(w.ProgressBar1, PBM_GETRANGE, FALSE, 0), 600);
    EXPECT_FALSE(IsWindowVisible(w.Pnl_network));
}

// No repaint is requested here, yet the list view must already show all 40 rows appended to the
// engine's grid.
TEST_F(NativeWindow, GridsShowTheRowsAndFollowTheCurrentRow) {
    LauncherWindow& w = MakeWindow();
    velt::update::TRealGrid& grid = w.Data().rgd_Compare;
    for (int i = 0; i < 40; ++i) {
        grid.AppendRow(true, false, false);
        // Column 0 gets the CP949 prefix plus the row index, and column 1 gets 100 × i. Row 7
        // therefore reads back as the converted prefix followed by "7.zip", with a size of 700.
        grid.Cells(0, i).SetAsString("\xC6\xC4\xC0\xCF" + std::to_string(i) + ".zip");  // "파일"
        grid.Cells(1, i).SetAsString(std::to_string(100 * i));
    }
    EXPECT_EQ(w.rgd_Compare->ShownRows(), 40);
    wchar_t text[64] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 64;
    // Item 7, sub-item 0, is the first column of the eighth row.
    SendMessageW(w.rgd_Compare->Handle(), LVM_GETITEMTEXTW, 7, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(text), L"파일7.zip");

    // Selecting row 30 of 40 must scroll so that row 30 lies within TopRow to TopRow + VisibleRows
    // − 1. Selecting row 0 again must bring the list back to the top. Clearing the engine's grid
    // must empty the view.
    grid.SetRow(30);
    EXPECT_EQ(w.rgd_Compare->SelectedRow(), 30);
    EXPECT_LE(w.rgd_Compare->TopRow(), 30);
    EXPECT_GT(w.rgd_Compare->TopRow() + w.rgd_Compare->VisibleRows(), 30);
    grid.SetRow(0);
    EXPECT_EQ(w.rgd_Compare->SelectedRow(), 0);
    EXPECT_EQ(w.rgd_Compare->TopRow(), 0);
    grid.Clear();
    EXPECT_EQ(w.rgd_Compare->ShownRows(), 0);
}

// With no clip file present, the panel uses its built-in clip and starts hidden. Showing it
// reveals the panel and the animation, but the step bar stays hidden until SetMax.
TEST_F(NativeWindow, BusyPanelIsCentredAndPlaysTheBuiltInClip) {
    LauncherWindow& w = MakeWindow();
    BusyPanelWin32& panel = w.BusyPanel();
    EXPECT_FALSE(IsWindowVisible(panel.Panel()));
    EXPECT_FALSE(panel.PlaysClipFile());
    // The outer window rectangle, not the client area, is what PanelPlaceOn is given to compute
    // the panel's expected place.
    RECT outer;
    GetWindowRect(w.Handle(), &outer);
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(w.Handle(), SW_SHOWNA);
    panel.ShowBusy();
    EXPECT_TRUE(IsWindowVisible(panel.Panel()));
    EXPECT_TRUE(IsWindowVisible(panel.Animate()));
    EXPECT_FALSE(IsWindowVisible(panel.StepBar()));
    const auto expected = busy::PanelPlaceOn(outer.right - outer.left, outer.bottom - outer.top);
    EXPECT_EQ(PlaceIn(panel.Panel()), (layout::Place{expected.left, expected.top, busy::kWidth, busy::kHeight}));
    const auto clip = busy::kBuiltInClip;
    EXPECT_EQ(PlaceIn(panel.Animate()), (layout::Place{clip.left, clip.top, clip.width, clip.height}));
    // Playing is reported from the clip's own thread, so both the start and the stop are awaited
    // by pumping messages.
    EXPECT_TRUE(PumpUntil([&] { return panel.ClipPlaying(); }));
    panel.HideBusy();
    EXPECT_FALSE(IsWindowVisible(panel.Panel()));
    EXPECT_TRUE(PumpUntil([&] { return !panel.ClipPlaying(); }));
    // The step bar.
    panel.SetMax(10);
    EXPECT_TRUE(IsWindowVisible(panel.StepBar()));
    EXPECT_EQ(SendMessageW(panel.StepBar(), PBM_GETRANGE, FALSE, 0), 10);
    EXPECT_EQ(PlaceIn(panel.StepBar()),
              (layout::Place{busy::kStepBar.left, busy::kStepBar.top, busy::kStepBar.width, busy::kStepBar.height}));
}

// The built-in clip's bytes, as the program carries them.
std::string BuiltInClip() {
    // Looks up resource VELT_BUSY_CLIP of type "AVI" in the executable's own module. An empty
    // result means it was not found, and the test treats that as a failure. The pointer and size
    // are enough to copy the bytes out.
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VELT_BUSY_CLIP), L"AVI");
    if (!found) return {};
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return std::string(bytes, SizeofResource(nullptr, found));
}

// Each case writes the clip file and then builds a fresh window, which decides at construction
// whether to play the file. A playable clip plays at kClipAt in its own 160×16 size. Bytes that
// are not a playable clip fall back to the built-in clip at its table place. The animation must
// start in both cases.
TEST_F(NativeWindow, ClipFileOnDriveCIsPlayedWhenPlayable) {
    const std::string clip = BuiltInClip();
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* name;
        std::string bytes;
        bool playsFile;
    } cases[] = {
        {"a playable clip", clip, true},
        {"not a clip", "RIFF....AVI garbage", false},
    };
    for (const Case& c : cases) {
        MakeFile("Kelm/bin/ProgressBar.avi", c.bytes);
        LauncherWindow& w = MakeWindow();
        BusyPanelWin32& panel = w.BusyPanel();
        EXPECT_EQ(panel.PlaysClipFile(), c.playsFile) << c.name;
        const layout::Place at = PlaceIn(panel.Animate());
        if (c.playsFile) {
            // At (15, 36) in the clip's own size.
            EXPECT_EQ(at, (layout::Place{busy::kClipAt.left, busy::kClipAt.top, 160, 16})) << c.name;
        } else {
            EXPECT_EQ(at, (layout::Place{busy::kBuiltInClip.left, busy::kBuiltInClip.top, busy::kBuiltInClip.width,
                                         busy::kBuiltInClip.height}))
                << c.name;
        }
        ShowWindow(w.Handle(), SW_SHOWNA);
        panel.ShowBusy();
        EXPECT_TRUE(PumpUntil([&] { return panel.ClipPlaying(); })) << c.name;
        panel.HideBusy();
        // The case's window is destroyed before the file is overwritten for the next case.
        window_.reset();
    }
}

// The press is always at (40, 20). A release at the same point gives one click, and a release at x
// = 200, named outside, gives none. Either way the button must no longer be pressed after the
// release.
TEST_F(NativeWindow, ConnectButtonPressesAndClicksOnlyWhenReleasedOverIt) {
    LauncherWindow& w = MakeWindow();
    ShapeButtonWindow& button = *w.PBR_update;
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    const HWND b = button.Handle();
    struct Case {
        const char* name;
        LPARAM releasedAt;
        int clicks;
    } cases[] = {
        {"released over the button", MAKELPARAM(40, 20), 1},
        {"released outside", MAKELPARAM(200, 20), 0},
    };
    for (const Case& c : cases) {
        // The counter is reset so each case counts only its own clicks.
        clicks = 0;
        SendMessageW(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 20));
        EXPECT_TRUE(button.Pressed()) << c.name;
        SendMessageW(b, WM_LBUTTONUP, 0, c.releasedAt);
        EXPECT_FALSE(button.Pressed()) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

// The window is shown without activation and painted at once by UpdateWindow. Only then is the
// picture taken, and it must be the size of the client area.
TEST_F(NativeWindow, PictureShowsTheWindowAsLaidOut) {
    LauncherWindow& w = MakeWindow();
    ShowWindow(w.Handle(), SW_SHOWNA);
    UpdateWindow(w.Handle());
    const auto picture = w.Picture();
    ASSERT_EQ(picture->Width(), layout::kClientWidth);
    ASSERT_EQ(picture->Height(), layout::kClientHeight);
    // Panel2 is white; the connect button's frame and white face sit on the profile
    // panel, in its colour.
    EXPECT_EQ(picture->Pixel(300, 3), (velt::controls::Rgb{255, 255, 255}));
    const layout::Place panel = layout::PlaceOf("Pnl_network");
    const layout::Place button = layout::PlaceOf("PBR_update");
    // The button's table place is relative to the network panel, so adding the panel's origin
    // gives its client position. The top edge 10 pixels in is the frame, and 5 rows lower is the
    // face. The pixel at (panel.left + 2, panel.top + 138) is checked against the profile panel
    // colour.
    const int bx = panel.left + button.left, by = panel.top + button.top;
    EXPECT_EQ(picture->Pixel(bx + 10, by), (velt::controls::Rgb{201, 201, 201}));
    EXPECT_EQ(picture->Pixel(bx + 10, by + 5), (velt::controls::Rgb{255, 255, 255}));
    EXPECT_EQ(picture->Pixel(panel.left + 2, panel.top + 138), velt::controls::ColorToRgb(layout::kProfilePanelColor));
    // The grids' column titles on pale green.
    const layout::Place compare = layout::PlaceOf("rgd_Compare");
    // Five pixels in from the grid's corner lies on the column header.
    EXPECT_EQ(picture->Pixel(compare.left + 5, compare.top + 5), velt::controls::ColorToRgb(layout::kGridTitleColor));
}

}  // namespace
}  // namespace velt::win32ui
