/*
 * Renders shape buttons into transparent images and checks their pixels. The paint tests cover
 * gradient greys, the gsEzButton face and strip, frames, pictures, caption placement and
 * mnemonics, and which calls paint at once. A mouse group sends presses, releases, moves, enter
 * and leave events and checks callback order, the frame and cursors. A last group checks the state
 * Disable, Enable and KeepFrame leave behind.
 */
#include "controls/shape_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>
#include <QtTest/QTest>

#include "controls/fonts.h"

namespace velt::controls {
namespace {

QImage Render(QWidget& widget) {
    // The transparent fill lets Untouched tell pixels nothing painted from painted ones.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int GreyAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    // Besides returning the red channel, it fails the test unless the pixel is an opaque grey.
    EXPECT_EQ(qRed(p), qGreen(p)) << x << "," << y;
    EXPECT_EQ(qGreen(p), qBlue(p)) << x << "," << y;
    EXPECT_EQ(qAlpha(p), 255) << x << "," << y;
    return qRed(p);
}

bool Untouched(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// The connect button of the launcher window.
void MakeConnectButton(TShapeButton& b) {
    // Size comes first here, but each setter only invalidates, so geometry is worked out at render
    // time anyway.
    b.resize(94, 39);
    b.SetShape(TShapeType::stRoundRect);
    b.SetBrushColor(RgbColor(247, 247, 247));
    b.SetPenColor(RgbColor(201, 201, 201));
    b.SetGradientStyle(TGradientStyle::gsEzButton);
    b.SetGradientColor1(clWhite);
    b.SetGradientColor2(clSilver);
    b.setFont(GulimCheFont(12, true));
    b.SetFontColor(clBlack);
    b.SetCaption(QStringLiteral("연결"));
    b.SetKeepFrame(true);
}

// A plain button: no pen, no brush, only what the test turns on.
void MakeBare(TShapeButton& b, int width, int height) {
    b.resize(width, height);
    // Pen width 0 makes the shape the whole widget. The constructor already left pen and brush
    // clear, so only what each test switches on shows.
    b.SetPenWidth(0);
    b.SetFontColor(clBlack);
}

// The bounding box of the pixels the caption inked (black on an untouched image).
QRect InkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(ShapeButtonPaint, VerticalWhiteToSilverOverForty) {
    TShapeButton b;
    MakeBare(b, 20, 40);
    b.SetGradientStyle(TGradientStyle::gsVertical);
    b.SetGradientColor1(clWhite);
    b.SetGradientColor2(clSilver);
    const QImage image = Render(b);
    // The shape spans the whole widget, so both edge columns carry the same vertical gradient.
    for (int x : {0, 19}) {
        EXPECT_EQ(GreyAt(image, x, 0), 255);
        EXPECT_EQ(GreyAt(image, x, 10), 240);
        EXPECT_EQ(GreyAt(image, x, 39), 194);
    }
}

TEST(ShapeButtonPaint, HorizontalBlackToWhiteOverTen) {
    TShapeButton b;
    MakeBare(b, 10, 4);
    b.SetGradientStyle(TGradientStyle::gsHorizontal);
    b.SetGradientColor1(clBlack);
    b.SetGradientColor2(clWhite);
    const QImage image = Render(b);
    const int expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229};
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(GreyAt(image, x, y), expected[x]) << x << "," << y;
}

TEST(ShapeButtonPaint, HundredPixelsGetTwoPixelBands) {
    TShapeButton b;
    MakeBare(b, 8, 100);
    b.SetGradientStyle(TGradientStyle::gsVertical);
    b.SetGradientColor1(clWhite);
    b.SetGradientColor2(clSilver);
    const QImage image = Render(b);
    for (int band = 0; band < 50; ++band) {
        // The grey steps from 255 toward 192 by (192 - 255) × 100 / 50 hundredths per band,
        // truncated. Band 10 gives 255 + (-1260) / 100 = 255 - 12 = 243.
        const int grey = 255 + ((-6300 / 50) * band) / 100;
        EXPECT_EQ(GreyAt(image, 3, 2 * band), grey) << band;
        EXPECT_EQ(GreyAt(image, 3, 2 * band + 1), grey) << band;
    }
}

TEST(ShapeButtonPaint, ConnectButtonFaceStripAndFrame) {
    TShapeButton b;
    MakeConnectButton(b);
    const QImage image = Render(b);
    const int x = 10;  // clear of the caption and the corners
    // Rows 0 and 38 are the outline, rows 1 to 29 the white face, and rows 30 to 37 the visible
    // part of the strip that starts at 30.
    EXPECT_EQ(GreyAt(image, x, 0), 201);  // frame
    for (int y = 1; y <= 29; ++y) EXPECT_EQ(GreyAt(image, x, y), 255) << y;  // white face
    int previous = 255;
    for (int y = 30; y <= 37; ++y) {  // the squeezed gradient, darkening downwards
        const int grey = GreyAt(image, x, y);
        EXPECT_LT(grey, 255) << y;
        EXPECT_LE(grey, previous) << y;
        EXPECT_GE(grey, 194) << y;
        previous = grey;
    }
    // The strip has to end below 215, so it really runs toward silver and is not just off-white.
    EXPECT_LT(previous, 215);
    EXPECT_EQ(GreyAt(image, x, 38), 201);  // frame
    // Columns 0 and 93 are the frame; 1 and 92 are already face.
    EXPECT_EQ(GreyAt(image, 0, 19), 201);
    EXPECT_EQ(GreyAt(image, 93, 19), 201);
    EXPECT_EQ(GreyAt(image, 1, 19), 255);
    EXPECT_EQ(GreyAt(image, 92, 19), 255);
    // The brush colour is hidden under the face and the clear-brush outline.
    b.SetCaption(QString());
    const QImage bare = Render(b);
    // No pixel anywhere shows the brush colour.
    for (int py = 0; py < bare.height(); ++py)
        for (int px = 0; px < bare.width(); ++px)
            ASSERT_NE(bare.pixel(px, py), qRgb(247, 247, 247)) << px << "," << py;
    // The caption sits inside (1, 1, 93, 38), centred.
    QImage ink(image.size(), QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    for (int py = 0; py < image.height(); ++py)
        for (int px = 0; px < image.width(); ++px)
            if (qRed(image.pixel(px, py)) < 150) ink.setPixel(px, py, qRgb(0, 0, 0));
    const QRect box = InkBox(ink);
    ASSERT_FALSE(box.isEmpty());
    // (1, 1, 93, 38) is centred near (47, 19).
    EXPECT_NEAR(box.center().x(), 47, 2);
    EXPECT_NEAR(box.center().y(), 19, 3);
}

TEST(ShapeButtonPaint, PressedCaptionMovesOnePixelDown) {
    TShapeButton b;
    MakeConnectButton(b);
    b.show();
    const QImage rest = Render(b);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(40, 20));
    ASSERT_TRUE(b.Pressed());
    const QImage pressed = Render(b);
    EXPECT_NE(rest, pressed);
    // Rows 2 to 27 keep y + 1 inside the uniform white face, above strip row 30, so only the
    // caption can differ, and it moved down exactly one row.
    for (int y = 2; y <= 27; ++y)
        for (int x = 6; x <= 87; ++x)  // clear of the rounded corners
            ASSERT_EQ(pressed.pixel(x, y + 1), rest.pixel(x, y)) << x << "," << y;
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(b.Pressed());
    // With KeepFrame on, the release leaves the frame, so the picture equals the one before the
    // press.
    EXPECT_EQ(Render(b), rest);
}

TEST(ShapeButtonPaint, SquareOnAWideButton) {
    TShapeButton b;
    b.resize(94, 39);
    b.SetShape(TShapeType::stSquare);
    b.SetPenColor(clBlack);
    b.SetKeepFrame(true);
    const QImage image = Render(b);
    // The square {27, 0, 66, 39} has its outline on columns 27 and 65 and rows 0 and 38.
    EXPECT_EQ(GreyAt(image, 27, 19), 0);
    EXPECT_EQ(GreyAt(image, 65, 19), 0);
    EXPECT_EQ(GreyAt(image, 40, 0), 0);
    EXPECT_EQ(GreyAt(image, 40, 38), 0);
    EXPECT_TRUE(Untouched(image, 26, 19));
    EXPECT_TRUE(Untouched(image, 66, 19));
    EXPECT_TRUE(Untouched(image, 40, 19));  // clear brush: nothing inside
}

TEST(ShapeButtonPaint, EqualColoursFillTheFaceAndSqueezeTheBlankPicture) {
    TShapeButton b;
    MakeConnectButton(b);
    b.SetCaption(QString());
    b.SetGradientColor1(clSilver);
    b.SetGradientColor2(clSilver);
    const QImage image = Render(b);
    // With equal colours the face is silver, and the strip copies the off-screen picture's white
    // start.
    for (int y = 1; y <= 29; ++y) EXPECT_EQ(GreyAt(image, 47, y), 192) << y;
    for (int y = 30; y <= 37; ++y) EXPECT_EQ(GreyAt(image, 47, y), 255) << y;
}

TEST(ShapeButtonPaint, WithoutGradientTheBrushFillsTheShape) {
    TShapeButton b;
    b.resize(30, 20);
    b.SetBrushColor(clRed);
    const QImage image = Render(b);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    // No pen: one pixel less wide and high, as a frameless rectangle is filled.
    EXPECT_TRUE(Untouched(image, 29, 10));
    EXPECT_TRUE(Untouched(image, 10, 19));
}

TEST(ShapeButtonPaint, ChangeGradientPaintsPlainReversedGradientWithoutStrip) {
    TShapeButton b;
    MakeConnectButton(b);
    b.SetCaption(QString());
    b.ChangeGradient(true);
    const QImage image = Render(b);
    // Silver at the top running to white at the bottom, band by band, no strip.
    for (int y = 1; y <= 37; ++y)
        EXPECT_EQ(GreyAt(image, 47, y), 192 + ((6300 / 40) * y) / 100) << y;
    b.ChangeGradient(false);
    // Swapping back brings back the white face.
    EXPECT_EQ(GreyAt(Render(b), 47, 10), 255);
}

TEST(ShapeButtonPaint, GraphicAtTheTopLeftOutlivesItsOwner) {
    TShapeButton b;
    b.resize(40, 30);
    b.SetPenWidth(2);
    {
        QPixmap picture(5, 4);
        picture.fill(Qt::blue);
        b.SetGraphic(&picture);
    }  // the caller's picture is gone; the button's is not
    const QImage image = Render(b);
    // Pen width 2 puts the 5 × 4 picture at (1, 1) to (5, 4). The pen and brush stay clear, so
    // everything around it is untouched.
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(5, 4), qRgb(0, 0, 255));
    EXPECT_TRUE(Untouched(image, 6, 4));
    EXPECT_TRUE(Untouched(image, 0, 0));
    b.SetGraphic(nullptr);
    EXPECT_EQ(b.Graphic(), nullptr);
    EXPECT_TRUE(Untouched(Render(b), 1, 1));
}

class CaptionTest : public ::testing::Test {
protected:
    CaptionTest() {
        MakeBare(b, 120, 60);
        b.setFont(GulimCheFont(12, true));
    }
    QRect Ink() { return InkBox(Render(b)); }
    TShapeButton b;
};

TEST_F(CaptionTest, CaretsAreLineBreaksAndReadBack) {
    b.SetCaption("A^B");
    EXPECT_EQ(b.Caption(), "A^B");
    const QRect twoLines = Ink();
    b.SetCaption("AB");
    const QRect oneLine = Ink();
    // The break stacks the letters, so the caption is taller by more than one extra line's worth
    // and narrower.
    EXPECT_GT(twoLines.height(), oneLine.height() + 6);
    EXPECT_LT(twoLines.width(), oneLine.width());
    b.SetCaption("A\rB");
    EXPECT_EQ(b.Caption(), "A^B");
}

TEST_F(CaptionTest, AlignmentAndLayoutPlaceTheText) {
    b.SetCaption("W");
    struct Place {
        TAlignment align;
        TTextLayout layout;
    };
    auto inkFor = [&](Place p) {
        b.SetAlignment(p.align);
        b.SetTextLayOut(p.layout);
        return Ink();
    };
    const QRect topLeft = inkFor({TAlignment::taLeftJustify, TTextLayout::tlTop});
    const QRect centre = inkFor({TAlignment::taCenter, TTextLayout::tlCenter});
    const QRect bottomRight = inkFor({TAlignment::taRightJustify, TTextLayout::tlBottom});
    // With pen 0 the caption rectangle is the whole 120 × 60 widget. Each placement moves the same
    // glyph without changing its size.
    EXPECT_LE(topLeft.left(), 2);
    EXPECT_LE(topLeft.top(), 5);
    EXPECT_NEAR(centre.center().x(), 60, 2);
    EXPECT_NEAR(centre.center().y(), 30, 3);
    EXPECT_GE(bottomRight.right(), 116);
    EXPECT_GE(bottomRight.bottom(), 52);
    EXPECT_EQ(topLeft.size(), centre.size());
    EXPECT_EQ(centre.size(), bottomRight.size());
}

TEST_F(CaptionTest, TallCaptionStartsAtTheTopAndIsClipped) {
    b.resize(40, 30);
    // Six lines of a 12-point font are taller than the 28 rows available.
    b.SetPenWidth(1);  // caption rectangle (1, 1, 39, 29)
    b.SetCaption("1^2^3^4^5^6");
    for (TTextLayout layout : {TTextLayout::tlCenter, TTextLayout::tlBottom}) {
        b.SetTextLayOut(layout);
        const QRect ink = Ink();
        // CaptionTop clamps, so both layouts start at the rectangle's top. The clip ends the ink
        // by row 28, the last row before the exclusive bottom 29.
        EXPECT_LE(ink.top(), 4);
        EXPECT_LE(ink.bottom(), 28);
        EXPECT_GE(ink.bottom(), 20);
    }
}

TEST_F(CaptionTest, AmpersandUnderlinesTheNextLetter) {
    b.SetCaption("AB");
    const QImage plain = Render(b);
    b.SetCaption("A&B");
    const QImage marked = Render(b);
    const QRect letters = InkBox(plain);
    QRect changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != marked.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty()) << "no underline";
    // The underline changes pixels only from B's side and below the middle of the letters.
    EXPECT_GE(changed.left(), letters.center().x() - 1);  // under B only
    EXPECT_GT(changed.top(), letters.center().y());       // below the middle of the letters
    b.SetCaption("A&&B");
    // "&&" prints an ampersand, which widens the ink.
    EXPECT_GT(Ink().width(), letters.width());  // a visible ampersand between them
}

