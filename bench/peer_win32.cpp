// velt-bench-peer-win32.exe ADDR PORT: the least a Windows launcher with nothing to
// update can do, the Win32 counterpart of velt-bench-peer-window. A plain window of
// the launcher's client size with one line of text, shown; after 100 ms on a
// message-loop timer (as the launcher waits before its run) one file-list call to the
// update server, then the window closes and the program ends. Exit status 0 when the
// call succeeded.
#include <windows.h>

#include <string>

#include "bench/peer_call.h"

namespace {

constexpr UINT_PTR kStartTimer = 1;
constexpr UINT kStartMilliseconds = 100;
constexpr int kClientWidth = 665;
constexpr int kClientHeight = 375;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;

struct PeerState {
    std::string address;
    std::string port;
    int status = 1;
};

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PeerState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_TIMER:
            if (wParam == kStartTimer && state != nullptr) {
                KillTimer(hwnd, kStartTimer);
                state->status = velt::bench::CallFileList(state->address, state->port) ? 0 : 1;
                DestroyWindow(hwnd);
                return 0;
            }
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    PeerState state{argv[1], argv[2]};
    const HINSTANCE instance = GetModuleHandleW(nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"VeltBenchPeer";
    if (RegisterClassExW(&wc) == 0) return 1;

    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
    const HWND window = CreateWindowExW(0, wc.lpszClassName, L"peer", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                        frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                        nullptr, instance, &state);
    if (window == nullptr) return 1;
    CreateWindowExW(0, L"STATIC", L"checking for updates ...", WS_CHILD | WS_VISIBLE, 11, 11,
                    kClientWidth - 22, 20, window, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetTimer(window, kStartTimer, kStartMilliseconds, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return state.status;
}
