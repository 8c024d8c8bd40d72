/*
 * Paints a plain panel whose setters store a value and schedule a repaint only when it changes.
 * paintEvent fills the whole widget with the face colour, then draws the outer and the inner bevel
 * as one-pixel rings working inward, and centres the caption in what the rings leave. SetName lets
 * the caption follow the object name while the caption still equals the old name.
 */
#include "controls/panel.h"

#include <QPainter>

namespace velt::controls {

namespace {

// One bevel ring: light on the top and left, dark on the bottom and right for a raised
// edge, the other way round for a lowered one. Returns the rectangle inside it.
QRect PaintBevel(QPainter& painter, QRect r, TBevelCut cut) {
    // bvNone draws nothing and takes no room, so the next ring lands on the same edge.
    if (cut == TBevelCut::bvNone) return r;
    // bvSpace draws nothing but still takes a pixel on each side through the shrink below.
    if (cut != TBevelCut::bvSpace) {
        const QColor light = ToQColor(clBtnHighlight);
        const QColor dark = ToQColor(clBtnShadow);
        const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
        const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        // QRect's bottom() and right() are the last pixel row and column. These two lines come
        // after the top-left ones, so for a raised bevel the bottom-left and top-right corner
        // pixels end up dark.
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }
    // A 185 × 41 panel with a raised outer ring and no inner ring leaves the caption the rectangle
    // (1, 1) to (183, 39), 183 × 39.
    return r.adjusted(1, 1, -1, -1);
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent), color_(clBtnFace) {
    resize(185, 41);
}

void TPanel::SetColor(TColor color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void TPanel::SetBevelInner(TBevelCut cut) {
    if (bevelInner_ == cut) return;
    bevelInner_ = cut;
    update();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    if (bevelOuter_ == cut) return;
    bevelOuter_ = cut;
    update();
}

void TPanel::SetCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    update();
}

void TPanel::SetName(const QString& name) {
    // The comparison must run before setObjectName, while objectName() still returns the old name.
    if (captionFromName_ && caption_ == objectName()) SetCaption(name);
    setObjectName(name);
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect r = rect();
    painter.fillRect(r, ToQColor(color_));
    // Outer first, then inner inside the rectangle the outer one returns.
    r = PaintBevel(painter, r, bevelOuter_);
    r = PaintBevel(painter, r, bevelInner_);
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption_);
    }
}

}  // namespace velt::controls