TEST_F(CaptionTest, EmptyCaptionDrawsNoText) {
    b.SetCaption("");
    EXPECT_TRUE(Ink().isEmpty());
}

class PaintCounter : public TShapeButton {
public:
    // Counts Paint calls, so repaint() and update() can be told apart without looking at pixels.
    int paints = 0;

protected:
    void Paint(QPainter& painter) override {
        ++paints;
        TShapeButton::Paint(painter);
    }
};

TEST(ShapeButtonPaint, CaptionAndLookChangesPaintAtOnce) {
    PaintCounter b;
    b.resize(50, 20);
    b.show();
    // Runs the paint that showing queued, so the count starts from a settled widget.
    QApplication::processEvents();
    b.paints = 0;
    // Each call below that uses repaint() adds one paint before returning.
    b.SetCaption("");  // unchanged, still painted
    EXPECT_EQ(b.paints, 1);
    b.Disable(clGray, clGray);
    EXPECT_EQ(b.paints, 2);
    b.Enable();
    EXPECT_EQ(b.paints, 3);
    b.ChangeGradient(true);
    EXPECT_EQ(b.paints, 4);
    b.ChangeGradient(true);  // same value: nothing
    EXPECT_EQ(b.paints, 4);
    // SetGradientColor1 only calls update, whose paint waits for the event loop, so the count
    // stays put.
    b.SetGradientColor1(clRed);  // only invalidates
    EXPECT_EQ(b.paints, 4);
}

