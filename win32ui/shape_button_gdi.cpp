/*
 * Paints the shape button with GDI. PaintShapeButton takes all positions from ComputeShapeGeometry
 * and fills a gradient clipped to the shape's region. For the gsEzButton style it instead draws a
 * face plus a strip copied from an off-screen bitmap. It then draws the outline, which also fills
 * the shape when there is no gradient, followed by the optional bitmap and the caption. Each GDI
 * object it creates sits in a GdiObject that deletes it at scope end. Stock objects are selected
 * back before those deletions, and SaveDC and RestoreDC return the DC to its state on entry.
 */
#include "win32ui/shape_button_gdi.h"

#include <algorithm>

namespace velt::win32ui {

using namespace velt::controls;

COLORREF ToColorRef(TColor color) {
    const Rgb rgb = ColorToRgb(color);
    return RGB(rgb.red, rgb.green, rgb.blue);
}

namespace {

// A GDI object deleted when it goes out of scope.
template <typename Handle>
class GdiObject {
public:
    // Takes ownership of one handle and deletes it once. Copying is disabled, and a null handle is
    // skipped.
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() {
        if (handle_) DeleteObject(handle_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    Handle get() const { return handle_; }

private:
    Handle handle_;
};

void FillGradient(HDC dc, TColor a, TColor b, GradientDirection direction, int left, int top,
                  int width, int height) {
    // GradientFills splits the area into bands, and each band gets its own short-lived solid
    // brush.
    for (const GradientFill& fill : GradientFills(a, b, direction, left, top, width, height)) {
        const GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(fill.color.red, fill.color.green, fill.color.blue)));
        const RECT rect{fill.left, fill.top, fill.left + fill.width, fill.top + fill.height};
        FillRect(dc, &rect, brush.get());
    }
}

// The clip of the gradient fill; regions, like rectangles, leave out their right and
// bottom edges.
HRGN ClipRegion(const ShapeGeometry& g, TShapeType shape) {
    const ShapeRect& c = g.clip;
    // Round and elliptic regions get right + 1 and bottom + 1, so they include the clip
    // rectangle's last column and row.
    if (IsRoundShape(shape))
        return CreateRoundRectRgn(c.left, c.top, c.right + 1, c.bottom + 1, g.cornerSize, g.cornerSize);
    if (IsEllipseShape(shape)) return CreateEllipticRgn(c.left, c.top, c.right + 1, c.bottom + 1);
    return CreateRectRgn(c.left, c.top, c.right, c.bottom);
}

// The gsEzButton look: a face of the first colour with the whole gradient squeezed
// into a strip along the bottom edge. The off-screen picture starts white.
void PaintEzButton(HDC dc, int width, int height, const ShapeGeometry& g, const ShapeButtonLook& look) {
    // The off-screen bitmap is at least 1×1, so it can still be made for a zero-sized button.
    const int pictureWidth = std::max(width, 1);
    const int pictureHeight = std::max(height, 1);
    const HDC off = CreateCompatibleDC(dc);
    const GdiObject<HBITMAP> picture(CreateCompatibleBitmap(dc, pictureWidth, pictureHeight));
    const HGDIOBJ previous = SelectObject(off, picture.get());
    const RECT all{0, 0, pictureWidth, pictureHeight};
    FillRect(off, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const ShapeRect& r = g.shape;
    FillGradient(off, look.gradientColor1, look.gradientColor2, GradientDirection::Vertical, r.left,
                 r.top, g.gradientWidth, g.gradientHeight);

    // The face is painted straight onto dc over the shape rectangle, inside the clip region the
    // caller selected.
    const GdiObject<HBRUSH> face(CreateSolidBrush(ToColorRef(look.gradientColor1)));
    const RECT faceRect{r.left, r.top, r.right, r.bottom};
    FillRect(dc, &faceRect, face.get());
    const ShapeRect& s = g.strip;
    if (s.Width() > 0 && s.Height() > 0) {
        // Row by row, each from the picture's row under its centre, as the Qt control
        // squeezes it (StretchBlt would take the first row of each run, always white).
        SetStretchBltMode(dc, COLORONCOLOR);
        // SqueezedRow picks, for each strip row, a row of the full-height picture. Each copy is
        // one row high and squeezes the picture's full width into the strip's width.
        for (int row = 0; row < s.Height(); ++row)
            StretchBlt(dc, s.left, s.top + row, s.Width(), 1, off, 0,
                       SqueezedRow(row, s.Height(), pictureHeight), pictureWidth, 1, SRCCOPY);
    }
    // The old bitmap is selected back before DeleteDC, so the picture is not in a DC when
    // GdiObject deletes it.
    SelectObject(off, previous);
    DeleteDC(off);
}

HPEN MakePen(const TPen& pen) {
    int style = PS_SOLID;
    switch (pen.Style) {
        // psClear uses the stock null pen; every other style becomes a pen of the given width and
        // colour.
        case TPenStyle::psClear: return static_cast<HPEN>(GetStockObject(NULL_PEN));
        case TPenStyle::psDash: style = PS_DASH; break;
        case TPenStyle::psDot: style = PS_DOT; break;
        case TPenStyle::psDashDot: style = PS_DASHDOT; break;
        case TPenStyle::psDashDotDot: style = PS_DASHDOTDOT; break;
        case TPenStyle::psInsideFrame: style = PS_INSIDEFRAME; break;
        case TPenStyle::psSolid: break;
    }
    return CreatePen(style, pen.Width, ToColorRef(pen.Color));
}

HBRUSH MakeBrush(const TBrush& brush) {
    int hatch = -1;
    switch (brush.Style) {
        // bsClear and bsSolid return directly; the hatch styles share the CreateHatchBrush call
        // below.
        case TBrushStyle::bsClear: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case TBrushStyle::bsSolid: return CreateSolidBrush(ToColorRef(brush.Color));
        case TBrushStyle::bsHorizontal: hatch = HS_HORIZONTAL; break;
        case TBrushStyle::bsVertical: hatch = HS_VERTICAL; break;
        case TBrushStyle::bsFDiagonal: hatch = HS_FDIAGONAL; break;
        case TBrushStyle::bsBDiagonal: hatch = HS_BDIAGONAL; break;
        case TBrushStyle::bsCross: hatch = HS_CROSS; break;
        case TBrushStyle::bsDiagCross: hatch = HS_DIAGCROSS; break;
    }
    return CreateHatchBrush(hatch, ToColorRef(brush.Color));
}

// Carriage returns alone break lines in the caption; DrawTextW is given CR LF.
std::wstring CaptionLines(const std::wstring& caption) {
    // A CR, an LF or a CR LF pair each become one CR LF. For example, "A\rB\nC\r\nD" becomes
    // "A\r\nB\r\nC\r\nD".
    std::wstring text;
    text.reserve(caption.size() + 8);
    for (size_t i = 0; i < caption.size(); ++i) {
        const wchar_t c = caption[i];
        if (c == L'\r' || c == L'\n') {
            text += L"\r\n";
            if (c == L'\r' && i + 1 < caption.size() && caption[i + 1] == L'\n') ++i;
        } else {
            text += c;
        }
    }
    return text;
}

void PaintCaption(HDC dc, const ShapeRect& rect, const ShapeButtonLook& look, const std::wstring& caption) {
    std::wstring text = CaptionLines(caption);
    // DT_NOPREFIX is absent, so an ampersand underlines the next character.
    UINT flags = DT_WORDBREAK | DT_EXPANDTABS;
    switch (look.alignment) {
        case TAlignment::taLeftJustify: flags |= DT_LEFT; break;
        case TAlignment::taRightJustify: flags |= DT_RIGHT; break;
        case TAlignment::taCenter: flags |= DT_CENTER; break;
    }
    int top = rect.top;
    if (look.textLayout != TTextLayout::tlTop) {
        // DT_CALCRECT with DT_WORDBREAK keeps the width and grows the bottom. Starting from a
        // zero-height rectangle therefore yields the wrapped text's height, which CaptionTop turns
        // into the top for the chosen layout.
        RECT measure{rect.left, rect.top, rect.right, rect.top};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, flags | DT_CALCRECT);
        top = CaptionTop(rect, look.textLayout, measure.bottom - measure.top);
    }
    // What does not fit is cut off at the rectangle's edges.
    RECT box{rect.left, top, rect.right, rect.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, flags);
}

}  // namespace

void PaintShapeButton(HDC dc, int width, int height, const ShapeButtonLook& look,
                      const ShapeButtonContent& content) {
    // Saved first so that the clip, the selected objects, the colours and the modes all come back
    // at the end.
    const int saved = SaveDC(dc);
    const ShapeGeometry g = ComputeShapeGeometry(width, height, look.pen.Width, look.shape);
    const ShapeRect& r = g.shape;
    const bool gradient = look.gradientStyle != TGradientStyle::gsNone;

    if (gradient) {
        const GdiObject<HRGN> clip(ClipRegion(g, look.shape));
        // SelectClipRgn copies the region, so deleting it at the end of this block leaves the clip
        // in place.
        SelectClipRgn(dc, clip.get());
        // The swap is tested before the style, so a swapped gsEzButton gets a plain gradient in
        // its style's direction.
        if (look.gradientSwapped) {
            FillGradient(dc, look.gradientColor2, look.gradientColor1, DirectionOf(look.gradientStyle),
                         r.left, r.top, g.gradientWidth, g.gradientHeight);
        } else if (look.gradientStyle == TGradientStyle::gsEzButton) {
            PaintEzButton(dc, width, height, g, look);
        } else {
            FillGradient(dc, look.gradientColor1, look.gradientColor2, DirectionOf(look.gradientStyle),
                         r.left, r.top, g.gradientWidth, g.gradientHeight);
        }
        // The clip is removed so the outline is not cut by it.
        SelectClipRgn(dc, nullptr);
    }

    // The outline; with no gradient the same call fills the shape with the brush.
    const GdiObject<HPEN> pen(MakePen(look.pen));
    // Over a gradient a hollow brush keeps the outline call from painting over the fill.
    const GdiObject<HBRUSH> brush(gradient ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                           : MakeBrush(look.brush));
    SelectObject(dc, pen.get());
    SelectObject(dc, brush.get());
    if (IsRoundShape(look.shape))
        RoundRect(dc, r.left, r.top, r.right, r.bottom, g.cornerSize, g.cornerSize);
    else if (IsEllipseShape(look.shape))
        Ellipse(dc, r.left, r.top, r.right, r.bottom);
    else
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // Stock objects are selected in so that the pen and brush are free when their wrappers delete
    // them.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));

    if (content.graphic) {
        BITMAP info{};
        GetObjectW(content.graphic, sizeof info, &info);
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ previous = SelectObject(source, content.graphic);
        // Drawn at its own size, offset by half the pen width, and not clipped to the shape.
        BitBlt(dc, look.pen.Width / 2, look.pen.Width / 2, info.bmWidth, info.bmHeight, source, 0, 0,
               SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }

    if (!content.caption.empty()) {
        if (content.font) SelectObject(dc, content.font);
        SetTextColor(dc, ToColorRef(look.fontColor));
        // A solid brush gives the text its background; over a gradient it has none.
        if (!gradient && look.brush.Style == TBrushStyle::bsSolid) {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, ToColorRef(look.brush.Color));
        } else {
            SetBkMode(dc, TRANSPARENT);
        }
        // A pressed button draws its caption in the geometry's pressed rectangle.
        PaintCaption(dc, look.pressed ? g.pressedCaptionRect : g.captionRect, look, content.caption);
    }
    RestoreDC(dc, saved);
}

}  // namespace velt::win32ui
