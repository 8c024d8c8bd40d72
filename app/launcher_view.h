// What the launcher's run needs from the window that shows it. The run itself
// (LauncherController) knows no window toolkit; a view builds and paints the controls
// from the controller's data, forwards the person's click, the timer and the close
// button to it, and does what it reports through this interface. One view is the Qt
// window (TVeltControlF1); a native window or a console driver is another.
//
// Every call comes on the thread that runs the view's event loop (the GUI thread),
// which is also the thread the controller's handlers run on. The one exception is
// the call handed to WaitFor, which the view runs on a worker thread of its own.
//
// Texts are CP949 byte strings; a carriage return (0x0D) breaks a line.
#pragma once

#include <functional>
#include <string>

namespace velt::app {

class LauncherView {
public:
    virtual ~LauncherView() = default;

    // Bring every control up to date with the controller's data (caption, labels,
    // folder text, progress figures, grids, profile buttons and panel). The screen may
    // follow later, when the event loop paints.
    virtual void ShowData() = 0;

    // The same, and paint the window before returning: the run calls it at the fixed
    // points where a person must see it move on.
    virtual void RepaintNow() = 0;

    // A modal message box with the text and one OK button; returns once the person
    // has pressed OK. Not called when the run is unattended (the controller only logs).
    virtual void ShowMessage(const std::string& cp949Text) = 0;

    // Arms (true) or disarms (false) the one-shot 100 ms timer whose firing the view
    // forwards to LauncherController::Timer1Timer from its event loop.
    virtual void SetTimer(bool armed) = 0;

    // Runs call to its end on a thread other than the GUI thread and returns then,
    // keeping the event loop turning meanwhile: the window repaints, its timers fire
    // (the busy animation plays), and its close button reaches
    // LauncherController::CloseRequested. call touches no view and no controller
    // data; it is a blocking middleware call. An exception it throws is thrown again
    // here. Meanwhile the view forwards nothing to the controller but the close
    // button. A view without an event loop (a console) may just call it.
    virtual void WaitFor(const std::function<void()>& call) = 0;

    // Close the window, which ends the program. Now: at once, from inside the handler
    // that asks; later: once the handler under way has returned to the event loop.
    virtual void CloseNow() = 0;
    virtual void CloseLater() = 0;
};

}  // namespace velt::app
