// TAnimate: plays a small silent clip in a loop, as the busy panel's searching
// animation. A clip comes from an AVI file of the kind ReadAviClip accepts, or is the
// built-in find-computer clip, which is drawn here. Frames advance on a timer of the
// message loop, so a running animation stands still while the loop is blocked; it
// still shows its current frame whenever it is painted.
#pragma once

#include <stdexcept>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "controls/avi_reader.h"

namespace velt::controls {

enum class TCommonAVI { aviNone, aviFindComputer };

// A file that cannot be opened or played as a clip.
class AnimateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr);

    // Opens the clip file (a host path) and drops the built-in clip. An empty name
    // closes the clip. Throws AnimateError when the file cannot be opened or played;
    // the control then has no clip.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& hostPath);

    TCommonAVI CommonAVI() const { return commonAvi_; }
    void SetCommonAVI(TCommonAVI clip);

    // Takes the clip's frame size when a clip is opened (on by default).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Draws the frame in the middle of the control (on) or at its top left.
    bool Center() const { return center_; }
    void SetCenter(bool on);

    bool Active() const { return timer_.isActive(); }
    void SetActive(bool on);

    QSize ClipSize() const { return QSize(clip_.width, clip_.height); }
    int FrameCount() const { return static_cast<int>(clip_.frames.size()); }
    int CurrentFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UseClip(AviClip clip);
    void NextFrame();

    QString fileName_;
    TCommonAVI commonAvi_ = TCommonAVI::aviNone;
    bool autoSize_ = true;
    bool center_ = true;
    AviClip clip_;
    int frame_ = 0;
    QTimer timer_;
};

// The built-in find-computer clip: a magnifying glass sweeping over three computers.
AviClip FindComputerClip();

}  // namespace velt::controls
