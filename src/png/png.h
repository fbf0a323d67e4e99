#pragma once

#include <cstdint>
#include <string>

namespace sg {

// Writes a 240 x 320 RGB565 frame as an RGB PNG, widening 5 and 6-bit channels by bit
// replication. Returns false with a reason in error when the file cannot be written.
bool writeFramePng(const std::string& path, const uint16_t* pixels, int width, int height,
                   std::string& error);

// Writes 8-bit RGB pixels (RGBA when alpha), row-major, top row first, as a PNG of the same
// kind, in the same way.
bool writePicturePng(const std::string& path, const uint8_t* bytes, int width, int height,
                     bool alpha, std::string& error);

} // namespace sg
