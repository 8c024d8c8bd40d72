// TShapeButton: a windowless push button drawn as a shape (rectangle, square, rounded
// rectangle or square, ellipse, circle), filled flat or with a banded two-colour
// gradient, with an optional frame, picture and multi-line caption. The button keeps
// its own Enabled flag: the widget itself always stays enabled and always receives the
// mouse, and the button ignores presses, releases, entries and exits while its flag is
// off. There is no built-in disabled look; Disable and Enable apply the caller's.
#pragma once

#include <functional>

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "controls/colors.h"
#include "controls/shape_button_geometry.h"
#include "controls/vcl_types.h"

class QPainter;

namespace velt::controls {

class TShapeButton : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TShapeButton& sender)>;
    using TMouseEvent = std::function<void(TShapeButton& sender, Qt::MouseButton button,
                                           Qt::KeyboardModifiers shift, int x, int y)>;

    explicit TShapeButton(QWidget* parent = nullptr);
    ~TShapeButton() override;

    // The base shape's pen, brush and shape. Every change invalidates. Giving the brush
    // a colour makes it solid.
    const TPen& Pen() const { return pen_; }
    void SetPenColor(TColor color);
    void SetPenStyle(TPenStyle style);
    void SetPenWidth(int width);
    const TBrush& Brush() const { return brush_; }
    void SetBrushColor(TColor color);
    void SetBrushStyle(TBrushStyle style);
    TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);

    // The caption: each "^" starts a new line. Stored with carriage returns; read back
    // with "^". Setting it always repaints at once, also when unchanged.
    QString Caption() const;
    void SetCaption(const QString& caption);

    // The caption colour (the face is the widget's font).
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor color);

    TTextLayout TextLayOut() const { return textLayout_; }
    void SetTextLayOut(TTextLayout layout);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TGradientStyle GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TGradientStyle style);
    TColor GradientColor1() const { return gradientColor1_; }
    void SetGradientColor1(TColor color);
    TColor GradientColor2() const { return gradientColor2_; }
    void SetGradientColor2(TColor color);

    // A picture drawn at its own size in the top-left corner, or none. The button
    // keeps its own (shared, copy-on-write) reference to the picture, so the caller
    // may destroy its pixmap at any time.
    const QPixmap* Graphic() const { return graphic_.isNull() ? nullptr : &graphic_; }
    void SetGraphic(const QPixmap* graphic);

    // Frame always drawn (True) or only while a mouse button is held (False).
    bool KeepFrame() const { return keepFrame_; }
    void SetKeepFrame(bool keep);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // The cursor shown over the button.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    // The caller's disabled look: caption and frame colours, default cursor, Enabled
    // off, painted at once. The colours and cursor from before the first Disable are
    // kept; Enable brings them back but leaves Enabled as it is.
    void Disable(TColor fontColor, TColor penColor);
    void Enable();

    // True paints a plain gradient from GradientColor2 to GradientColor1 (no strip) at
    // once; False goes back to the normal look.
    void ChangeGradient(bool swapped);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnClick;

    // State the looks depend on, for the window's and the tests' eyes.
    bool MouseInside() const { return mouseInside_; }
    bool Pressed() const { return pressed_; }
    bool DisabledLook() const { return disabledLook_; }
    bool GradientSwapped() const { return gradientSwapped_; }

protected:
    virtual void Paint(QPainter& painter);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void Click();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The platform's reports of the pointer crossing the edge.
    void PointerEntered();
    void PointerLeft();
    void PaintCaption(QPainter& painter, const ShapeRect& rect);

    TPen pen_;
    TBrush brush_;
    TShapeType shape_ = TShapeType::stRectangle;
    TCursor cursor_ = crDefault;

    QString caption_;  // "^" already turned into carriage returns
    TColor fontColor_ = clWindowText;
    TCursor savedScreenCursor_ = crDefault;
    bool keepFrame_ = false;
    QPixmap graphic_;
    TTextLayout textLayout_ = TTextLayout::tlCenter;
    TAlignment alignment_ = TAlignment::taCenter;
    bool enabled_ = true;
    bool mouseInside_ = false;
    TGradientStyle gradientStyle_ = TGradientStyle::gsNone;
    TColor gradientColor1_ = clBlack;
    TColor gradientColor2_ = clBlack;
    bool gradientSwapped_ = false;
    bool disabledLook_ = false;
    TColor savedFontColor_ = clWindowText;
    TColor savedPenColor_ = clBlack;
    TCursor savedCursor_ = crDefault;
    bool pressed_ = false;

    bool pointerOver_ = false;  // the last edge crossing reported
    bool leftClickArmed_ = false;  // a left press that a release over the button clicks
};

}  // namespace velt::controls
