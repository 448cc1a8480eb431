#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

// The 32-bit pixel layouts a screen stream may deliver, by the order of their bytes in memory.
enum class StreamPixelLayout { BlueFirst, RedFirst }; // BGRx/BGRA, RGBx/RGBA

// The part crop of a frame of width × height pixels at data with stride bytes a row, as
// Format_RGB32 (every alpha 255: the fourth byte of a screen's pixel is padding or opaque). A
// crop outside the frame, or a frame larger than size bytes, gives a null picture.
QImage CopyStreamPixels(const unsigned char *data, std::size_t size, int width, int height,
                        int stride, QRect crop, StreamPixelLayout layout);
