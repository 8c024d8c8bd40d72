/*
 * Translates the controls' pen, brush and cursor values into Qt's enums and keeps one process-wide
 * screen cursor that is applied as Qt's application override cursor. The converters are plain
 * switches. SetScreenCursor stores the new value and, when a QGuiApplication exists, rebuilds Qt's
 * override stack so it holds at most one entry.
 */
#include "controls/vcl_types.h"

#include <QCursor>
#include <QGuiApplication>

namespace velt::controls {

Qt::PenStyle ToQtPenStyle(TPenStyle style) {
    switch (style) {
        case TPenStyle::psSolid: return Qt::SolidLine;
        case TPenStyle::psDash: return Qt::DashLine;
        case TPenStyle::psDot: return Qt::DotLine;
        case TPenStyle::psDashDot: return Qt::DashDotLine;
        case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
        case TPenStyle::psClear: return Qt::NoPen;
        // Qt has no inside-frame pen, so such a pen is drawn as a plain solid line.
        case TPenStyle::psInsideFrame: return Qt::SolidLine;
    }
    // Reached only for a value outside the enumerators, such as a cast integer.
    return Qt::SolidLine;
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style) {
    switch (style) {
        case TBrushStyle::bsSolid: return Qt::SolidPattern;
        case TBrushStyle::bsClear: return Qt::NoBrush;
        case TBrushStyle::bsHorizontal: return Qt::HorPattern;
        case TBrushStyle::bsVertical: return Qt::VerPattern;
        case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
        case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
        case TBrushStyle::bsCross: return Qt::CrossPattern;
        case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

Qt::CursorShape ToQtCursorShape(TCursor cursor) {
    switch (cursor) {
        // crNone (-1) hides the pointer rather than showing an arrow.
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass:
        case crSQLWait: return Qt::WaitCursor;
        case crDrag:
        case crMultiDrag: return Qt::DragCopyCursor;
        case crNoDrop:
        case crNo: return Qt::ForbiddenCursor;
        case crHSplit: return Qt::SplitHCursor;
        case crVSplit: return Qt::SplitVCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        // crDefault, crArrow and any other value, including positive identifiers, fall back to the
        // arrow.
        default: return Qt::ArrowCursor;
    }
}

namespace {
TCursor gScreenCursor = crDefault;
}

TCursor ScreenCursor() { return gScreenCursor; }

void SetScreenCursor(TCursor cursor) {
    // A repeated value returns early, so setting the same cursor twice leaves Qt's override stack
    // untouched.
    if (cursor == gScreenCursor) return;
    gScreenCursor = cursor;
    // Without an application object there is no cursor to change, only the value.
    if (!qGuiApp) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    // The loop above has emptied Qt's override stack, so crDefault leaves no override and each
    // control shows its own cursor, while any other value pushes exactly one.
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(QCursor(ToQtCursorShape(cursor)));
}

}  // namespace velt::controls