class ShapeButtonMouse : public ::testing::Test {
protected:
    ShapeButtonMouse() {
        b.resize(94, 39);
        b.SetPenColor(clBlack);
        b.OnMouseDown = [this](TShapeButton&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
            log += "down(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        };
        b.OnMouseUp = [this](TShapeButton&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            log += "up ";
        };
        b.OnClick = [this](TShapeButton&) { log += "click "; };
        b.OnMouseEnter = [this](TShapeButton&) { log += "enter "; };
        b.OnMouseLeave = [this](TShapeButton&) { log += "leave "; };
        b.show();
    }
    // MouseEnter and MouseLeave change the screen cursor, so it is reset here to keep it from
    // carrying into the next test.
    ~ShapeButtonMouse() override { SetScreenCursor(crDefault); }
    void Enter() {
        // A hand-made enter event reaches enterEvent just as the platform's would.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&b, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&b, &event);
    }
    TShapeButton b;
    std::string log;
};

TEST_F(ShapeButtonMouse, PressAndReleaseOverTheButton) {
    Enter();
    // Entering while enabled sets the hand cursor.
    EXPECT_EQ(b.Cursor(), crHandPoint);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_TRUE(b.Pressed());
    EXPECT_EQ(b.Pen().Style, TPenStyle::psSolid);  // frame while held
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(11, 12));
    EXPECT_FALSE(b.Pressed());
    EXPECT_EQ(b.Pen().Style, TPenStyle::psClear);  // KeepFrame off: frame gone again
    // Click comes before up because mouseReleaseEvent clicks before calling MouseUp.
    EXPECT_EQ(log, "enter down(10,12) click up ");
}

