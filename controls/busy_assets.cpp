/*
 * Builds the busy panel's assets as file bytes: the built-in clip as an 8-bit indexed AVI through
 * WriteAviClip, and the banner picture as a BMP. Both are reduced by Qt to Format_Indexed8 with
 * threshold dithering and dithering avoided, so the same picture yields the same bytes when the Qt
 * conversion gives the same result.
 */
#include "controls/busy_assets.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "controls/animate.h"
#include "controls/avi_writer.h"
#include "controls/km_progress_bar.h"

namespace velt::controls {

QByteArray BusyClipAvi() {
    const AviClip clip = FindComputerClip();
    // All frames one above the other on white, reduced to one palette together.
    QImage strip(clip.width, clip.height * static_cast<int>(clip.frames.size()), QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        // Drawing over white blends the clip's clear and partly clear pixels with white.
        for (size_t i = 0; i < clip.frames.size(); ++i)
            p.drawImage(0, clip.height * static_cast<int>(i), clip.frames[i]);
    }
    const QImage indexed = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    IndexedClip out;
    out.width = clip.width;
    out.height = clip.height;
    out.frameMilliseconds = clip.frameMilliseconds;
    for (QRgb rgb : indexed.colorTable()) out.palette.push_back(rgb & 0xFFFFFF);
    for (size_t i = 0; i < clip.frames.size(); ++i) {
        std::vector<uint8_t> frame;
        frame.reserve(static_cast<size_t>(clip.width * clip.height));
        for (int y = 0; y < clip.height; ++y) {
            // Frame i's rows start at strip row i × height, and each row's first width bytes are
            // its palette indices.
            const uchar* row = indexed.constScanLine(clip.height * static_cast<int>(i) + y);
            frame.insert(frame.end(), row, row + clip.width);
        }
        out.frames.push_back(std::move(frame));
    }
    const std::string bytes = WriteAviClip(out);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ProgressBarBmp() {
    const QImage picture = ProgressBarPicture().toImage().convertToFormat(
        QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's BMP writer stores the indexed image with its colour table.
    picture.save(&buffer, "BMP");
    return bytes;
}

}  // namespace velt::controls
