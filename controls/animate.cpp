/*
 * Plays a clip of frames in a Qt widget, one frame per timer tick. A clip comes from an AVI file,
 * with its first-pixel colour made transparent, or is the built-in find-computer animation. Both
 * setters stop the timer and pass through UseClip; built-in frames are drawn lazily, once per
 * process.
 */
#include "controls/animate.h"

#include <vector>

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace velt::controls {

namespace {

// The clip's background colour (its first pixel) shows the control's background.
void MakeBackgroundTransparent(AviClip& clip) {
    // An empty or sizeless clip is left alone; otherwise every pixel in any frame equal to the
    // first frame's top-left pixel becomes fully transparent.
    if (clip.frames.empty() || clip.width == 0 || clip.height == 0) return;
    const QRgb background = clip.frames.front().pixel(0, 0);
    for (QImage& frame : clip.frames)
        for (int y = 0; y < frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if (line[x] == background) line[x] = qRgba(0, 0, 0, 0);
        }
}

// A monitor about 12 pixels wide at x, with screen, neck and foot all inside the 16-pixel height.
void DrawComputer(QPainter& p, int x) {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(200, 220, 245));
    p.drawRect(x, 2, 11, 8);           // screen
    p.fillRect(x + 4, 11, 4, 2, QColor(96, 96, 96));   // neck
    p.fillRect(x + 1, 13, 10, 2, QColor(96, 96, 96));  // foot
}

}  // namespace

namespace {

constexpr int kFindComputerWidth = 160;
constexpr int kFindComputerHeight = 16;
constexpr int kFindComputerFrames = 16;
constexpr int kFindComputerFrameMs = 80;

QImage DrawFindComputerFrame(int i) {
    QImage frame(kFindComputerWidth, kFindComputerHeight, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    for (int x : {18, 74, 130}) DrawComputer(p, x);
    // The glass goes right and comes back.
    const int half = kFindComputerFrames / 2;
    // step rises from 0 to 8 and falls back, so i=3 gives 3 and i=12 gives 4; cx = 10 + step*134/8
    // runs from 10 at i=0 to 144 at i=8.
    const int step = i < half ? i : kFindComputerFrames - i;
    const int cx = 10 + step * (kFindComputerWidth - 26) / half;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 60, 20), 2));
    p.drawLine(QPointF(cx + 3.5, 10.5), QPointF(cx + 7, 14));  // handle
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(255, 255, 200, 140));
    p.drawEllipse(QPointF(cx, 7), 5, 5);
    p.end();
    return frame;
}

// A frame of the built-in clip, drawn the first time it is asked for and then shared
// by every animation of the process (the message loop's thread only). A busy panel
// shown for a short call shows one or two of the sixteen.
QImage FindComputerFrame(int i) {
    // Built once and filled a frame at a time, with no lock, which is why only one thread may use
    // it.
    static std::vector<QImage> frames(kFindComputerFrames);
    QImage& frame = frames[static_cast<size_t>(i)];
    if (frame.isNull()) frame = DrawFindComputerFrame(i);
    return frame;
}

// The built-in clip's size and timing, its frames still to be drawn.
AviClip FindComputerClipUndrawn() {
    AviClip clip;
    clip.width = kFindComputerWidth;
    clip.height = kFindComputerHeight;
    clip.frameMilliseconds = kFindComputerFrameMs;
    // Sixteen null images, so NextFrame already cycles through all of them while paintEvent draws
    // each on demand.
    clip.frames.resize(kFindComputerFrames);
    return clip;
}

}  // namespace

AviClip FindComputerClip() {
    AviClip clip = FindComputerClipUndrawn();
    for (int i = 0; i < kFindComputerFrames; ++i) clip.frames[static_cast<size_t>(i)] = FindComputerFrame(i);
    return clip;
}

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&timer_, &QTimer::timeout, this, &TAnimate::NextFrame);
}

void TAnimate::SetFileName(const QString& hostPath) {
    // The name is cleared before opening, so a throw leaves the control stopped, with no clip and
    // no file name.
    SetActive(false);
    fileName_.clear();
    commonAvi_ = TCommonAVI::aviNone;
    UseClip({});
    if (hostPath.isEmpty()) return;
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly)) throw AnimateError("Cannot open AVI");
    std::string why;
    auto clip = ReadAviClip(file.readAll(), &why);
    if (!clip) throw AnimateError("Cannot open AVI: " + why);
    MakeBackgroundTransparent(*clip);
    fileName_ = hostPath;
    UseClip(std::move(*clip));
}

void TAnimate::SetCommonAVI(TCommonAVI clip) {
    SetActive(false);
    commonAvi_ = clip;
    fileName_.clear();
    // Any value but aviFindComputer gives an empty clip, which SetActive then will not play.
    UseClip(clip == TCommonAVI::aviFindComputer ? FindComputerClipUndrawn() : AviClip{});
}

void TAnimate::UseClip(AviClip clip) {
    clip_ = std::move(clip);
    frame_ = 0;
    timer_.setInterval(clip_.frameMilliseconds);
    // With auto size on, the widget takes the clip's size; a clip of width 0 leaves the size as it
    // is.
    if (autoSize_ && clip_.width > 0) resize(clip_.width, clip_.height);
    update();
}

void TAnimate::SetAutoSize(bool on) {
    autoSize_ = on;
    if (on && clip_.width > 0) resize(clip_.width, clip_.height);
}

void TAnimate::SetCenter(bool on) {
    if (center_ == on) return;
    center_ = on;
    update();
}

void TAnimate::SetActive(bool on) {
    if (on && !clip_.frames.empty()) {
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
    }
}

void TAnimate::NextFrame() {
    if (clip_.frames.empty()) return;
    // Wraps after the last frame: with 16 frames, frame 15 goes to 0.
    frame_ = (frame_ + 1) % static_cast<int>(clip_.frames.size());
    update();
}

void TAnimate::paintEvent(QPaintEvent*) {
    if (clip_.frames.empty()) return;
    QPainter p(this);
    QImage& frame = clip_.frames[static_cast<size_t>(frame_)];
    // Only the built-in clip has null frames; the drawn frame is stored back into clip_, so each
    // is fetched once per clip.
    if (frame.isNull() && commonAvi_ == TCommonAVI::aviFindComputer) frame = FindComputerFrame(frame_);
    // Integer halves: a 20-wide widget and a 16-wide frame put the frame at x=2, and a frame
    // larger than the widget gets a negative offset.
    const QPoint at = center_ ? QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2)
                              : QPoint(0, 0);
    p.drawImage(at, frame);
}

}  // namespace velt::controls
