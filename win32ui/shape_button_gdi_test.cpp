// The GDI painter drawn into a DIB section and read pixel by pixel; where the pictures
// are the same, the expectations are those of the Qt control's tests.
#include "win32ui/shape_button_gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "win32ui/dib_canvas.h"
#include "win32ui/gdi_fonts.h"

namespace velt::win32ui {
namespace {

using namespace velt::controls;

// A colour no painter uses: a pixel of it was not painted.
constexpr Rgb kUntouched{13, 57, 91};

// Owns the painted canvas. Every check reads pixels straight from it after painting has finished.
struct Picture {
    std::unique_ptr<DibCanvas> canvas;
    // Reads a pixel the painter should have drawn in grey and returns that grey level. If red,
    // green and blue differ, the test fails and reports the coordinates.
    int GreyAt(int x, int y) const {
        const Rgb p = canvas->Pixel(x, y);
        EXPECT_EQ(p.red, p.green) << x << "," << y;
        EXPECT_EQ(p.green, p.blue) << x << "," << y;
        return p.red;
    }
    bool Untouched(int x, int y) const { return canvas->Pixel(x, y) == kUntouched; }
    // The bounding box of the pixels darker than `below` in red (the black caption).
    RECT Ink(int below = 150) const {
        // Starts inverted, so a canvas with no matching pixel keeps right <= left, which Empty
        // reports. Each hit widens the box, with right and bottom one past the last pixel.
        RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = 0; y < canvas->Height(); ++y)
            for (int x = 0; x < canvas->Width(); ++x)
                if (canvas->Pixel(x, y) != kUntouched && canvas->Pixel(x, y).red < below) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

// True for a box that no pixel ever widened, such as the result of Ink on a canvas without ink.
bool Empty(const RECT& r) { return r.right <= r.left; }

// Owns one font from CreateGulimCheFont for the length of a test and deletes it when the test
// ends.
class Font {
public:
    Font() : font_(CreateGulimCheFont(12, true)) {}
    ~Font() { DeleteObject(font_); }
    HFONT get() const { return font_; }

private:
    HFONT font_;
};

// Each call gets a fresh canvas filled with kUntouched, so any pixel of another colour was put
// there by PaintShapeButton.
Picture Paint(int width, int height, const ShapeButtonLook& look, const ShapeButtonContent& content = {}) {
    Picture picture;
    picture.canvas = std::make_unique<DibCanvas>(width, height, kUntouched);
    PaintShapeButton(picture.canvas->Dc(), width, height, look, content);
    return picture;
}

// A plain button: no pen, no brush, only what the test turns on.
ShapeButtonLook Bare() {
    ShapeButtonLook look;
    look.pen.Width = 0;
    look.pen.Style = TPenStyle::psClear;
    look.brush.Style = TBrushStyle::bsClear;
    look.fontColor = clBlack;
    return look;
}

// The connect button of the launcher window.
ShapeButtonLook ConnectButton() {
    ShapeButtonLook look;
    look.shape = TShapeType::stRoundRect;
    look.brush = {RgbColor(247, 247, 247), TBrushStyle::bsSolid};
    look.pen = {RgbColor(201, 201, 201), TPenStyle::psSolid, 1};
    look.gradientStyle = TGradientStyle::gsEzButton;
    look.gradientColor1 = clWhite;
    look.gradientColor2 = clSilver;
    look.fontColor = clBlack;
    return look;
}

TEST(ShapeButtonGdi, GradientBandsLandOnThePixels) {
    struct Probe {
        int x, y, grey;
    };
    struct Case {
        const char* name;
        int width, height;
        TGradientStyle style;
        TColor from, to;
        std::vector<Probe> probes;
    };
    // White to silver down 40 rows: row 10 lands at 240 and row 39 at 194, the same on both edge
    // columns.
    std::vector<Case> cases = {
        {"vertical white to silver over 40", 20, 40, TGradientStyle::gsVertical, clWhite, clSilver,
         {{0, 0, 255}, {19, 0, 255}, {0, 10, 240}, {19, 10, 240}, {0, 39, 194}, {19, 39, 194}}},
        {"horizontal black to white over 10", 10, 4, TGradientStyle::gsHorizontal, clBlack, clWhite, {}},
        {"hundred pixels get two-pixel bands", 8, 100, TGradientStyle::gsVertical, clWhite, clSilver, {}},
    };
    // Black to white over ten columns: each level is 255 * x / 10 truncated, e.g. x = 3 gives 765
    // / 10 = 76, and all four rows of a column share it.
    const int levels[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 4; ++y) cases[1].probes.push_back({x, y, levels[x]});
    for (int band = 0; band < 50; ++band) {
        // Fifty bands of two rows from white 255 to silver 192. The span of 63, scaled by 100, is
        // cut into 50 steps of -126. Band 1 gives 255 - 1 = 254 and band 49 gives 255 + (-6174 /
        // 100) = 194.
        const int grey = 255 + ((-6300 / 50) * band) / 100;
        cases[2].probes.push_back({3, 2 * band, grey});
        cases[2].probes.push_back({3, 2 * band + 1, grey});
    }
    for (const Case& c : cases) {
        ShapeButtonLook look = Bare();
        look.gradientStyle = c.style;
        look.gradientColor1 = c.from;
        look.gradientColor2 = c.to;
        const Picture picture = Paint(c.width, c.height, look);
        for (const Probe& p : c.probes) EXPECT_EQ(picture.GreyAt(p.x, p.y), p.grey) << c.name << " " << p.x << "," << p.y;
    }
}

TEST(ShapeButtonGdi, ConnectButtonFaceStripAndFrame) {
    const Font font;
    const Picture image = Paint(94, 39, ConnectButton(), {L"연결", font.get()});
    const int x = 10;  // clear of the caption and the corners
    EXPECT_EQ(image.GreyAt(x, 0), 201);  // frame
    for (int y = 1; y <= 29; ++y) EXPECT_EQ(image.GreyAt(x, y), 255) << y;  // white face
    int previous = 255;
    for (int y = 30; y <= 37; ++y) {  // the squeezed gradient, darkening downwards
        const int grey = image.GreyAt(x, y);
        EXPECT_LT(grey, 255) << y;
        EXPECT_LE(grey, previous) << y;
        EXPECT_GE(grey, 194) << y;
        previous = grey;
    }
    // The strip must end clearly darker than white, not merely a level or two below it.
    EXPECT_LT(previous, 215);
    EXPECT_EQ(image.GreyAt(x, 38), 201);  // frame
    // The side frame columns 0 and 93 carry the pen colour at mid height, and the white face
    // starts just inside them.
    EXPECT_EQ(image.GreyAt(0, 19), 201);
    EXPECT_EQ(image.GreyAt(93, 19), 201);
    EXPECT_EQ(image.GreyAt(1, 19), 255);
    EXPECT_EQ(image.GreyAt(92, 19), 255);
    // The brush colour is hidden under the face and the clear-brush outline.
    const Picture bare = Paint(94, 39, ConnectButton());
    // Without a caption, no pixel of the painted button may show the brush's 247 grey.
    for (int py = 0; py < 39; ++py)
        for (int px = 0; px < 94; ++px) ASSERT_NE(bare.canvas->Pixel(px, py), (Rgb{247, 247, 247})) << px << "," << py;
    // The caption sits inside (1, 1, 93, 38), centred.
    const RECT box = image.Ink();
    ASSERT_FALSE(Empty(box));
    // (left + right - 1) / 2 is the middle inked column, since right is one past the last. 47 is
    // half of the 94 columns and 19 half of the 39 rows.
    EXPECT_NEAR((box.left + box.right - 1) / 2, 47, 2);
    EXPECT_NEAR((box.top + box.bottom - 1) / 2, 19, 3);
}

TEST(ShapeButtonGdi, PressedCaptionMovesOnePixelDown) {
    const Font font;
    ShapeButtonLook look = ConnectButton();
    const Picture rest = Paint(94, 39, look, {L"연결", font.get()});
    look.pressed = true;
    const Picture pressed = Paint(94, 39, look, {L"연결", font.get()});
    bool differs = false;
    // Rows 2 to 27 keep y + 1 within the white face rows 1 to 29, so the pressed picture must
    // equal the resting one shifted down a row. The differs flag then rules out a caption that
    // never moved, which an all-white face would also let pass.
    for (int y = 2; y <= 27; ++y)
        for (int x = 6; x <= 87; ++x) {  // clear of the rounded corners
            ASSERT_EQ(pressed.canvas->Pixel(x, y + 1), rest.canvas->Pixel(x, y)) << x << "," << y;
            differs |= pressed.canvas->Pixel(x, y) != rest.canvas->Pixel(x, y);
        }
    EXPECT_TRUE(differs);
}

TEST(ShapeButtonGdi, SquareOnAWideButton) {
    ShapeButtonLook look;
    look.shape = TShapeType::stSquare;
    look.pen = {clBlack, TPenStyle::psSolid, 1};
    look.brush.Style = TBrushStyle::bsClear;
    const Picture image = Paint(94, 39, look);
    // On a 94 by 39 button the square has side 39 and is centred across the width. Its left edge
    // is column 27 and its right edge 27 + 39 - 1 = 65, leaving columns 26 and 66 untouched.
    EXPECT_EQ(image.GreyAt(27, 19), 0);
    EXPECT_EQ(image.GreyAt(65, 19), 0);
    EXPECT_EQ(image.GreyAt(40, 0), 0);
    EXPECT_EQ(image.GreyAt(40, 38), 0);
    EXPECT_TRUE(image.Untouched(26, 19));
    EXPECT_TRUE(image.Untouched(66, 19));
    EXPECT_TRUE(image.Untouched(40, 19));  // clear brush: nothing inside
}

TEST(ShapeButtonGdi, EqualColoursFillTheFaceAndSqueezeTheBlankPicture) {
    ShapeButtonLook look = ConnectButton();
    look.gradientColor1 = look.gradientColor2 = clSilver;
    const Picture image = Paint(94, 39, look);
    // With both colours silver, the face rows 1 to 29 are flat 192 and the strip rows 30 to 37
    // come out white 255.
    for (int y = 1; y <= 29; ++y) EXPECT_EQ(image.GreyAt(47, y), 192) << y;
    for (int y = 30; y <= 37; ++y) EXPECT_EQ(image.GreyAt(47, y), 255) << y;
}

TEST(ShapeButtonGdi, WithoutGradientTheBrushFillsTheShape) {
    ShapeButtonLook look;
    look.pen.Style = TPenStyle::psClear;
    look.brush = {clRed, TBrushStyle::bsSolid};
    const Picture image = Paint(30, 20, look);
    // The fill reaches the corner pixel (0, 0).
    EXPECT_EQ(image.canvas->Pixel(10, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(image.canvas->Pixel(0, 0), (Rgb{255, 0, 0}));
    // No pen: one pixel less wide and high, as a frameless rectangle is filled.
    EXPECT_TRUE(image.Untouched(29, 10));
    EXPECT_TRUE(image.Untouched(10, 19));
}

TEST(ShapeButtonGdi, SwappedGradientIsPlainAndReversedWithoutStrip) {
    ShapeButtonLook look = ConnectButton();
    look.gradientSwapped = true;
    const Picture image = Paint(94, 39, look);
    // Swapped colours give one gradient over rows 1 to 37, from silver toward white, with no white
    // face. Row 1 is 192 + 157 / 100 = 193 and row 37 is 192 + 5809 / 100 = 250.
    for (int y = 1; y <= 37; ++y) EXPECT_EQ(image.GreyAt(47, y), 192 + ((6300 / 40) * y) / 100) << y;
}

TEST(ShapeButtonGdi, GraphicAtTheTopLeft) {
    DibCanvas blue(5, 4, {0, 0, 255});
    ShapeButtonLook look;
    // A clear pen of width 2 draws nothing, so only the graphic can mark the canvas.
    look.pen = {clBlack, TPenStyle::psClear, 2};
    look.brush.Style = TBrushStyle::bsClear;
    ShapeButtonContent content;
    // A bitmap may sit in one DC at a time: the test's canvas lets go of it first.
    const HBITMAP picture = static_cast<HBITMAP>(CopyImage(blue.Bitmap(), IMAGE_BITMAP, 0, 0, 0));
    content.graphic = picture;
    const Picture image = Paint(40, 30, look, content);
    // The copy is only needed while painting, which has finished when Paint returns.
    DeleteObject(picture);
    // The 5 by 4 bitmap lands one pixel in from the corner, covering columns 1 to 5 and rows 1 to
    // 4, so (6, 4) and (0, 0) stay unpainted.
    EXPECT_EQ(image.canvas->Pixel(1, 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(image.canvas->Pixel(5, 4), (Rgb{0, 0, 255}));
    EXPECT_TRUE(image.Untouched(6, 4));
    EXPECT_TRUE(image.Untouched(0, 0));
}

class CaptionGdi : public ::testing::Test {
protected:
    // Paints a caption-only Bare button and returns its ink box at threshold 250, so the pale edge
    // pixels of the letters count too.
    RECT Ink(const std::wstring& caption, int width = 120, int height = 60) {
        return Paint(width, height, look, {caption, font.get()}).Ink(250);
    }
    ShapeButtonLook look = Bare();
    Font font;
};

TEST_F(CaptionGdi, CarriageReturnsBreakLines) {
    const RECT twoLines = Ink(L"A\rB");
    const RECT oneLine = Ink(L"AB");
    // Two lines must be more than 6 pixels taller than one line, and narrower, since each line
    // holds only one letter.
    EXPECT_GT(twoLines.bottom - twoLines.top, oneLine.bottom - oneLine.top + 6);
    EXPECT_LT(twoLines.right - twoLines.left, oneLine.right - oneLine.left);
}

TEST_F(CaptionGdi, AlignmentAndLayoutPlaceTheText) {
    auto inkFor = [&](TAlignment align, TTextLayout layout) {
        look.alignment = align;
        look.textLayout = layout;
        return Ink(L"W");
    };
    const RECT topLeft = inkFor(TAlignment::taLeftJustify, TTextLayout::tlTop);
    const RECT centre = inkFor(TAlignment::taCenter, TTextLayout::tlCenter);
    const RECT bottomRight = inkFor(TAlignment::taRightJustify, TTextLayout::tlBottom);
    // Top-left ink starts within a few pixels of the corner. The centre and bottom-right cases are
    // measured against the 120 by 60 canvas, whose middle is (60, 30).
    EXPECT_LE(topLeft.left, 2);
    EXPECT_LE(topLeft.top, 5);
    EXPECT_NEAR((centre.left + centre.right - 1) / 2, 60, 2);
    EXPECT_NEAR((centre.top + centre.bottom - 1) / 2, 30, 3);
    EXPECT_GE(bottomRight.right - 1, 116);
    EXPECT_GE(bottomRight.bottom - 1, 52);
    // Alignment and layout only move the text, so the ink keeps its width and height across the
    // cases.
    EXPECT_EQ(topLeft.right - topLeft.left, centre.right - centre.left);
    EXPECT_EQ(centre.bottom - centre.top, bottomRight.bottom - bottomRight.top);
}

TEST_F(CaptionGdi, TallCaptionStartsAtTheTopAndIsClipped) {
    look.pen.Width = 1;  // caption rectangle (1, 1, 39, 29)
    for (TTextLayout layout : {TTextLayout::tlCenter, TTextLayout::tlBottom}) {
        look.textLayout = layout;
        // Six lines do not fit in 30 rows. In both layouts the text starts at the top and its ink
        // ends by row 28, inside the caption rectangle. It must also reach row 20, so the lines
        // were really drawn.
        const RECT ink = Ink(L"1\r2\r3\r4\r5\r6", 40, 30);
        EXPECT_LE(ink.top, 4);
        EXPECT_LE(ink.bottom - 1, 28);
        EXPECT_GE(ink.bottom - 1, 20);
    }
}

TEST_F(CaptionGdi, AmpersandUnderlinesTheNextLetter) {
    const Picture plain = Paint(120, 60, look, {L"AB", font.get()});
    const Picture marked = Paint(120, 60, look, {L"A&B", font.get()});
    const RECT letters = plain.Ink(250);
    // Bounds only the pixels that differ between the two pictures. Bottom is never widened, since
    // only left, top and right are checked.
    RECT changed{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            if (plain.canvas->Pixel(x, y) != marked.canvas->Pixel(x, y)) {
                changed.left = std::min<LONG>(changed.left, x);
                changed.top = std::min<LONG>(changed.top, y);
                changed.right = std::max<LONG>(changed.right, x + 1);
            }
    ASSERT_FALSE(Empty(changed)) << "no underline";
    // The change must lie right of the middle of the letters, under B, and below their middle,
    // where an underline sits.
    EXPECT_GE(changed.left, (letters.left + letters.right - 1) / 2 - 1);  // under B only
    EXPECT_GT(changed.top, (letters.top + letters.bottom - 1) / 2);      // below the middle
    // A doubled ampersand draws one visible ampersand, so the ink grows wider than that of AB.
    const RECT doubled = Ink(L"A&&B");
    EXPECT_GT(doubled.right - doubled.left, letters.right - letters.left);  // a visible ampersand
}

// With no caption, the box from Ink stays inverted.
TEST_F(CaptionGdi, EmptyCaptionDrawsNoText) { EXPECT_TRUE(Empty(Ink(L""))); }

}  // namespace
}  // namespace velt::win32ui
