// Reads the kind of AVI clip an animation control plays: one video stream, no sound,
// frames stored uncompressed (8, 24 or 32 bits per pixel) or run-length encoded with
// 8 bits per pixel. Anything else cannot be played and is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>

namespace velt::controls {

struct AviClip {
    int width = 0;
    int height = 0;
    int frameMilliseconds = 100;  // display time of one frame
    std::vector<QImage> frames;   // ARGB32, each width × height
};

// Nothing when the bytes are not a clip of that kind (why goes to *error when given).
std::optional<AviClip> ReadAviClip(const QByteArray& bytes, std::string* error = nullptr);

}  // namespace velt::controls
