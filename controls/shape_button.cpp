/*
 * Implements the shape button. Setters store look properties and invalidate. Paint takes every
 * position from ComputeShapeGeometry: a gradient fill clipped to the shape, then the outline call
 * (which also fills with the brush when there is no gradient), the picture and the caption. Qt's
 * mouse, enter and leave events become the button's own MouseDown, MouseUp, Click, MouseEnter and
 * MouseLeave, which check enabled_ and raise the On callbacks. pen_.Style also serves as the press
 * frame: MouseDown makes it solid, and MouseUp clears it unless keepFrame_ is set.
 */
#include "controls/shape_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "controls/gradient.h"

namespace velt::controls {

namespace {

// Covers left up to the exclusive right. The round clip {-1, -1, 94, 39} becomes QRectF(-1, -1,
// 95, 40).
QRectF FilledArea(const ShapeRect& r) {
    return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The outline runs through the first and the last pixel column and row of the
// rectangle (right and bottom are exclusive), as the pen draws a shape's frame.
QRectF OutlinePath(const ShapeRect& r) {
    // For {0, 0, 94, 39} this gives QRectF(0, 0, 93, 38), whose edges lie on columns 0 and 93 and
    // rows 0 and 38.
    return QRectF(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

}  // namespace

TShapeButton::TShapeButton(QWidget* parent) : QWidget(parent) {
    resize(65, 65);
    // At run time neither the brush nor the pen shows until the caller asks for them.
    brush_.Style = TBrushStyle::bsClear;
    pen_.Style = TPenStyle::psClear;
    // With tracking off, mouseMoveEvent only arrives while a button is held. Crossings with no
    // button held come through enterEvent and leaveEvent.
    setMouseTracking(false);
}

TShapeButton::~TShapeButton() = default;

void TShapeButton::SetPenColor(TColor color) {
    if (pen_.Color == color) return;
    pen_.Color = color;
    update();
}

void TShapeButton::SetPenStyle(TPenStyle style) {
    if (pen_.Style == style) return;
    pen_.Style = style;
    update();
}

void TShapeButton::SetPenWidth(int width) {
    if (pen_.Width == width) return;
    pen_.Width = width;
    update();
}

void TShapeButton::SetBrushColor(TColor color) {
    // It returns early only when the brush is already solid in that colour. A clear brush given
    // its own colour still turns solid.
    if (brush_.Color == color && brush_.Style == TBrushStyle::bsSolid) return;
    brush_.Color = color;
    brush_.Style = TBrushStyle::bsSolid;
    update();
}

void TShapeButton::SetBrushStyle(TBrushStyle style) {
    if (brush_.Style == style) return;
    brush_.Style = style;
    update();
}

void TShapeButton::SetShape(TShapeType shape) {
    if (shape_ == shape) return;
    shape_ = shape;
    update();
}

QString TShapeButton::Caption() const {
    QString text = caption_;
    // A caption set with "\r" also reads back with "^".
    text.replace(QChar('\r'), QChar('^'));
    return text;
}

void TShapeButton::SetCaption(const QString& caption) {
    caption_ = caption;
    caption_.replace(QChar('^'), QChar('\r'));
    // repaint() paints before returning, unlike update(), and it runs even when the caption is
    // unchanged.
    repaint();
}

void TShapeButton::SetFontColor(TColor color) {
    if (fontColor_ == color) return;
    fontColor_ = color;
    update();
}

void TShapeButton::SetTextLayOut(TTextLayout layout) {
    if (textLayout_ == layout) return;
    textLayout_ = layout;
    update();
}

void TShapeButton::SetAlignment(TAlignment alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    update();
}

void TShapeButton::SetGradientStyle(TGradientStyle style) {
    if (gradientStyle_ == style) return;
    gradientStyle_ = style;
    update();
}

void TShapeButton::SetGradientColor1(TColor color) {
    if (gradientColor1_ == color) return;
    gradientColor1_ = color;
    update();
}

void TShapeButton::SetGradientColor2(TColor color) {
    if (gradientColor2_ == color) return;
    gradientColor2_ = color;
    update();
}

void TShapeButton::SetGraphic(const QPixmap* graphic) {
    const QPixmap next = graphic ? *graphic : QPixmap();
    // Copies of one pixmap share a cacheKey, so passing the picture already held returns without a
    // repaint.
    if (next.cacheKey() == graphic_.cacheKey()) return;
    graphic_ = next;
    update();
}

void TShapeButton::SetKeepFrame(bool keep) {
    if (keepFrame_ == keep) return;
    keepFrame_ = keep;
    // KeepFrame drives the pen directly: on shows the frame at once, off hides it.
    pen_.Style = keep ? TPenStyle::psSolid : TPenStyle::psClear;
    update();
}

void TShapeButton::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling drops the cursor to the default. Enabling again restores none.
    if (!enabled) SetCursor(crDefault);
    update();
}

void TShapeButton::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    // unsetCursor makes the widget show its parent's cursor.
    if (cursor == crDefault)
        unsetCursor();
    else
        setCursor(QCursor(ToQtCursorShape(cursor)));
}

void TShapeButton::Disable(TColor fontColor, TColor penColor) {
    // Only the first Disable after an Enable saves, so a second Disable never stores a disabled
    // look as the one to bring back.
    if (!disabledLook_) {
        savedFontColor_ = fontColor_;
        savedPenColor_ = pen_.Color;
        savedCursor_ = cursor_;
    }
    // The cursor is saved before both this call and SetEnabled(false) reset it.
    SetCursor(crDefault);
    fontColor_ = fontColor;
    // SetEnabled only schedules a paint, and fontColor_ and pen_.Color are set directly without
    // their setters. The single repaint below paints the whole look at once.
    SetEnabled(false);
    pen_.Color = penColor;
    disabledLook_ = true;
    repaint();
}

void TShapeButton::Enable() {
    // Nothing is restored unless a Disable came first. enabled_ stays false either way, so the
    // caller must call SetEnabled(true) to take input again.
    if (disabledLook_) {
        fontColor_ = savedFontColor_;
        pen_.Color = savedPenColor_;
        SetCursor(savedCursor_);
    }
    disabledLook_ = false;
    repaint();
}

void TShapeButton::ChangeGradient(bool swapped) {
    if (gradientSwapped_ == swapped) return;
    gradientSwapped_ = swapped;
    repaint();
}

void TShapeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void TShapeButton::Paint(QPainter& painter) {
    // Antialiasing is off so one-pixel lines and band edges land on whole pixels with exact
    // colours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int penWidth = pen_.Width;
    const ShapeGeometry g = ComputeShapeGeometry(width(), height(), penWidth, shape_);
    const ShapeRect& r = g.shape;
    const bool gradient = gradientStyle_ != TGradientStyle::gsNone;
    // cornerSize is the corner ellipse's width, and Qt takes a radius. A 94 × 39 rounded rectangle
    // has side 39, cornerSize 9 and radius 4.5.
    const qreal cornerRadius = g.cornerSize / 2.0;

    if (gradient) {
        QPainterPath clip;
        if (IsRoundShape(shape_))
            clip.addRoundedRect(FilledArea(g.clip), cornerRadius, cornerRadius);
        else if (IsEllipseShape(shape_))
            clip.addEllipse(FilledArea(g.clip));
        else
            clip.addRect(FilledArea(g.clip));
        // save and restore keep the clip away from the outline, picture and caption drawn after
        // the gradient.
        painter.save();
        painter.setClipPath(clip);

        const GradientDirection direction = DirectionOf(gradientStyle_);
        // Swapped always paints the plain reversed gradient in the style's direction, even for
        // gsEzButton, and skips the face and strip.
        if (gradientSwapped_) {
            PaintGradient(painter, gradientColor2_, gradientColor1_, direction, r.left, r.top,
                          g.gradientWidth, g.gradientHeight);
        } else if (gradientStyle_ == TGradientStyle::gsEzButton) {
            // The whole gradient is squeezed into a strip along the bottom edge of a
            // face of the first colour. The off-screen picture starts white.
            QImage picture(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
            // Pixels the gradient does not reach stay white, and the strip copies them as they
            // are.
            picture.fill(Qt::white);
            {
                // The off-screen painter lives in its own scope so it has finished with the image
                // before drawImage reads it.
                QPainter off(&picture);
                PaintGradient(off, gradientColor1_, gradientColor2_, GradientDirection::Vertical,
                              r.left, r.top, g.gradientWidth, g.gradientHeight);
            }
            // The face of colour 1 covers the whole shape rectangle; the clip trims it to the
            // shape.
            painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                             ToQColor(gradientColor1_));
            const ShapeRect& s = g.strip;
            // Row by row, each from the picture's row under its centre.
            for (int row = 0; row < s.Height() && s.Width() > 0; ++row) {
                // For the connect button, the strip's 9 rows take picture rows 2, 6, 10 … 36 of
                // its 39.
                const int from = SqueezedRow(row, s.Height(), picture.height());
                // Each whole picture row is scaled to the strip's width and one row high.
                painter.drawImage(QRect(s.left, s.top + row, s.Width(), 1), picture,
                                  QRect(0, from, picture.width(), 1));
            }
        } else {
            PaintGradient(painter, gradientColor1_, gradientColor2_, direction, r.left, r.top,
                          g.gradientWidth, g.gradientHeight);
        }
        painter.restore();
    }

    // The outline; with no gradient the same call fills the shape with the brush.
    QPen pen(Qt::NoPen);
    if (pen_.Style != TPenStyle::psClear) {
        // Square caps and mitre joins keep the outline's corners filled square.
        pen = QPen(ToQColor(pen_.Color), pen_.Width, ToQtPenStyle(pen_.Style), Qt::SquareCap,
                   Qt::MiterJoin);
    }
    QBrush brush(Qt::NoBrush);
    // With a gradient the brush is never used, so the brush colour never covers the gradient.
    if (!gradient && brush_.Style != TBrushStyle::bsClear)
        brush = QBrush(ToQColor(brush_.Color), ToQtBrushStyle(brush_.Style));
    painter.setPen(pen);
    painter.setBrush(brush);
    if (IsRoundShape(shape_))
        painter.drawRoundedRect(OutlinePath(r), cornerRadius, cornerRadius);
    else if (IsEllipseShape(shape_))
        painter.drawEllipse(OutlinePath(r));
    else
        painter.drawRect(OutlinePath(r));

    // The picture starts half a pen width in: with pen width 2, a 5 × 4 picture covers x 1..5 and
    // y 1..4.
    if (!graphic_.isNull()) painter.drawPixmap(penWidth / 2, penWidth / 2, graphic_);

    if (!caption_.isEmpty()) {
        painter.setFont(font());
        painter.setPen(ToQColor(fontColor_));
        painter.setBrush(Qt::NoBrush);
        // A solid brush gives the text its background; over a gradient it has none.
        if (!gradient && brush_.Style == TBrushStyle::bsSolid) {
            painter.setBackgroundMode(Qt::OpaqueMode);
            painter.setBackground(ToQColor(brush_.Color));
        } else {
            painter.setBackgroundMode(Qt::TransparentMode);
        }
        // The pressed rectangle is the same one moved one pixel down.
        PaintCaption(painter, pressed_ ? g.pressedCaptionRect : g.captionRect);
    }
}

void TShapeButton::PaintCaption(QPainter& painter, const ShapeRect& rect) {
    QString text = caption_;
    // CRLF is collapsed first so it becomes one break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));

    // The text always starts at the top of the box; tlCenter and tlBottom work by moving the box's
    // top, computed below. TextShowMnemonic underlines the letter after "&" and shows "&&" as one
    // "&".
    int flags = Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs | Qt::TextShowMnemonic;
    switch (alignment_) {
        case TAlignment::taLeftJustify: flags |= Qt::AlignLeft; break;
        case TAlignment::taRightJustify: flags |= Qt::AlignRight; break;
        case TAlignment::taCenter: flags |= Qt::AlignHCenter; break;
    }
    const int textWidth = rect.right - rect.left;
    int top = rect.top;
    if (textLayout_ != TTextLayout::tlTop) {
        const QFontMetrics metrics(painter.font());
        // The 1 << 24 height leaves the measuring rectangle in effect unbounded, so the result is
        // the full wrapped height at the caption's width.
        const int height =
            metrics.boundingRect(QRect(rect.left, rect.top, textWidth, 1 << 24), flags, text).height();
        top = CaptionTop(rect, textLayout_, height);
    }
    // What does not fit is cut off at the rectangle's edges.
    const QRect box(rect.left, top, textWidth, rect.bottom - top);
    painter.save();
    // IntersectClip narrows whatever clip the painter already has rather than replacing it.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawText(box, flags, text);
    painter.restore();
}

void TShapeButton::PointerEntered() {
    // Both the platform's enter and leave events and mouseMoveEvent report crossings. pointerOver_
    // makes repeated reports do nothing.
    if (pointerOver_) return;
    pointerOver_ = true;
    // mouseInside_ follows the pointer even while disabled; only the MouseEnter reaction is
    // skipped.
    mouseInside_ = true;
    if (enabled_) MouseEnter();
}

void TShapeButton::PointerLeft() {
    if (!pointerOver_) return;
    pointerOver_ = false;
    mouseInside_ = false;
    if (enabled_) MouseLeave();
}

void TShapeButton::MouseEnter() {
    // The screen cursor seen on entry is restored by MouseLeave.
    savedScreenCursor_ = ScreenCursor();
    SetCursor(crHandPoint);
    if (OnMouseEnter) OnMouseEnter(*this);
}

void TShapeButton::MouseLeave() {
    SetScreenCursor(savedScreenCursor_);
    if (OnMouseLeave) OnMouseLeave(*this);
}

void TShapeButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (!enabled_) return;
    mouseInside_ = true;
    // The frame shows while held even when KeepFrame is off.
    pen_.Style = TPenStyle::psSolid;
    pressed_ = true;
    update();
    if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void TShapeButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (!enabled_) return;
    // Without KeepFrame the frame goes with the press. With it, only the pressed caption offset is
    // undone.
    if (!keepFrame_) {
        pen_.Style = TPenStyle::psClear;
        pressed_ = false;
        update();
    } else if (pressed_) {
        pressed_ = false;
        update();
    }
    // A PointerLeft during the press cleared mouseInside_, so releasing outside raises no
    // OnMouseUp.
    if (mouseInside_ && OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

void TShapeButton::Click() {
    if (enabled_ && OnClick) OnClick(*this);
}

void TShapeButton::enterEvent(QEnterEvent*) { PointerEntered(); }

void TShapeButton::leaveEvent(QEvent*) { PointerLeft(); }

void TShapeButton::mousePressEvent(QMouseEvent* event) {
    // A press can only happen over the button, whether or not an entry was reported.
    pointerOver_ = true;
    // Only a left press arms the click that mouseReleaseEvent checks.
    if (event->button() == Qt::LeftButton) leftClickArmed_ = true;
    const QPoint at = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TShapeButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click presses the button again but clicks nothing.
    pointerOver_ = true;
    // Disarming here means the release that ends a double click raises up but no click.
    leftClickArmed_ = false;
    const QPoint at = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TShapeButton::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the widget keeps the mouse, and crossing the edge is
    // reported here rather than by enter and leave events.
    if (event->buttons() == Qt::NoButton) return;
    // Crossing the widget's rectangle is sent through the same deduplicated path as the platform's
    // reports.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside)
        PointerEntered();
    else
        PointerLeft();
}

void TShapeButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The click is disarmed on every left release; it fires only if the pointer is still over the
    // widget.
    if (event->button() == Qt::LeftButton && leftClickArmed_) {
        leftClickArmed_ = false;
        // Click runs before MouseUp, so callbacks see click then up.
        if (rect().contains(at)) Click();
    }
    // MouseUp runs for every button, armed or not.
    MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

void TShapeButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Paint reads font() on each paint, so a font change only needs a repaint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        update();
}

}  // namespace velt::controls
