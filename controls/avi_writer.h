// Writes a silent clip as an AVI file of the most widely playable kind: one video
// stream of uncompressed 8-bit frames with a palette, and the frame index that the
// Windows animation control looks frames up in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velt::controls {

struct IndexedClip {
    int width = 0;
    int height = 0;
    int frameMilliseconds = 100;
    std::vector<uint32_t> palette;              // 0xRRGGBB, at most 256
    std::vector<std::vector<uint8_t>> frames;   // width × height palette indices, top row first
};

// The file's bytes.
std::string WriteAviClip(const IndexedClip& clip);

}  // namespace velt::controls
