/*
 * Draws the window icon into transparent square images on a 16-unit grid and gathers the 16, 32
 * and 48 pixel versions into one QIcon.
 */
#include "app/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velt::app {

QImage WindowIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without antialiasing, every edge falls on whole pixels, giving the sharp edge.
    p.setRenderHint(QPainter::Antialiasing, false);
    // At size 32, s is 2, so one unit of the drawing covers two pixels.
    const qreal s = size / 16.0;  // drawn on a 16-unit grid
    p.scale(s, s);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.fillPath(tile, QColor(24, 78, 168));
    // A pen width of 1/s units comes out one pixel wide at any size, for example 0.5 units at size
    // 32.
    p.setPen(QPen(QColor(10, 40, 100), 1.0 / s));
    p.drawPath(tile);

    // The arrow: a shaft and a head pointing down.
    QPainterPath arrow;
    arrow.moveTo(6.5, 2.5);
    arrow.lineTo(9.5, 2.5);
    arrow.lineTo(9.5, 7);
    arrow.lineTo(12, 7);
    arrow.lineTo(8, 11);
    arrow.lineTo(4, 7);
    arrow.lineTo(6.5, 7);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::white);
    // The tray it lands on.
    p.fillRect(QRectF(3, 12, 10, 1.5), QColor(255, 214, 64));
    p.end();
    return image;
}

QIcon WindowIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(WindowIconImage(size)));
    return icon;
}

}  // namespace velt::app
