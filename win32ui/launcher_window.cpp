/*
 * Builds the launcher's top-level window from the layout table and serves as the controller's view
 * on the Windows API. The constructor registers the class once and creates the hidden window,
 * whose WM_NCCREATE stores this in GWLP_USERDATA so Proc can route messages to OnMessage. It then
 * creates the busy panels, the controller and the child controls, restacks them, and runs ShowData
 * and FormCreate. While WaitFor runs a call on a worker thread, waiting_ holds back timer ticks,
 * radio choices and the connect button, but not closing. Controller texts pass through WideText
 * before any control gets them.
 */
#include "win32ui/launcher_window.h"

#include <commctrl.h>

#include <exception>
#include <thread>

#include "app/window_geometry.h"
#include "app/window_log.h"
#include "app/window_progress.h"
#include "platform/codepage_win32.h"
#include "win32ui/dib_canvas.h"
#include "win32ui/gdi_fonts.h"
#include "win32ui/panel_window.h"
#include "win32ui/resource_ids.h"
#include "win32ui/window_picture.h"

namespace velt::win32ui {

namespace layout = velt::app::window_geometry;
using namespace velt::controls;

namespace {

constexpr wchar_t kWindowClass[] = L"TVeltControlF1";
// Timer1 ticks every 100 ms while SetTimer(true) has armed it.
constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Milliseconds = 100;
// No thick frame and no maximise box keep the window at its designed size; WS_CLIPCHILDREN keeps
// the background erase from painting over the children.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Two passes: the first call with a null buffer returns the count of UTF-16 units, and the second
// fills a string of exactly that size; empty input yields size 0 and an empty string.
std::wstring Utf8Text(std::string_view utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// The layout table's texts are UTF-8, unlike the controller's CP949 data.
std::wstring TableText(std::string_view name) { return Utf8Text(layout::TextOf(name)); }

// The same two-pass conversion in reverse, for log lines.
std::string Utf8(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

void Log(const std::string& utf8) { velt::app::LogWindowLine("window: " + utf8); }

void RegisterWindowClass(WNDPROC proc) {
    // The static lambda registers the class only on the first construction; later windows reuse
    // it, and the flag exists only to run the lambda once.
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(VELT_ICON));
        wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(VELT_ICON), IMAGE_ICON, 16, 16, 0));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush(ToColorRef(clWindow));
        wc.lpszClassName = kWindowClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

}  // namespace

// Example: bytes 0x41 0xFF that fail as CP949 become L"A?". Then "a\rb" becomes "a\r\nb", "a\r\n"
// stays as it is, and a trailing "\r" gains "\n".
std::wstring WideText(const std::string& cp949) {
    std::wstring text = velt::platform::Cp949ToWide(cp949).value_or(std::wstring());
    // The byte-wise fallback runs only when non-empty input converted to nothing; ASCII bytes are
    // kept and every other byte becomes '?'.
    if (text.empty() && !cp949.empty()) {
        // Not CP949 as a whole: what converts, character by character.
        for (unsigned char byte : cp949) text += static_cast<wchar_t>(byte < 0x80 ? byte : L'?');
    }
    std::wstring lines;
    for (size_t i = 0; i < text.size(); ++i) {
        lines += text[i];
        if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n')) lines += L'\n';
    }
    return lines;
}

LauncherWindow::LauncherWindow(velt::app::WindowOptions options) : snapshotPath_(options.snapshotPath) {
    // Registers the list view, progress bar, animation and standard classes that the grids,
    // ProgressBar1, the busy clips, buttons and edit need.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_ANIMATE_CLASS |
                                                       ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(Proc);
    // One pixel size for both fonts: bold for the window and its controls, regular for the grids;
    // both are deleted in the destructor.
    windowFont_ = CreateGulimCheFont(layout::kFontPixels, true);
    gridFont_ = CreateGulimCheFont(layout::kFontPixels, false);

    // A fixed border, minimise but no maximise; the client area as designed.
    RECT frame{0, 0, layout::kClientWidth, layout::kClientHeight};
    // Grows the designed client rectangle to the outer size for this style with no menu, so the
    // client area comes out exactly kClientWidth by kClientHeight.
    AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
    // Passing this as lpCreateParams lets Proc bind the object on WM_NCCREATE; without WS_VISIBLE
    // the window stays hidden until Show.
    hwnd_ = CreateWindowExW(0, kWindowClass, L"", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);

    // The service components come after the visual ones in the form, and each puts its
    // busy panel on the window; only KmService1 ever calls. The panels stay on top.
    busyPanelSpare_ = std::make_unique<BusyPanelWin32>(hwnd_);
    busyPanel1_ = std::make_unique<BusyPanelWin32>(hwnd_);
    busySpare_ = std::make_unique<ServiceBusyWin32>(*busyPanelSpare_);
    busy1_ = std::make_unique<ServiceBusyWin32>(*busyPanel1_);
    // The controller must exist before CreateComponents, which reads the grids and texts through
    // Data(), that is, controller_->Data().
    controller_ = std::make_unique<velt::app::LauncherController>(
        *this, busy1_.get(), busySpare_.get(), static_cast<velt::app::ControllerOptions&&>(std::move(options)));
    CreateComponents();
    // Created later, lying above: the profile panel over the grids, as in the form.
    // (A new child window starts at the bottom of its siblings' stack.)
    for (const layout::Component& c : layout::kComponents)
        if (c.parent == layout::kWindowName)
            SetWindowPos(Component(c.name), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Raised last, so the busy panels lie above every component.
    for (BusyPanelWin32* panel : {busyPanelSpare_.get(), busyPanel1_.get()})
        SetWindowPos(panel->Panel(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowData();
    controller_->FormCreate();
}

// Order matters: views and the button go while the window exists, then the window, then the
// controller whose data the grids live in, then the fonts the controls used.
LauncherWindow::~LauncherWindow() {
    // The grid views hold on to the grids in the controller's data.
    rgd_Local.reset();
    rgd_Server_List.reset();
    rgd_Compare.reset();
    PBR_update.reset();
    if (hwnd_ && IsWindow(hwnd_)) {
        // Clearing the user data first makes Proc hand messages sent during DestroyWindow to
        // DefWindowProcW, so WM_DESTROY posts no quit here.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    controller_.reset();
    DeleteObject(windowFont_);
    DeleteObject(gridFont_);
}

// Parents come before their children (Panel3 before its two grids, Pnl_network before GroupBox2
// and its buttons), because parentOf looks up parent handles that must already exist.
void LauncherWindow::CreateComponents() {
    const HFONT font = windowFont_;
    auto parentOf = [this](std::string_view name) { return Component(layout::ComponentNamed(name).parent); };

    rgd_Compare = std::make_unique<FileGridListView>(Data().rgd_Compare, hwnd_, layout::PlaceOf("rgd_Compare"), gridFont_);
    Panel3 = CreatePanel(hwnd_, layout::PlaceOf("Panel3"), clWhite, L"Panel3");
    rgd_Local = std::make_unique<FileGridListView>(Data().rgd_Local, Panel3, layout::PlaceOf("rgd_Local"), gridFont_);
    rgd_Server_List =
        std::make_unique<FileGridListView>(Data().rgd_Server_List, Panel3, layout::PlaceOf("rgd_Server_List"), gridFont_);
    Panel2 = CreatePanel(hwnd_, layout::PlaceOf("Panel2"), clWhite, L"Panel2");

    auto label = [&](std::string_view name, TColor color) {
        return CreateLabel(parentOf(name), TableText(name).c_str(), layout::PlaceOf(name), font, color);
    };
    Label1 = label("Label1", layout::kLabel1Color);
    Label2 = label("Label2", clWindowText);
    Lbl_network = label("Lbl_network", layout::kLblNetworkColor);
    Label3 = label("Label3", layout::kLabel3Color);
    ProgressBar1 = CreateChild(Panel2, PROGRESS_CLASSW, nullptr, 0, layout::PlaceOf("ProgressBar1"), 0, nullptr);
    edt_HomeDir = CreateChild(Panel2, L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | ES_READONLY | WS_DISABLED,
                              layout::PlaceOf("edt_HomeDir"), 0, font);

    Pnl_network = CreatePanel(hwnd_, layout::PlaceOf("Pnl_network"), layout::kProfilePanelColor, L"Pnl_network");
    ShapeButtonLook look;
    look.shape = TShapeType::stRoundRect;
    look.brush = {RgbColor(247, 247, 247), TBrushStyle::bsSolid};
    look.pen = {RgbColor(201, 201, 201), TPenStyle::psSolid, 1};  // KeepFrame: always drawn
    look.gradientStyle = TGradientStyle::gsEzButton;
    look.gradientColor1 = clWhite;
    look.gradientColor2 = clSilver;
    look.alignment = TAlignment::taCenter;
    look.textLayout = TTextLayout::tlCenter;
    look.fontColor = clBlack;
    PBR_update = std::make_unique<ShapeButtonWindow>(Pnl_network, layout::PlaceOf("PBR_update"), look,
                                                     ShapeButtonContent{TableText("PBR_update"), font, nullptr},
                                                     layout::kProfilePanelColor);
    PBR_update->OnClick = [this] { PBR_updateClick(); };

    // The group box holds the radio buttons: a panel of the profile panel's colour
    // with the framed caption drawn beneath them.
    GroupBox2 = CreatePanel(Pnl_network, layout::PlaceOf("GroupBox2"), layout::kProfilePanelColor,
                            TableText("GroupBox2").c_str());
    const layout::Place box = layout::PlaceOf("GroupBox2");
    // The real group box control fills the panel from its origin and draws the framed caption; it
    // is created before the radios so it lies beneath them.
    CreateChild(GroupBox2, L"BUTTON", TableText("GroupBox2").c_str(), BS_GROUPBOX, {0, 0, box.width, box.height}, 0,
                font);
    // WS_GROUP on the first radio starts the group, so the three auto radio buttons check each
    // other out and arrow keys move among them; their control IDs follow their names.
    RadioButton2 = CreateChild(GroupBox2, L"BUTTON", TableText("RadioButton2").c_str(),
                               BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, layout::PlaceOf("RadioButton2"), 2, font);
    RadioButton3 = CreateChild(GroupBox2, L"BUTTON", TableText("RadioButton3").c_str(), BS_AUTORADIOBUTTON,
                               layout::PlaceOf("RadioButton3"), 3, font);
    RadioButton1 = CreateChild(GroupBox2, L"BUTTON", TableText("RadioButton1").c_str(), BS_AUTORADIOBUTTON,
                               layout::PlaceOf("RadioButton1"), 1, font);
    // RadioButton1 starts checked; ShowData later follows the controller's CheckedProfile.
    SendMessageW(RadioButton1, BM_SETCHECK, BST_CHECKED, 0);
}

// Linear lookup by layout name; grid and button entries are null until their objects exist, as are
// HWND members not yet created.
HWND LauncherWindow::Component(std::string_view name) const {
    if (name == layout::kWindowName) return hwnd_;
    const std::pair<std::string_view, HWND> known[] = {
        {"Panel3", Panel3},
        {"Panel2", Panel2},
        {"Label1", Label1},
        {"Label2", Label2},
        {"Lbl_network", Lbl_network},
        {"Label3", Label3},
        {"ProgressBar1", ProgressBar1},
        {"edt_HomeDir", edt_HomeDir},
        {"Pnl_network", Pnl_network},
        {"GroupBox2", GroupBox2},
        {"RadioButton1", RadioButton1},
        {"RadioButton2", RadioButton2},
        {"RadioButton3", RadioButton3},
        {"rgd_Local", rgd_Local ? rgd_Local->Handle() : nullptr},
        {"rgd_Server_List", rgd_Server_List ? rgd_Server_List->Handle() : nullptr},
        {"rgd_Compare", rgd_Compare ? rgd_Compare->Handle() : nullptr},
        {"PBR_update", PBR_update ? PBR_update->Handle() : nullptr},
    };
    for (const auto& [known_name, handle] : known)
        if (known_name == name) return handle;
    return nullptr;
}

void LauncherWindow::Show() {
    // Centred on the screen's work area.
    RECT area, outer;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(hwnd_, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOW);
    // FormShow runs after ShowWindow and before UpdateWindow, so the first forced paint already
    // shows what FormShow set.
    controller_->FormShow();
    UpdateWindow(hwnd_);
}

int LauncherWindow::Run() {
    MSG msg;
    // The loop ends when the window is gone, on WM_QUIT (GetMessageW returns 0) or on an error
    // (-1); IsDialogMessageW supplies Tab and arrow-key navigation between the controls.
    while (IsWindow(hwnd_) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return controller_->ExitStatus();
}

void LauncherWindow::PBR_updateClick() {
    // Ignored while a middleware call is under way; otherwise the checked radio is copied into the
    // data before the controller reads it.
    if (waiting_) return;
    Data().CheckedProfile = CheckedProfile();
    controller_->PBR_updateClick();
}

std::string LauncherWindow::CheckedProfile() const {
    // Checks the buttons in the order 1, 2, 3 and returns an empty string when none is checked.
    auto checked = [](HWND radio) { return SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    if (checked(RadioButton1)) return "1";
    if (checked(RadioButton2)) return "2";
    if (checked(RadioButton3)) return "3";
    return {};
}

// ---- what the controller asks of the view --------------------------------------------

void LauncherWindow::ShowMessage(const std::string& cp949Text) {
    MessageBoxW(hwnd_, WideText(cp949Text).c_str(), L"VeltControl", MB_OK);
}

void LauncherWindow::SetTimer(bool armed) {
    // One timer ID: arming it again replaces the running timer instead of adding a second one.
    if (armed)
        ::SetTimer(hwnd_, kTimer1, kTimer1Milliseconds, nullptr);
    else
        KillTimer(hwnd_, kTimer1);
}

void LauncherWindow::WaitFor(const std::function<void()>& call) {
    // The call runs on a thread of its own while this thread pumps the window's
    // messages; meanwhile only the close button reaches the controller.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::exception_ptr error;
    // The worker captures locals by reference; they outlive it because of the join below.
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        SetEvent(done);
    });
    waiting_ = true;
    // MsgWaitForMultipleObjects returns WAIT_OBJECT_0 once the event is set and another value when
    // input arrives; the inner loop drains the whole queue, because only input that arrives later
    // wakes the wait again.
    while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT is only noted here, so the window keeps pumping until the call finishes;
            // it is posted again afterwards for Run's loop to see.
            if (msg.message == WM_QUIT) {
                quitPending_ = true;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    worker.join();
    waiting_ = false;
    CloseHandle(done);
    if (quitPending_) {
        quitPending_ = false;
        PostQuitMessage(0);
    }
    // The worker's exception is rethrown on this thread only after the flags are reset and the
    // quit is re-posted.
    if (error) std::rethrow_exception(error);
}

// SendMessageW runs Close before returning; CloseLater only queues WM_CLOSE for the message loop.
void LauncherWindow::CloseNow() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

void LauncherWindow::CloseLater() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

// ---- showing the data ----------------------------------------------------------------

void LauncherWindow::SetLabelText(HWND label, const std::string& cp949) {
    const std::wstring text = WideText(cp949);
    wchar_t shown[512];
    // Comparing with the shown text, read up to 511 characters, skips the resize and repaint when
    // nothing changed.
    GetWindowTextW(label, shown, 512);
    if (text == shown) return;
    SetWindowTextW(label, text.c_str());
    // The labels size themselves to their text.
    const HDC dc = GetDC(label);
    // Measured in windowFont_, the font the labels were created with, so the width matches the
    // drawn text.
    const HGDIOBJ previous = SelectObject(dc, windowFont_);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    RECT at;
    GetWindowRect(label, &at);
    // The width is at least 1 pixel, so empty text still leaves a valid window; the height stays
    // as laid out.
    SetWindowPos(label, nullptr, 0, 0, std::max<int>(size.cx, 1), at.bottom - at.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The panel under the old, longer text shows again.
    InvalidateRect(GetParent(label), nullptr, TRUE);
}

void LauncherWindow::ShowData() {
    const velt::app::LauncherWindowData& d = Data();
    SetWindowTextW(hwnd_, WideText(d.Caption).c_str());
    SetLabelText(Label1, d.Label1);
    SetLabelText(Lbl_network, d.Lbl_network);
    SetWindowTextW(edt_HomeDir, WideText(d.edt_HomeDir).c_str());
    // The buttons are touched only when the data differs from the checked state; any value other
    // than "1", "2" or "3" unchecks all three.
    if (CheckedProfile() != d.CheckedProfile) {
        const HWND button = d.CheckedProfile == "1"   ? RadioButton1
                            : d.CheckedProfile == "2" ? RadioButton2
                            : d.CheckedProfile == "3" ? RadioButton3
                                                      : nullptr;
        for (HWND radio : {RadioButton1, RadioButton2, RadioButton3})
            SendMessageW(radio, BM_SETCHECK, radio == button ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // SW_SHOWNA shows the panel without activating it.
    ShowWindow(Pnl_network, d.Pnl_network_Visible ? SW_SHOWNA : SW_HIDE);
    const velt::app::BarFigures bar = velt::app::BarFiguresOf(d.ProgressBar1);
    // The range is set before the position, so the position applies within the new range.
    SendMessageW(ProgressBar1, PBM_SETRANGE32, static_cast<WPARAM>(bar.min), bar.max);
    SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(bar.position), 0);
}

void LauncherWindow::RepaintNow() {
    ShowData();
    // RDW_UPDATENOW paints the window and all children synchronously, without waiting for the
    // message loop.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---- pictures, closing, messages -----------------------------------------------------

std::unique_ptr<DibCanvas> LauncherWindow::Picture() const { return PictureOfClientArea(hwnd_); }

void LauncherWindow::SaveSnapshot() {
    // One snapshot per window at most, and only when a path was given; ShowData first makes the
    // picture match the current data.
    if (snapshotTaken_ || snapshotPath_.empty()) return;
    snapshotTaken_ = true;
    ShowData();
    const auto picture = Picture();
    const std::wstring path = Utf8Text(snapshotPath_);
    std::wstring savedAt;
    // The log records where the picture actually landed and in which format, or the requested path
    // when nothing could be saved.
    switch (SavePicture(*picture, path, &savedAt)) {
        case PictureFormat::Png: Log("snapshot saved to " + Utf8(savedAt) + " (PNG through WIC)"); break;
        case PictureFormat::Bmp: Log("snapshot saved to " + Utf8(savedAt) + " (BMP: no WIC PNG encoder)"); break;
        case PictureFormat::None: Log("snapshot could not be saved to " + snapshotPath_); break;
    }
}

void LauncherWindow::Close() {
    // During the sequence the window stays until the step under way is done; the
    // controller then closes it.
    if (!controller_->CloseRequested()) return;
    // A run still waiting to start must not start in a closed window.
    KillTimer(hwnd_, kTimer1);
    // Taken before DestroyWindow, while the controls still exist to be pictured.
    SaveSnapshot();
    DestroyWindow(hwnd_);
}

LRESULT CALLBACK LauncherWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries lpCreateParams; hwnd_ is set here, before
    // CreateWindowExW returns.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<LauncherWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<LauncherWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Until controller_ exists (through CreateWindowExW and the busy panels) and after the
    // destructor clears the user data, messages get default handling only.
    if (!self || !self->controller_) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT LauncherWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            // The timer keeps running while waiting_ is set, but its ticks do not reach the
            // controller.
            if (wParam == kTimer1 && !waiting_) controller_->Timer1Timer();
            return 0;
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            LRESULT result = 0;
            // Each view checks whether the notification is its own; the first that handles it
            // supplies the result, and otherwise the message falls through to DefWindowProcW.
            for (FileGridListView* grid : {rgd_Local.get(), rgd_Server_List.get(), rgd_Compare.get()})
                if (grid && grid->Notify(header, &result)) return result;
            break;
        }
        case WM_COMMAND:
            // The busy panels' clips report starting and stopping.
            for (BusyPanelWin32* panel : {busyPanelSpare_.get(), busyPanel1_.get()})
                if (panel && reinterpret_cast<HWND>(lParam) == panel->Animate()) panel->NoteClip(HIWORD(wParam));
            // The person's choice is the controller's data as soon as it is made.
            if (HIWORD(wParam) == BN_CLICKED && !waiting_ && RadioButton1) Data().CheckedProfile = CheckedProfile();
            return 0;
        // WM_CLOSE never reaches DefWindowProcW, so the window is destroyed only through Close.
        case WM_CLOSE: Close(); return 0;
        // Posting the quit message ends Run's loop after the window is destroyed.
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace velt::win32ui
