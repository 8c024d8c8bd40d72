// TKmProgressBar: the busy indicator shown around a service call (the Qt panel; the
// service layer knows it only as a service::BusyIndicator). A borderless 200 × 64
// panel centred on the window's outer (frame) size, showing a banner picture with
// either a running searching animation (ptAni) or a step bar (ptStep). It starts
// hidden.
//
// Its parent is the window that its owner belongs to: the owner itself when it is a
// widget, else the owner's own parent widget. Without such a window it has no children
// and never shows.
//
// The animation clip "C:\Kelm\bin\ProgressBar.avi" is tried first; when it is missing
// or cannot be played (only silent AVI clips with uncompressed or run-length encoded
// frames can), the built-in searching clip takes its place.
#pragma once

#include <QObject>
#include <QPixmap>

#include "controls/panel.h"
#include "service/ui_hooks.h"

class QLabel;
class QProgressBar;

namespace velt::controls {

class TAnimate;
using velt::service::BusyIndicator;

enum class TProgressType { ptAni, ptStep };

class TKmProgressBar : public TPanel, public BusyIndicator {
    Q_OBJECT
public:
    explicit TKmProgressBar(QObject* owner);
    ~TKmProgressBar() override;

    TProgressType ProgressType() const { return progressType_; }
    // Only stores the value; the next ShowBusy or HideBusy acts on it.
    void SetProgressType(TProgressType type) { progressType_ = type; }

    int Max() const { return max_; }
    // Switches to the step bar at position 0 of the value and shows the panel.
    void SetMax(int max);

    // Shows the panel in its mode and paints it before returning.
    void ShowBusy() override;
    void HideBusy() override;

    // The children; all null when no window was found.
    QLabel* Image() const { return image_; }
    TAnimate* Animate() const { return animate_; }
    QProgressBar* ProgressBar() const { return progressBar_; }

private:
    void PlaceOnForm();

    QLabel* image_ = nullptr;
    TAnimate* animate_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    TProgressType progressType_ = TProgressType::ptAni;
    int max_ = 0;
};

// The indicator as a service component drives it: every call runs with the
// animation, whatever mode the panel was left in.
class KmServiceBusy : public BusyIndicator {
public:
    explicit KmServiceBusy(TKmProgressBar& panel) : panel_(panel) {}
    void ShowBusy() override {
        panel_.SetProgressType(TProgressType::ptAni);
        panel_.ShowBusy();
    }
    void HideBusy() override { panel_.HideBusy(); }

private:
    TKmProgressBar& panel_;
};

// The panel's picture: a 200 × 64 banner with a framed slot at about x 13 to 187,
// y 32 to 48 for the animation or the bar.
QPixmap ProgressBarPicture();

}  // namespace velt::controls