TEST_F(ShapeButtonMouse, KeepFrameKeepsThePenAfterRelease) {
    b.SetKeepFrame(true);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(b.Pen().Style, TPenStyle::psSolid);
    EXPECT_FALSE(b.Pressed());
}

TEST_F(ShapeButtonMouse, LeavingBeforeTheReleaseCancelsClickAndUp) {
    Enter();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 12));
    Leave();
    EXPECT_FALSE(b.MouseInside());
    // Leaving already cleared mouseInside_, and the release at x = 200 is outside, so neither
    // click nor up is logged; pressed is still cleared.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(log, "enter down(10,12) leave ");
    EXPECT_FALSE(b.Pressed());
}

TEST_F(ShapeButtonMouse, DraggingOutWhileHeldCountsAsLeaving) {
    Enter();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 12));
    // The move has no button in its own field but the left button held in its buttons(), lying
    // outside the widget, so mouseMoveEvent reports a leave.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 12), QPointF(150, 12), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &move);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(150, 12));
    // pointerOver_ is already false, so this Leave does nothing.
    Leave();  // the platform's own report after the release is not a second exit
    EXPECT_EQ(log, "enter down(10,12) leave ");
}

TEST_F(ShapeButtonMouse, DoubleClickClicksOnce) {
    const QPointF at(10, 12);
    QTest::mouseClick(&b, Qt::LeftButton, {}, at.toPoint());
    QMouseEvent second(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(&b, &second);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, at.toPoint());
    // The double-click press runs MouseDown and disarms the click, so its release logs up without
    // click.
    EXPECT_EQ(log, "down(10,12) click up down(10,12) up ");
}

TEST_F(ShapeButtonMouse, DisabledIgnoresTheMouseButFollowsThePointer) {
    b.SetCursor(crHandPoint);
    b.SetEnabled(false);
    EXPECT_EQ(b.Cursor(), crDefault);
    Enter();
    // mouseInside_ follows the pointer while disabled, but the hand cursor is not set and no
    // callback runs.
    EXPECT_TRUE(b.MouseInside());
    EXPECT_EQ(b.Cursor(), crDefault);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_FALSE(b.Pressed());
    // A disabled press never makes the frame solid.
    EXPECT_EQ(b.Pen().Style, TPenStyle::psClear);  // no frame
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 12));
    Leave();
    EXPECT_FALSE(b.MouseInside());
    EXPECT_EQ(log, "");
    b.SetEnabled(true);
    EXPECT_EQ(b.Cursor(), crDefault);  // becoming enabled restores no cursor
}

TEST_F(ShapeButtonMouse, LeavingRestoresTheScreenCursorSeenOnEntry) {
    SetScreenCursor(crHourGlass);
    Enter();
    SetScreenCursor(crDefault);
    Leave();
    // Entry saved the hourglass, so leaving restores it even though the screen cursor changed in
    // between.
    EXPECT_EQ(ScreenCursor(), crHourGlass);
}

TEST(ShapeButtonLook, DisableTwiceThenEnableRestoresTheFirstSavedLook) {
    TShapeButton b;
    b.SetFontColor(clNavy);
    b.SetPenColor(clGreen);
    b.SetCursor(crHandPoint);
    b.Disable(clGray, clSilver);
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.Cursor(), crDefault);
    b.Disable(clRed, clMaroon);
    EXPECT_EQ(b.FontColor(), clRed);
    EXPECT_EQ(b.Pen().Color, clMaroon);
    b.Enable();
    EXPECT_EQ(b.FontColor(), clNavy);
    EXPECT_EQ(b.Pen().Color, clGreen);
    // The second Disable saved nothing, so Enable restores the colours and cursor from before the
    // first.
    EXPECT_EQ(b.Cursor(), crHandPoint);
    // Enable restores the look only; the button stays disabled.
    EXPECT_FALSE(b.Enabled());
    EXPECT_FALSE(b.DisabledLook());
}

TEST(ShapeButtonLook, KeepFrameSwitchesThePen) {
    TShapeButton b;
    // Both start clear, as the constructor sets them.
    EXPECT_EQ(b.Pen().Style, TPenStyle::psClear);
    EXPECT_EQ(b.Brush().Style, TBrushStyle::bsClear);
    b.SetKeepFrame(true);
    EXPECT_EQ(b.Pen().Style, TPenStyle::psSolid);
    b.SetKeepFrame(false);
    EXPECT_EQ(b.Pen().Style, TPenStyle::psClear);
}

}  // namespace
}  // namespace velt::controls
